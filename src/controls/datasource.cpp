#include "controls/datasource.h"

#include <algorithm>

namespace mw::controls {

using dataset::TDataEvent;
using dataset::TDataSetState;

// --- TTzDataSource ----------------------------------------------------------------

TTzDataSource::TTzDataSource(QObject* parent) : QObject(parent) {}

TTzDataSource::~TTzDataSource() {
  if (dataset_ != nullptr) dataset_->RemoveObserver(this);
  for (TTzDataLink* link : links_) link->SourceGone();
}

void TTzDataSource::SetDataSet(dataset::TTzDbf* dataset) {
  if (dataset == dataset_) return;
  if (dataset_ != nullptr) dataset_->RemoveObserver(this);
  dataset_ = dataset;
  if (dataset_ != nullptr) dataset_->AddObserver(this);
  NotifyLinks(TDataEvent::deUpdateState, nullptr);
  NotifyLinks(TDataEvent::deDataSetChange, nullptr);
}

TDataSetState TTzDataSource::State() const {
  return dataset_ != nullptr ? dataset_->State() : TDataSetState::dsInactive;
}

void TTzDataSource::DisableControls() { ++disabled_; }

void TTzDataSource::EnableControls() {
  if (disabled_ == 0 || --disabled_ > 0) return;
  // The record in view may have moved and come back; let every link look again.
  NotifyLinks(TDataEvent::deUpdateState, nullptr);
  NotifyLinks(TDataEvent::deDataSetScroll, nullptr);
}

void TTzDataSource::AddLink(TTzDataLink* link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TTzDataSource::RemoveLink(TTzDataLink* link) { links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end()); }

void TTzDataSource::NotifyLinks(TDataEvent event, dataset::TTzField* field) {
  // A link may go away while another one reacts; ask each one still there.
  std::vector<TTzDataLink*> copy = links_;
  for (TTzDataLink* link : copy) {
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->DataEvent(event, field);
  }
}

void TTzDataSource::DataEvent(TDataEvent event, dataset::TTzField* field) {
  // Pending edits are pushed even while the links hear nothing else.
  if (disabled_ == 0 || event == TDataEvent::deUpdateRecord) NotifyLinks(event, field);
  switch (event) {
    case TDataEvent::deUpdateState:
      if (OnStateChange) OnStateChange(*this);
      break;
    case TDataEvent::deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      if (disabled_ == 0 && OnDataChange) OnDataChange(*this, field);
      break;
  }
}

void TTzDataSource::DataSetDestroying(dataset::TTzDbf* dataset) {
  if (dataset != dataset_) return;
  dataset_ = nullptr;
  NotifyLinks(TDataEvent::deUpdateState, nullptr);
  NotifyLinks(TDataEvent::deDataSetChange, nullptr);
}

// --- TTzDataLink ------------------------------------------------------------------

TTzDataLink::~TTzDataLink() {
  if (source_ != nullptr) source_->RemoveLink(this);
}

void TTzDataLink::SetDataSource(TTzDataSource* source) {
  if (source == source_) return;
  if (source_ != nullptr) source_->RemoveLink(this);
  source_ = source;
  if (source_ != nullptr) source_->AddLink(this);
  DataEvent(TDataEvent::deUpdateState, nullptr);
  DataEvent(TDataEvent::deDataSetChange, nullptr);
}

bool TTzDataLink::Active() const {
  dataset::TTzDbf* ds = DataSet();
  return ds != nullptr && ds->Active();
}

bool TTzDataLink::DataSetEditing() const {
  dataset::TTzDbf* ds = DataSet();
  return ds != nullptr && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

// --- TTzFieldDataLink -------------------------------------------------------------

void TTzFieldDataLink::SetFieldName(const std::string& name) {
  if (name == field_name_) return;
  field_name_ = name;
  DataEvent(TDataEvent::deUpdateState, nullptr);
  RecordChanged(nullptr);
}

dataset::TTzField* TTzFieldDataLink::Field() const {
  if (!Active() || field_name_.empty()) return nullptr;
  return DataSet()->FindField(field_name_);
}

bool TTzFieldDataLink::CanModify() const {
  dataset::TTzField* f = Field();
  return f != nullptr && !f->ReadOnly() && !DataSet()->ReadOnly;
}

bool TTzFieldDataLink::Editing() const { return DataSetEditing() && CanModify(); }

bool TTzFieldDataLink::Edit() {
  if (!CanModify()) return false;
  if (!DataSetEditing() && DataSource()->AutoEdit) DataSet()->Edit();
  UpdateEditing();
  return editing_;
}

void TTzFieldDataLink::Reset() { RecordChanged(nullptr); }

void TTzFieldDataLink::UpdateRecord() {
  if (!modified_ || updating_) return;
  updating_ = true;
  try {
    if (Field() != nullptr && OnUpdateData) OnUpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
  modified_ = false;
}

void TTzFieldDataLink::RecordChanged(dataset::TTzField* field) {
  if (field != nullptr && field != Field()) return;
  if (OnDataChange) OnDataChange();
  modified_ = false;
}

void TTzFieldDataLink::UpdateEditing() {
  bool editing = Editing();
  if (editing == editing_) return;
  editing_ = editing;
  if (OnEditingChange) OnEditingChange();
}

void TTzFieldDataLink::DataEvent(TDataEvent event, dataset::TTzField* field) {
  switch (event) {
    case TDataEvent::deUpdateState: {
      bool active = Active();
      if (active != active_) {
        active_ = active;
        if (OnActiveChange) OnActiveChange();
        RecordChanged(nullptr);
      }
      UpdateEditing();
      break;
    }
    case TDataEvent::deUpdateRecord:
      UpdateRecord();
      break;
    case TDataEvent::deFieldChange:
      // The control's own write comes back here; it shows the stored form.
      if (field == Field()) RecordChanged(field);
      break;
    default:
      RecordChanged(nullptr);
      break;
  }
}

}  // namespace mw::controls

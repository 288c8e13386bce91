// The data source a screen's controls share, and the field data link that
// binds one control to one field of the dataset behind it.
//
// The data source is the dataset's one observer for all the screen's
// controls: it relays every notification to its links, runs OnUpdateData
// when the dataset posts (after the links have pushed their pending edits),
// and forgets the dataset when it is destroyed.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "dataset/tzdbf.h"

namespace mw::controls {

class TTzDataLink;

class TTzDataSource : public QObject, public dataset::TTzDataObserver {
  Q_OBJECT

 public:
  explicit TTzDataSource(QObject* parent = nullptr);
  ~TTzDataSource() override;

  dataset::TTzDbf* DataSet() const { return dataset_; }
  void SetDataSet(dataset::TTzDbf* dataset);
  // Typing in a control puts the dataset into edit state.
  bool AutoEdit = true;

  dataset::TDataSetState State() const;
  // Runs when the dataset is about to post (screens: DataSource1UpdateData).
  // May cancel the dataset and throw dataset::EAbort to drop the post.
  std::function<void(TTzDataSource&)> OnUpdateData;
  // Runs after a record, field or scroll change reached the links.
  std::function<void(TTzDataSource&, dataset::TTzField*)> OnDataChange;
  std::function<void(TTzDataSource&)> OnStateChange;

  // While disabled, the links hear nothing; enabling tells them the record
  // may have changed.  Counted, so calls nest.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disabled_ > 0; }

  // --- for the links ---
  void AddLink(TTzDataLink* link);
  void RemoveLink(TTzDataLink* link);

  void DataEvent(dataset::TDataEvent event, dataset::TTzField* field) override;
  void DataSetDestroying(dataset::TTzDbf* dataset) override;

 private:
  void NotifyLinks(dataset::TDataEvent event, dataset::TTzField* field);

  dataset::TTzDbf* dataset_ = nullptr;
  std::vector<TTzDataLink*> links_;
  int disabled_ = 0;
};

// A link between a data source and a client (a control, a table model).
class TTzDataLink {
 public:
  TTzDataLink() = default;
  virtual ~TTzDataLink();
  TTzDataLink(const TTzDataLink&) = delete;
  TTzDataLink& operator=(const TTzDataLink&) = delete;

  TTzDataSource* DataSource() const { return source_; }
  void SetDataSource(TTzDataSource* source);
  dataset::TTzDbf* DataSet() const { return source_ ? source_->DataSet() : nullptr; }
  bool Active() const;
  // The dataset is in edit or insert state.
  bool DataSetEditing() const;

  // Called by the data source.
  virtual void DataEvent(dataset::TDataEvent event, dataset::TTzField* field) = 0;
  void SourceGone() { source_ = nullptr; }

 private:
  TTzDataSource* source_ = nullptr;
};

// Binds a control to one field.  The field is looked up by name without
// regard to case each time it is needed, so it follows the dataset through
// Close and Open; a name that does not resolve leaves the control unbound.
class TTzFieldDataLink : public TTzDataLink {
 public:
  std::string FieldName() const { return field_name_; }
  void SetFieldName(const std::string& name);
  dataset::TTzField* Field() const;

  // Read-only unless the dataset is in edit or insert state and the field
  // can be modified.
  bool Editing() const;
  bool CanModify() const;
  // Auto-edit: puts the dataset into edit state when allowed; true when the
  // control may change the field now.
  bool Edit();
  // The user changed the control's value.
  void Modified() { modified_ = true; }
  // The change was discarded by the control itself.
  void ClearModified() { modified_ = false; }
  bool IsModified() const { return modified_; }
  // Shows the field's stored value again (Escape).
  void Reset();
  // Writes the control's value to the field when it was changed.
  void UpdateRecord();

  // The control's side.
  std::function<void()> OnDataChange;      // show the field
  std::function<void()> OnEditingChange;   // allow or forbid typing
  std::function<void()> OnUpdateData;      // write the field
  std::function<void()> OnActiveChange;    // dataset opened or closed

  void DataEvent(dataset::TDataEvent event, dataset::TTzField* field) override;

 private:
  void RecordChanged(dataset::TTzField* field);
  void UpdateEditing();

  std::string field_name_;
  bool modified_ = false;
  bool editing_ = false;
  bool active_ = false;
  bool updating_ = false;
};

}  // namespace mw::controls

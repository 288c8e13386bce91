#include "model/matter_register.h"

#include "dataset/consistent_read.h"
#include "dataset/tzdbf.h"
#include "model/catalogue.h"

namespace mw::model {

MatterRegister::MatterRegister() : view_(std::make_unique<dataset::TTzDbf>("T_Matter")) {}

MatterRegister::~MatterRegister() = default;

void MatterRegister::Open(const std::string& data_path) {
  view_->Close();
  Configure(*view_, Table("general"), data_path, true);
  view_->Open();
}

void MatterRegister::Close() { view_->Close(); }

std::vector<std::string> MatterRegister::Names() {
  std::vector<std::string> names;
  if (!view_->Active()) return names;
  const dataset::TConsistentRead walk(*view_);
  for (view_->First(); !view_->Eof(); view_->Next()) names.push_back(view_->FieldByName("matter")->AsString());
  return names;
}

}  // namespace mw::model

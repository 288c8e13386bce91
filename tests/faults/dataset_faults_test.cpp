// The screens' own way of writing: the dataset posts inserts with a memo,
// edits and deletes under its short locks, in shared mode.
#include "dataset/tzdbf.h"
#include "faults/fault_fixture.h"

namespace mw::testing {
namespace {

class DatasetFaultTest : public FaultTest, public ::testing::WithParamInterface<FaultKind> {};

TEST_P(DatasetFaultTest, InsertEditDelete) {
  ForEveryFailure(
      GetParam(),
      [this] {
        dataset::TTzDbf t("CLIENTS");
        t.SetDbfFileName(Table());
        t.IndexList = IndexLines();
        t.Open();
        for (int k = 0; k < 4; ++k) {
          t.Insert();
          t.FieldByName("matter")->SetAsString(MatterOf(k * 43 + 9) + " new");
          t.FieldByName("amount")->SetAsFloat(k % 2 == 0 ? 640 + k : 60 + k);
          t.FieldByName("notes")->SetAsString(MemoOf(2000 + k));
          t.Post();
        }
        t.SetRecNo(10);
        t.Edit();
        t.FieldByName("notes")->SetAsString(MemoOf(3000));
        t.FieldByName("amount")->SetAsFloat(990);
        t.Post();
        t.SetRecNo(11);
        t.Delete();
        t.Close();
        dbf::CloseAll();
      },
      Rewriting({10, 11}));
}

INSTANTIATE_TEST_SUITE_P(Faults, DatasetFaultTest, ::testing::ValuesIn(kFaultKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mw::testing

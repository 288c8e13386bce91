// Common ground for the tests of the assets, liabilities and summary
// screens, on top of the schedule screens' fixture: their Forms commands
// registered, records written by other means, typing into a schedule's
// boxes, and the checks every schedule screen shares.
#pragma once

#include <QPlainTextEdit>
#include <span>

#include "controls/fieldbinding.h"
#include "model/matter_session.h"
#include "schedules/schedule_panel.h"
#include "schedules/tf_assets.h"
#include "schedules/tf_liabilities.h"
#include "schedules/tf_summary.h"
#include "screen_fixture.h"

namespace mw::testing {

// A schedule as the tests know it: its component, table and identifying box.
struct ScheduleCase {
  const char* component;
  const char* table;
  const char* ident;
};

// True when the record holds nothing but its matter (numbers 0, the rest empty).
inline bool OnlyMatter(const Record& r, const std::string& table) {
  const model::TableDef& def = model::Table(table);
  for (const auto& [field, value] : r) {
    if (field == "matter") continue;
    if (model::FieldType(def, field) == 'N') {
      if (!value.empty() && std::stod(value) != 0) return false;
    } else if (!value.empty()) {
      return false;
    }
  }
  return true;
}

class ScheduleFixture : public ScreenFixture {
 public:
  void Init() {
    SetUp();
    app::RegisterForm(app::FormId::kAssets, schedules::RunAssets);
    app::RegisterForm(app::FormId::kLiabilities, schedules::RunLiabilities);
    app::RegisterForm(app::FormId::kSummary, schedules::RunSummary);
  }
  void Cleanup() { TearDown(); }

  // A record written by other means (before any screen ran).
  void Append(const std::string& key, const Record& values) {
    dataset::TTzDbf t("W");
    model::Configure(t, model::Table(key), Data().toStdString());
    t.Open();
    t.Insert();
    for (const auto& [field, value] : values) t.FieldByName(field)->SetAsString(value);
    t.Post();
    t.Close();
  }

  // Types into a box as the user does (the table goes into edit state).
  static void Type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }
  // Empties a box as the user does.
  static void Clear(QWidget* box) {
    if (auto* edit = qobject_cast<QLineEdit*>(box)) edit->selectAll();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(box)) memo->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
  }

  // Every box of every schedule is bound to a field of its table.
  static void CheckBoxesBound(const std::vector<schedules::TSchedulePanel*>& panels) {
    for (schedules::TSchedulePanel* p : panels) {
      for (QWidget* box : p->Boxes()) {
        auto* binding = dynamic_cast<controls::TTzFieldBinding*>(box);
        QVERIFY2(binding != nullptr && binding->Field() != nullptr,
                 qPrintable(p->objectName() + "." + box->objectName()));
      }
    }
  }

  // Each schedule table holds one record of the matter, with nothing else in it.
  void CheckOneEmptyRecordEach(std::span<const ScheduleCase> cases, const std::string& matter) {
    for (const ScheduleCase& sc : cases) {
      const auto records = Records(sc.table);
      QVERIFY2(records.size() == 1, sc.table);
      QCOMPARE(records[0].at("matter"), matter);
      QVERIFY2(OnlyMatter(records[0], sc.table), sc.table);
    }
  }

  // After a first record per schedule: a further one with every box but the
  // identifying one filled in is not stored; with that box it is.
  template <typename Screen>
  void CheckFurtherRecordsNeedTheirBox(void (app::TF_Main::*command)(), std::span<const ScheduleCase> cases) {
    Run<Screen>(command);
    for (const bool identified : {false, true}) {
      Run<Screen>(command, [&](Screen* s) {
        for (const ScheduleCase& sc : cases) {
          schedules::TSchedulePanel* p = s->Schedule(sc.component);
          p->InsertClick();
          for (QWidget* box : p->Boxes()) {
            if (box->objectName() != sc.ident) Type(box, "7");
          }
          if (identified) Type(p->Box(sc.ident), "03/04/2005");
        }
      });
      for (const ScheduleCase& sc : cases) {
        const auto records = Records(sc.table);
        QVERIFY2(records.size() == (identified ? 2u : 1u), sc.table);
        if (identified) QCOMPARE(records[1].at(sc.ident), std::string("03/04/2005"));
      }
    }
  }
};

}  // namespace mw::testing

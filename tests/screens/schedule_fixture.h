// Common ground for the tests of the assets, liabilities and summary
// screens: a data directory, the main window with its general information
// screen, matters created through the selection dialog, and each Forms
// command run through a scripted Interaction that hands the shown screen to
// the test.
#pragma once

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/datapath.h"
#include "app/forms.h"
#include "app/tf_main.h"
#include "controls/scripted_interaction.h"
#include "controls/tzedit.h"
#include "controls/tzmemo.h"
#include "dataset/tzdbf.h"
#include "dbf/datetext.h"
#include "dbf/engine.h"
#include "dbf/error.h"
#include "matters/tf_general.h"
#include "matters/tf_selectmatter.h"
#include "platform/inifile.h"
#include "platform/locale.h"
#include "schedules/catalogue.h"
#include "schedules/schedule_panel.h"
#include "schedules/tf_assets.h"
#include "schedules/tf_liabilities.h"
#include "schedules/tf_summary.h"

namespace mw::testing {

using Record = std::map<std::string, std::string>;

class ScheduleFixture {
 public:
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<controls::ScriptedInteraction> ui;
  std::unique_ptr<app::TF_Main> main;
  // What the user does in the next selection dialogs, in order.
  QList<std::function<void(matters::TF_SelectMatter*)>> dialog_steps;
  // What the user does in the next schedule screen shown.
  std::function<void(QDialog*)> screen_step;

  QString Data() const { return dir->path() + "/data/"; }

  void Init() {
    dir = std::make_unique<QTemporaryDir>();
    app::SetConfigFile((dir->path() + "/qmk.ini").toStdString());
    platform::WriteProfileString(app::ConfigFile(), "Database", "Path", Data().toStdString());
    QDir().mkpath(Data());
    dbf::ShutdownEngine();
    dbf::ResetErrorState();
    dbf::SetRaiseErrors(true);
    dbf::DateStartup(platform::DefaultLocale(), 2026);
    ui = std::make_unique<controls::ScriptedInteraction>();
    controls::SetInteraction(ui.get());
    dialog_steps.clear();
    screen_step = nullptr;
    ui->on_modal = [this](QDialog* dialog) {
      if (auto* select = dynamic_cast<matters::TF_SelectMatter*>(dialog)) {
        if (!dialog_steps.isEmpty()) dialog_steps.takeFirst()(select);
      } else if (screen_step) {
        auto step = std::move(screen_step);
        screen_step = nullptr;
        step(dialog);
      }
      return int(QDialog::Accepted);
    };
    app::RegisterForm(app::FormId::kAssets, schedules::RunAssets);
    app::RegisterForm(app::FormId::kLiabilities, schedules::RunLiabilities);
    app::RegisterForm(app::FormId::kSummary, schedules::RunSummary);
  }

  void Cleanup() {
    main.reset();
    controls::SetInteraction(nullptr);
    dbf::ShutdownEngine();
    app::SetConfigFile("");
  }

  // The main window, whose start runs the selection dialog: the matter
  // named first is created there and becomes current.
  void Start(const QString& matter) {
    dialog_steps << CreateStep(matter);
    main = std::make_unique<app::TF_Main>();
    main->CreateGeneral();
  }

  std::function<void(matters::TF_SelectMatter*)> CreateStep(const QString& matter) {
    return [this, matter](matters::TF_SelectMatter* d) {
      ui->prompt_answers = {matter};
      d->BitBtn1Click();
    };
  }

  // Another matter, created and made current.
  void CreateMatter(const QString& matter) {
    dialog_steps << CreateStep(matter);
    main->Open1Click();
  }

  // An existing matter made current.
  void OpenMatter(const QString& matter) {
    dialog_steps << [matter](matters::TF_SelectMatter* d) {
      const auto items = d->List()->findItems(matter, Qt::MatchExactly);
      QVERIFY(!items.isEmpty());
      d->List()->setCurrentItem(items.front());
      items.front()->setSelected(true);
      d->OpenClick();
    };
    main->Open1Click();
  }

  // Runs a Forms command; step works in the screen while it is shown.
  template <typename Screen>
  void Run(void (app::TF_Main::*command)(), std::function<void(Screen*)> step = nullptr) {
    bool shown = false;
    screen_step = [&shown, step](QDialog* dialog) {
      auto* screen = dynamic_cast<Screen*>(dialog);
      QVERIFY(screen != nullptr);
      shown = true;
      if (step) step(screen);
    };
    ((*main).*command)();
    QVERIFY(shown);
  }

  // Every visible record of a table (deleted ones hidden): field names in
  // lower case, values as text.
  std::vector<Record> Stored(const std::string& key) {
    dataset::TTzDbf view("V");
    schedules::Configure(view, schedules::Table(key), Data().toStdString());
    view.Open();
    std::vector<Record> out;
    for (view.First(); !view.IsEmpty() && !view.Eof(); view.Next()) {
      Record r;
      for (int i = 0; i < view.FieldCount(); ++i) {
        r[QString::fromStdString(view.Fields(i)->FieldName()).toLower().toStdString()] = view.Fields(i)->AsString();
      }
      out.push_back(std::move(r));
    }
    view.Close();
    return out;
  }

  // A record written by other means.
  void Append(const std::string& key, const Record& values) {
    dataset::TTzDbf t("W");
    schedules::Configure(t, schedules::Table(key), Data().toStdString());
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
};

// True when the record holds nothing but its matter (numbers 0, the rest empty).
inline bool OnlyMatter(const Record& r, const std::string& table) {
  const schedules::TableDef& def = schedules::Table(table);
  for (const auto& [field, value] : r) {
    if (field == "matter") continue;
    if (schedules::FieldType(def, field) == 'N') {
      if (!value.empty() && std::stod(value) != 0) return false;
    } else if (!value.empty()) {
      return false;
    }
  }
  return true;
}

}  // namespace mw::testing

#include "printing/print_command.h"

#include <QDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "app/datapath.h"
#include "controls/interaction.h"
#include "dataset/tzdbf.h"
#include "matters/datadir.h"
#include "matters/tf_general.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "printing/statement_print.h"
#include "report/reportui.h"
#include "schedules/catalogue.h"

namespace mw::printing {
namespace {

// The report's windows go through the program's Interaction, so that the
// command runs in tests without nested event loops.
class InteractionReportUi : public report::WidgetReportUi {
 public:
  int ShowModal(QDialog* dialog) override { return controls::UI().ShowModal(dialog); }
};

}  // namespace

void Print1Click(QWidget*) {
  matters::TF_General* general = matters::GeneralScreen();
  if (general == nullptr) return;
  InteractionReportUi ui;
  PrintRequest request;
  request.general = &general->TzDbf1();
  request.matter = matters::CurrentMatter();
  request.data_path = app::DataPath();
  request.program_dir = platform::CurrentEnv()->ProgramDir();
  request.ui = &ui;
  PrintStatement(request);
}

int PrintMatterToPdf(const std::string& matter_utf8, const QString& pdf_file, QString* error) {
  matters::LoadDataDirectory();
  bool exact = true;
  const std::string matter = platform::Utf8ToAnsi(matter_utf8, &exact);
  dataset::TTzDbf general("TzDbf1");
  schedules::Configure(general, schedules::Table("general"), app::DataPath());
  general.Open();
  if (!exact || !schedules::FindMatter(general, matter) || general.Deleted()) {
    *error = "no matter named \"" + QString::fromStdString(matter_utf8) + "\" in " +
             QString::fromStdString(app::DataPath());
    return 1;
  }
  PrintRequest request;
  request.general = &general;
  request.matter = general.FieldByName("matter")->AsString();
  request.data_path = app::DataPath();
  request.program_dir = platform::CurrentEnv()->ProgramDir();
  request.interactive = false;
  request.pdf_file = pdf_file;
  const PrintResult result = PrintStatement(request);
  general.Close();
  if (!result.ran) {
    *error = result.failure.isEmpty() ? QString("the statement could not be printed") : result.failure;
    return 1;
  }
  if (!result.output_ok) {
    *error = "cannot write " + pdf_file;
    return 1;
  }
  return 0;
}

}  // namespace mw::printing

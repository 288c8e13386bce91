#include "printing/print_command.h"

#include <QDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "controls/interaction.h"
#include "dataset/tzdbf.h"
#include "model/catalogue.h"
#include "model/datapath.h"
#include "model/matter_session.h"
#include "platform/codepage.h"
#include "platform/env.h"
#include "printing/statement_print.h"
#include "report/reportui.h"

namespace mw::printing {
namespace {

// The report's windows go through the program's Interaction, so that the
// command runs in tests without nested event loops.
class InteractionReportUi : public report::WidgetReportUi {
 public:
  int ShowModal(QDialog* dialog) override { return controls::UI().ShowModal(dialog); }
};

}  // namespace

void Print1Click(QWidget*, model::MatterSession& session) {
  InteractionReportUi ui;
  PrintRequest request;
  request.general = &session.General();
  request.matter = session.CurrentMatter();
  request.data_path = model::DataPath();
  request.program_dir = platform::CurrentEnv()->ProgramDir();
  request.ui = &ui;
  PrintStatement(request);
}

int PrintMatterToPdf(const std::string& matter_utf8, const QString& pdf_file, QString* error) {
  std::string load_error;
  if (!model::LoadDataDirectory(&load_error)) controls::UI().Message(QString::fromStdString(load_error));
  bool exact = true;
  const std::string matter = platform::Utf8ToAnsi(matter_utf8, &exact);
  model::MatterSession session;
  session.ReopenGeneral();
  dataset::TTzDbf& general = session.General();
  if (!exact || !model::FindMatter(general, matter) || general.Deleted()) {
    *error = "no matter named \"" + QString::fromStdString(matter_utf8) + "\" in " +
             QString::fromStdString(model::DataPath());
    return 1;
  }
  PrintRequest request;
  request.general = &general;
  request.matter = session.CurrentMatter();
  request.data_path = model::DataPath();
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

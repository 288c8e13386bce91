// marrowick-db: the table engine's command-line tool, for administrators,
// scripts and black-box tests.  Values are UTF-8; see README.md.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/datapath.h"
#include "args.h"
#include "commands.h"
#include "dbf/engine.h"
#include "dataset/tzdbf.h"
#include "dbf/error.h"
#include "index/expr.h"
#include "session.h"
#include "table_dataset.h"

namespace {

using mw::tool::Args;

struct Command {
  const char* name;
  int (*run)(const Args&);
};

constexpr Command kCommands[] = {
    {"create", mw::tool::CmdCreate},   {"info", mw::tool::CmdInfo},       {"dump", mw::tool::CmdDump},
    {"append", mw::tool::CmdAppend},   {"replace", mw::tool::CmdReplace}, {"delete", mw::tool::CmdDelete},
    {"recall", mw::tool::CmdRecall},   {"import", mw::tool::CmdImport},   {"eval", mw::tool::CmdEval},
    {"datadir", mw::tool::CmdDataDir}, {"index", mw::tool::CmdIndex},     {"tags", mw::tool::CmdTags},
    {"seek", mw::tool::CmdSeek},       {"check", mw::tool::CmdCheck},     {"reindex", mw::tool::CmdReindex},
    {"doctor", mw::tool::CmdDoctor},
};

constexpr char kUsage[] =
    "usage: marrowick-db [--config FILE] COMMAND ...\n"
    "       marrowick-db --version\n"
    "  create TABLE FIELD...            FIELD is name,type,length,decimals\n"
    "  info TABLE                       header, fields, memo and index flags\n"
    "  dump TABLE [--all] [--order TAG] [--json]\n"
    "                                   records as CSV (or JSON lines); --all adds deleted ones;\n"
    "                                   --order: in the key order of a tag of the production index\n"
    "  append TABLE NAME=VALUE...       one record, under the append lock\n"
    "  replace TABLE RECNO NAME=VALUE...\n"
    "  delete TABLE RECNO\n"
    "  recall TABLE RECNO\n"
    "  import TABLE FILE|-              append every row of a CSV file (header row of field names)\n"
    "  eval TABLE EXPR [--recno N]      evaluate a key expression on a record (default: the first)\n"
    "  datadir                          the data directory of qmk.ini and info for each table\n"
    "  index TABLE TAGLINE [FORLINE]... build the production index (\"NAME,F,T,expr\", then a FOR line)\n"
    "  tags TABLE                       the production index's tags as IndexList lines\n"
    "  seek TABLE TAG TEXT [--exact]    Find (FindExact) in a tag: the record number, or \"not found\" (exit 1)\n"
    "  check TABLE                      verify the table, its memos and every tag; exit 1 with each fault\n"
    "  reindex TABLE                    rebuild the production index from its own definitions\n"
    "  doctor [DIR]                     whether the data directory (default: qmk.ini's) is fit for shared use:\n"
    "                                   locks between processes, tables, leftovers, names, permissions, space\n"
    "  doctor --hold DIR | --probe DIR  hold the locks here, see them refused from another workstation\n"
    "Values are UTF-8; dates YYYY-MM-DD, logicals T or F, numbers with a point.\n";

int Run(const std::vector<std::string>& argv) {
  size_t i = 0;
  while (i < argv.size() && argv[i].rfind("--", 0) == 0) {
    if (argv[i] == "--config" && i + 1 < argv.size()) {
      mw::model::SetConfigFile(argv[i + 1]);
      i += 2;
    } else if (argv[i] == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argv[i] == "--version") {
      std::puts("marrowick-db " MW_VERSION);
      return 0;
    } else {
      throw mw::tool::ToolError(std::string("unknown option ") + argv[i] + "\n" + kUsage);
    }
  }
  if (i == argv.size()) throw mw::tool::ToolError(std::string("no command given\n") + kUsage);
  for (const Command& c : kCommands) {
    if (argv[i] == c.name) return c.run(Args(argv.begin() + static_cast<long>(i) + 1, argv.end()));
  }
  throw mw::tool::ToolError("unknown command \"" + argv[i] + "\"\n" + kUsage);
}

int Fail(const std::string& message, int status) {
  std::fflush(stdout);
  std::fprintf(stderr, "marrowick-db: %s\n", message.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  mw::tool::InstallHaltHandler();
  mw::tool::StartDates();
  mw::tool::InstallDatasetMessages();
  mw::index::InstallExpressionHooks();
  int status = 0;
  try {
    status = Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const mw::tool::ToolError& e) {
    status = Fail(e.what(), e.status());
  } catch (const mw::dataset::EDatasetError& e) {
    status = Fail(e.what(), e.code() != 0 ? mw::dbf::ExitStatusFor(static_cast<uint16_t>(e.code())) : 1);
  } catch (const std::exception& e) {
    status = Fail(e.what(), 1);
  }
  if (status != 0 && !mw::tool::StopNote().empty()) Fail(mw::tool::StopNote(), status);
  // A message of the dataset that no command looked at still means that
  // something was not done.
  for (const std::string& m : mw::tool::TakeDatasetMessages()) status = Fail(m, status != 0 ? status : 1);
  std::fflush(stdout);
  // Closing may still rewrite a header; its failure is an engine error too.
  mw::dbf::CloseAll();
  return status;
}

// The commands of marrowick-db.  Each gets the arguments after the command
// word and returns the exit status; refusals throw ToolError and engine
// failures end the process through the halt handler.
#pragma once

#include <string>
#include <vector>

namespace mw::tool {

using Args = std::vector<std::string>;

int CmdCreate(const Args& args);
int CmdInfo(const Args& args);
int CmdDataDir(const Args& args);
int CmdDump(const Args& args);
int CmdAppend(const Args& args);
int CmdReplace(const Args& args);
int CmdDelete(const Args& args);
int CmdRecall(const Args& args);
int CmdImport(const Args& args);
int CmdEval(const Args& args);
int CmdIndex(const Args& args);
int CmdTags(const Args& args);
int CmdSeek(const Args& args);
int CmdCheck(const Args& args);
int CmdReindex(const Args& args);
int CmdDoctor(const Args& args);

}  // namespace mw::tool

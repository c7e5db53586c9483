#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "datalog/datalog_session_group.h"

class DatalogBlockSource;
class DatalogGasLibrary;
class DatalogParser;
class DownloadControl;

// Where a download handed over: the blocks below stopIndex remain, and savedGroup is the
// session the download had begun.
#include "vornedlg/download_operation.h"

struct ParseHandover {
  int stopIndex = -1;
  DatalogSessionGroup savedGroup;
  const DatalogGasLibrary* gasLibrary = nullptr;
  int blockCount = 0;  // the datalog's blocks, for telling how much was read
  int blocksRead = 0;   // of them, what the download read (decoded or not)
  int undecodable = 0;  // of them, what the download skipped as undecodable
};

// How the parse worker ended: completed false when Stop (or the program's exit) ended it first;
// failedBlock the block that did not arrive when that ended it, else -1.
struct ParseEnd {
  bool completed = true;
  int failedBlock = -1;
  int blocksRead = 0;   // blocks that arrived, decoded or not
  int undecodable = 0;  // blocks that arrived but did not decode: skipped
};

// The wait before each block: the Stop check, and a pause between two block requests that
// leaves the link to the user interface.
inline constexpr std::chrono::milliseconds kParseCancelWait{100};

// Decodes blocks stopIndex - 1 down to 0 and continues the download's session walk; each
// session the walk completes is passed to fillTree with its index in the session list, and
// at the end the last session's index. A block that arrives but does not decode, or that the
// instrument answers refused or empty while linkHolds, is skipped, the session being built
// closed at the gap; a block lost to the link ends it (unless Stop cut its request short).
// Either way the open session is in the list.
// The sessions are added to the list, and fillTree called, through onListThread: the datalog
// page reads the list on the user-interface thread, so the window runs them there.
ParseEnd ContinueSessionBlocks(DatalogBlockSource& source, DatalogParser& parser, const ParseHandover& handover,
                           DownloadControl& control, std::stop_token stop,
                           const std::function<void(int)>& fillTree,
                           std::chrono::milliseconds wait = kParseCancelWait,
                           const SessionListThread& onListThread = {}, const LinkHolds& linkHolds = {});

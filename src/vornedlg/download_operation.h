#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include <stop_token>

#include "datalog/datalog_session_group.h"

class DatalogBlockSource;
class DatalogParser;
class DownloadControl;

// The download decodes the newest blocks itself until this many sessions have been closed or
// begun, so that the newest sessions are on the datalog page early; the parse worker does the
// rest.
inline constexpr int kDownloadSessionLimit = 30;

// Runs a change of the session list where the list's readers are (the window: on the
// user-interface thread); empty: on the caller's thread.
using SessionListThread = std::function<void(const std::function<void()>& change)>;

// Moves the sessions a walk closed to the end of the source's list through onListThread, calling
// added with each one's index there; fresh is empty afterwards.
void PublishSessions(DatalogBlockSource& source, std::vector<DatalogSessionGroup>& fresh,
                     const SessionListThread& onListThread, const std::function<void(int)>& added = {});

struct SessionDownloadResult {
  bool cancelled = false;   // Stop ended the download at a block boundary
  bool anyDecoded = false;  // at least one block decoded
  // A block failed every try (a lost or silent link, or bytes that never decoded): the download
  // ended there, and the sessions decoded before it are the list, not the whole datalog.
  bool incomplete = false;
  int blocksDecoded = 0;
  // The last block decoded before the session limit was reached; -1 when every block was done
  // (the open session is then already in the session list).
  int stopIndex = -1;
  // The session being built at the stop, for the parse worker to continue.
  DatalogSessionGroup savedGroup;
};

// Requests and decodes session blocks blockCount - 1 down to 0, each up to `tries` times,
// walking them into the source's session list. Pause and Stop take effect only before a
// block request. A block that fails every try ends the download as incomplete.
SessionDownloadResult DownloadSessionBlocks(DatalogBlockSource& source, DatalogParser& parser,
                                            int blockCount, int mode, int tries,
                                            DownloadControl& control, std::stop_token stop,
                                            const SessionListThread& onListThread = {});

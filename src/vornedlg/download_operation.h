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

// How much of a datalog a download read, for the status at its end.
struct DatalogTally {
  int blockCount = 0;   // the datalog's blocks; 0 when the download stopped before learning it
  int blocksRead = 0;   // blocks that arrived, decoded or not
  int undecodable = 0;  // blocks that arrived but did not decode (refused or empty too): skipped
};

struct SessionDownloadResult {
  bool cancelled = false;   // Stop ended the download at a block boundary or cut a request short
  bool anyDecoded = false;  // at least one block decoded
  // A block did not arrive after every try (a lost or silent link): the download ended there,
  // and the sessions decoded before it are the list, not the whole datalog.
  bool incomplete = false;
  int blocksDecoded = 0;
  int blocksRead = 0;   // blocks that arrived, decoded or not
  int undecodable = 0;  // blocks that arrived but never decoded: skipped
  // The last block decoded before the session limit was reached; -1 when every block was done
  // (the open session is then already in the session list).
  int stopIndex = -1;
  // The session being built at the stop, for the parse worker to continue.
  DatalogSessionGroup savedGroup;
};

// What one request of a block brought.
enum class BlockOutcome {
  kDecoded,  // a session block, now the parser's last
  // The instrument answered, but with no session block: a wrong record check, another kind, a
  // reply the model refused (a wrong length) or no bytes at all.
  kUndecodable,
  kMissing,  // nothing came: the link was lost or the instrument fell silent
};

// Whether the links a download talks over still hold: none lost, no instrument silent past its
// limit. Empty when nobody watches them: a request that brought nothing then counts as lost.
using LinkHolds = std::function<bool()>;

// Requests block `index` and decodes it; an undecodable block is logged with its index. A
// request that brought no bytes is an undecodable block when `answered` says the instrument
// answered it, else a missing one.
BlockOutcome ReadAndDecodeBlock(DatalogBlockSource& source, DatalogParser& parser, int index, int mode,
                                const std::function<bool()>& answered);

// For ReadAndDecodeBlock: a request that brought nothing was answered when the links still hold
// and Stop did not cut it short.
std::function<bool()> AnsweredWhileLinked(const LinkHolds& linkHolds, DownloadControl& control,
                                          std::stop_token stop);

// A block was skipped: the session being built ends at the gap, since a block read past it
// would join sessions across it. Closes it into fresh; the sessions closed (0 or 1).
int CloseSessionAtGap(DatalogParser& parser, std::vector<DatalogSessionGroup>& fresh);

// Requests and decodes session blocks blockCount - 1 down to 0, each up to `tries` times,
// walking them into the source's session list. Pause and Stop take effect only before a
// block request, and at a request Stop cut short. A block that arrives but never decodes, or
// that the instrument answers refused or empty while linkHolds, is skipped; one lost to the
// link ends the download as incomplete.
SessionDownloadResult DownloadSessionBlocks(DatalogBlockSource& source, DatalogParser& parser,
                                            int blockCount, int mode, int tries,
                                            DownloadControl& control, std::stop_token stop,
                                            const SessionListThread& onListThread = {},
                                            const LinkHolds& linkHolds = {});

#include "vornedlg/datalog_parse_worker.h"

#include <glog/logging.h>

#include "datalog/datalog_parser.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/download_control.h"

namespace {

// Mode of the blocks the worker decodes.
constexpr int kParseMode = 5;

}  // namespace

ParseEnd ContinueSessionBlocks(DatalogBlockSource& source, DatalogParser& parser, const ParseHandover& handover,
                           DownloadControl& control, std::stop_token stop,
                           const std::function<void(int)>& fillTree, std::chrono::milliseconds wait,
                           const SessionListThread& onListThread, const LinkHolds& linkHolds) {
  parser.SetGasLibrary(handover.gasLibrary);
  DatalogSessionStore& store = parser.GetSessionStore();
  store.SetGasLibrary(handover.gasLibrary);
  // Seeded before the first block, not at it: when no further block decodes, the session the
  // download had begun must still reach the list.
  store.SetCurrentGroup(handover.savedGroup);
  // The walk closes sessions into this list; they reach the source's list through onListThread.
  std::vector<DatalogSessionGroup> fresh;

  const std::function<bool()> answered = AnsweredWhileLinked(linkHolds, control, stop);
  ParseEnd end;
  for (int i = handover.stopIndex - 1; i >= 0; --i) {
    if (!control.PassBlockBoundary(stop, [&source] { source.SwitchRelayBack(); }) ||
        control.WaitForCancel(wait, stop)) {
      end.completed = false;
      break;
    }
    const BlockOutcome outcome = ReadAndDecodeBlock(source, parser, i, kParseMode, answered);
    if (outcome == BlockOutcome::kMissing) {
      // A request that Stop cut short is no lost instrument.
      if (control.StopAsked(stop)) {
        end.completed = false;
      } else {
        LOG(WARNING) << "datalog block " << i << " lost to the link; the datalog ends incomplete";
        end.failedBlock = i;
      }
      break;
    }
    ++end.blocksRead;
    if (outcome == BlockOutcome::kUndecodable) {
      LOG(WARNING) << "datalog block " << i << " could not be decoded; skipped";
      ++end.undecodable;
      (void)CloseSessionAtGap(parser, fresh);
    } else {
      // The walk's count includes a session only begun; the list tells what was really added.
      (void)store.WalkRecords(fresh, false);
    }
    PublishSessions(source, fresh, onListThread, fillTree);
  }
  store.AppendCurrentGroup(fresh);
  PublishSessions(source, fresh, onListThread, fillTree);
  return end;
}

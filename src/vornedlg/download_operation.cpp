#include "vornedlg/download_operation.h"

#include <glog/logging.h>

#include "datalog/datalog_parser.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/download_control.h"

namespace {

// One try of one block: true when it decoded as a session block.
bool TryBlock(DatalogBlockSource& source, DatalogParser& parser, int index, int mode) {
  const auto bytes = source.ReadBlock(index);
  if (bytes.empty()) return false;
  const std::uint16_t result = parser.ParseRecord(bytes.data(), bytes.size(), mode);
  if (result == DatalogParser::kSessionBlockDecoded) return true;
  LOG(INFO) << "Datalog parse error result: " << result << " of pos: " << index;
  return false;
}

}  // namespace

void PublishSessions(DatalogBlockSource& source, std::vector<DatalogSessionGroup>& fresh,
                     const SessionListThread& onListThread, const std::function<void(int)>& added) {
  if (fresh.empty()) return;
  const auto change = [&] {
    std::vector<DatalogSessionGroup>& sessions = source.Sessions();
    for (DatalogSessionGroup& session : fresh) {
      sessions.push_back(std::move(session));
      if (added) added(static_cast<int>(sessions.size()) - 1);
    }
  };
  if (onListThread) {
    onListThread(change);
  } else {
    change();
  }
  fresh.clear();
}

SessionDownloadResult DownloadSessionBlocks(DatalogBlockSource& source, DatalogParser& parser,
                                            int blockCount, int mode, int tries,
                                            DownloadControl& control, std::stop_token stop,
                                            const SessionListThread& onListThread) {
  SessionDownloadResult result;
  DatalogSessionStore& store = parser.GetSessionStore();
  // The walk closes sessions into this list; they reach the source's list through onListThread.
  std::vector<DatalogSessionGroup> fresh;
  int sessions = 0;
  int i = blockCount - 1;
  for (; i >= 0; --i) {
    bool decoded = false;
    for (int t = 0; t < tries && !decoded; ++t) {
      if (!control.PassBlockBoundary(stop)) {
        result.cancelled = true;
        // What was decoded stays in the list: Stop keeps the sessions shown so far.
        if (result.anyDecoded) store.AppendCurrentGroup(fresh);
        PublishSessions(source, fresh, onListThread);
        return result;
      }
      decoded = TryBlock(source, parser, i, mode);
    }
    if (!decoded) {
      // An older block read past a missing one would join sessions across the gap; what was
      // decoded stays in the list, marked incomplete by the caller.
      LOG(WARNING) << "datalog block " << i << " failed every try; the download ends after "
                   << result.blocksDecoded << " of " << blockCount << " blocks";
      result.incomplete = true;
      if (result.anyDecoded) store.AppendCurrentGroup(fresh);
      PublishSessions(source, fresh, onListThread);
      return result;
    }
    sessions += store.WalkRecords(fresh, !result.anyDecoded);
    PublishSessions(source, fresh, onListThread);
    result.anyDecoded = true;
    ++result.blocksDecoded;
    if (sessions >= kDownloadSessionLimit) break;
  }
  if (!result.anyDecoded) return result;
  result.stopIndex = i;
  if (i < 0) {
    store.AppendCurrentGroup(fresh);
    PublishSessions(source, fresh, onListThread);
  } else {
    result.savedGroup = store.GetCurrentGroup();
  }
  return result;
}

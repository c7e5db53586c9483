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

SessionDownloadResult DownloadSessionBlocks(DatalogBlockSource& source, DatalogParser& parser,
                                            int blockCount, int mode, int tries,
                                            DownloadControl& control, std::stop_token stop) {
  SessionDownloadResult result;
  DatalogSessionStore& store = parser.GetSessionStore();
  int sessions = 0;
  int i = blockCount - 1;
  for (; i >= 0; --i) {
    bool decoded = false;
    for (int t = 0; t < tries && !decoded; ++t) {
      if (!control.PassBlockBoundary(stop)) {
        result.cancelled = true;
        // What was decoded stays in the list: Stop keeps the sessions shown so far.
        if (result.anyDecoded) store.AppendCurrentGroup(source.Sessions());
        return result;
      }
      decoded = TryBlock(source, parser, i, mode);
    }
    if (!decoded) continue;  // every try failed: the next older block
    sessions += store.WalkRecords(source.Sessions(), !result.anyDecoded);
    result.anyDecoded = true;
    if (sessions >= kDownloadSessionLimit) break;
  }
  if (!result.anyDecoded) return result;
  result.stopIndex = i;
  if (i < 0) {
    store.AppendCurrentGroup(source.Sessions());
  } else {
    result.savedGroup = store.GetCurrentGroup();
  }
  return result;
}

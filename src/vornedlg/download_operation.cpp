/*
 * Reads a datalog from its highest block index down to 0 and moves the sessions that close into
 * the source's list. DownloadSessionBlocks drives this: each try passes the control's boundary,
 * then requests and parses one block, and a decoded block is walked into sessions and published.
 * Closed sessions gather in a local list that PublishSessions empties. The session still open
 * lives in the parser's store between blocks, so one parser must serve the whole run.
 */
#include "vornedlg/download_operation.h"

#include <glog/logging.h>

#include "datalog/datalog_parser.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/download_control.h"

BlockOutcome ReadAndDecodeBlock(DatalogBlockSource& source, DatalogParser& parser, int index, int mode,
                                const std::function<bool()>& answered) {
  const auto bytes = source.ReadBlock(index);
  if (bytes.empty()) {
    // With no link watcher, or once Stop was asked, an empty reply counts as missing and ends the
    // download; while the link holds it costs only this block.
    if (!answered || !answered()) return BlockOutcome::kMissing;
    LOG(INFO) << "datalog block " << index << " answered without its bytes (refused or empty)";
    return BlockOutcome::kUndecodable;
  }
  const std::uint16_t result = parser.ParseRecord(bytes.data(), bytes.size(), mode);
  if (result == DatalogParser::kSessionBlockDecoded) return BlockOutcome::kDecoded;
  LOG(INFO) << "Datalog parse error result: " << result << " of pos: " << index;
  return BlockOutcome::kUndecodable;
}

std::function<bool()> AnsweredWhileLinked(const LinkHolds& linkHolds, DownloadControl& control,
                                          std::stop_token stop) {
  if (!linkHolds) return {};
  // control is captured by reference and must outlive the returned function; linkHolds and stop
  // are copies.
  return [linkHolds, &control, stop] { return !control.StopAsked(stop) && linkHolds(); };
}

int CloseSessionAtGap(DatalogParser& parser, std::vector<DatalogSessionGroup>& fresh) {
  // The count is taken from the growth of fresh, so it stays right when the store has no open
  // group to append.
  const std::size_t before = fresh.size();
  parser.GetSessionStore().AppendCurrentGroup(fresh);
  return static_cast<int>(fresh.size() - before);
}

void PublishSessions(DatalogBlockSource& source, std::vector<DatalogSessionGroup>& fresh,
                     const SessionListThread& onListThread, const std::function<void(int)>& added) {
  if (fresh.empty()) return;
  const auto change = [&] {
    std::vector<DatalogSessionGroup>& sessions = source.Sessions();
    for (DatalogSessionGroup& session : fresh) {
      sessions.push_back(std::move(session));
      // The index is the one just filled: with 4 sessions already listed, the first new one is
      // reported as 4.
      if (added) added(static_cast<int>(sessions.size()) - 1);
    }
  };
  if (onListThread) {
    // change refers to locals and to fresh, which is cleared right afterwards, so onListThread
    // must have run it to the end before it returns.
    onListThread(change);
  } else {
    change();
  }
  fresh.clear();
}

SessionDownloadResult DownloadSessionBlocks(DatalogBlockSource& source, DatalogParser& parser,
                                            int blockCount, int mode, int tries,
                                            DownloadControl& control, std::stop_token stop,
                                            const SessionListThread& onListThread, const LinkHolds& linkHolds) {
  SessionDownloadResult result;
  DatalogSessionStore& store = parser.GetSessionStore();
  // The walk closes sessions into this list; they reach the source's list through onListThread.
  std::vector<DatalogSessionGroup> fresh;
  // What was decoded stays in the list: Stop and a lost link keep the sessions shown so far.
  const auto endEarly = [&] {
    if (result.anyDecoded) store.AppendCurrentGroup(fresh);
    PublishSessions(source, fresh, onListThread);
    return result;
  };
  const std::function<bool()> answered = AnsweredWhileLinked(linkHolds, control, stop);
  int sessions = 0;
  int i = blockCount - 1;
  for (; i >= 0; --i) {
    BlockOutcome outcome = BlockOutcome::kMissing;
    // Only the last try's outcome counts: a block that arrives undecodable and then brings nothing
    // on the retry ends as missing, not as skipped.
    for (int t = 0; t < tries && outcome != BlockOutcome::kDecoded; ++t) {
      if (!control.PassBlockBoundary(stop, [&source] { source.SwitchRelayBack(); })) {
        result.cancelled = true;
        return endEarly();
      }
      outcome = ReadAndDecodeBlock(source, parser, i, mode, answered);
    }
    if (outcome == BlockOutcome::kMissing) {
      // A request that Stop cut short is no lost instrument.
      result.cancelled = control.StopAsked(stop);
      result.incomplete = !result.cancelled;
      if (result.incomplete) {
        LOG(WARNING) << "datalog block " << i << " lost to the link; the download ends after "
                     << result.blocksRead << " of " << blockCount << " blocks";
      }
      return endEarly();
    }
    ++result.blocksRead;
    if (outcome == BlockOutcome::kUndecodable) {
      LOG(WARNING) << "datalog block " << i << " could not be decoded after every try; skipped";
      ++result.undecodable;
      sessions += CloseSessionAtGap(parser, fresh);
      PublishSessions(source, fresh, onListThread);
      continue;
    }
    // The second argument is true for the first decoded block alone; a skipped block later does
    // not set it again.
    sessions += store.WalkRecords(fresh, !result.anyDecoded);
    PublishSessions(source, fresh, onListThread);
    result.anyDecoded = true;
    ++result.blocksDecoded;
    // Leaving by break skips the decrement, so stopIndex names the block just decoded: with 100
    // blocks and the limit met at block 40 it is 40, and blocks 39 to 0 remain.
    if (sessions >= kDownloadSessionLimit) break;
  }
  if (!result.anyDecoded) return result;
  result.stopIndex = i;
  // Meeting the limit on block 0 leaves i at 0, not -1, so the open session is then handed over in
  // savedGroup instead of being appended.
  if (i < 0) {
    store.AppendCurrentGroup(fresh);
    PublishSessions(source, fresh, onListThread);
  } else {
    result.savedGroup = store.GetCurrentGroup();
  }
  return result;
}

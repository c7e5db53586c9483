#include "datalog/datalog_sensor_data.h"

#include <glog/logging.h>

#include <iterator>

#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kPayloadLength = 1022;
constexpr std::uint16_t kMaxInterval = 3600;
constexpr std::uint8_t kFlagLimit = 4;
// A sample count meaning "as many as the block holds, up to an 0xFFFF mark".
constexpr std::uint16_t kCountToMark = 0xFFFF;

}  // namespace

int DatalogSessionStore::ParseBlock(const std::uint8_t* payload, std::size_t length, int mode) {
  if (length != kPayloadLength) return 1;
  const std::uint8_t n = payload[0];
  if (n < 1 || n > kMaxChannels) return 2;
  channelCount_ = n;
  for (std::size_t c = 0; c < n; ++c) {
    const std::uint16_t id = ReadU16Be(payload + 1 + 2 * c);
    if (!tables_->IsSensorDefined(id)) {
      LOG(INFO) << "the sensor id " << id << " in sensor data record is invalid";
      return 3;
    }
    sensorIds_[c] = id;
  }
  const std::uint8_t* p = payload + 1 + 2 * n;
  const std::uint16_t interval = ReadU16Be(p);
  if (interval < 1 || interval > kMaxInterval) return 4;
  interval_ = interval;
  const DatalogRawTime start = ReadRawTime(p + 2);
  if (CheckRtcRecord(start) != 0) return 5;
  start_ = start;
  if (p[9] >= kFlagLimit) return 6;
  sampleFlag_ = p[9];
  const std::uint16_t count = ReadU16Be(p + 10);
  if (count >= kMaxSamples + 1 && count != kCountToMark) return 7;
  sampleCount_ = count;
  if (p[12] >= kFlagLimit) return 8;
  secondFlag_ = p[12];
  bool allKnown = true;
  for (std::size_t c = 0; c < n && allKnown; ++c) {
    const std::uint16_t gasId = ReadU16Be(p + 13 + 2 * c);
    gasIds_[c] = gasId;
    allKnown = gasLibrary_ && gasLibrary_->IsGasIdDefined(gasId);
  }
  if (!allKnown && mode != kModeAnyGas) return 9;
  ReadSamples(payload);
  return kDecoded;
}

void DatalogSessionStore::ReadSamples(const std::uint8_t* payload) {
  const std::size_t sampleSize = 4u * channelCount_;
  std::size_t pos = 14 + sampleSize;
  std::size_t read = 0;
  if (sampleCount_ == kCountToMark) {
    // The last slot before the end of the payload is never used by the instruments.
    while (read < kMaxSamples && pos + sampleSize < kPayloadLength &&
           !(payload[pos] == 0xFF && payload[pos + 1] == 0xFF)) {
      for (std::size_t c = 0; c < channelCount_; ++c) samples_[c][read] = ReadU32Be(payload + pos + 4 * c);
      pos += sampleSize;
      ++read;
    }
  } else {
    // A declared count beyond the block yields the samples that fit.
    while (read < sampleCount_ && pos + sampleSize <= kPayloadLength) {
      for (std::size_t c = 0; c < channelCount_; ++c) samples_[c][read] = ReadU32Be(payload + pos + 4 * c);
      pos += sampleSize;
      ++read;
    }
  }
  sampleCount_ = static_cast<std::uint16_t>(read);
}

void DatalogSessionStore::SetChannelFormat(std::uint8_t unitId, std::uint16_t decimals) {
  unitId_ = unitId;
  decimals_ = decimals;
}

DatalogSessionGroup DatalogSessionStore::BuildBlockGroup() const {
  DatalogSessionGroup group;
  group.interval = interval_;
  for (std::size_t c = 0; c < channelCount_; ++c) {
    group.channels.push_back({sensorIds_[c], unitId_, decimals_, gasIds_[c]});
  }
  const std::int64_t start = LocalTimeToSeconds(ToDateTime(start_));
  group.samples.resize(sampleCount_);
  for (std::size_t k = 0; k < sampleCount_; ++k) {
    DatalogSessionSample& sample = group.samples[k];
    sample.time = start + static_cast<std::int64_t>(interval_) * static_cast<std::int64_t>(k);
    sample.flag = sampleFlag_;
    sample.values.resize(channelCount_);
    for (std::size_t c = 0; c < channelCount_; ++c) sample.values[c] = samples_[c][k];
  }
  return group;
}

std::uint8_t DatalogSessionStore::Close(std::vector<DatalogSessionGroup>& groups,
                                        const DatalogSessionGroup& group) {
  if (group.samples.empty()) return 0;  // an empty session would only show as a blank row
  groups.push_back(group);
  return 1;
}

void DatalogSessionStore::AppendCurrentGroup(std::vector<DatalogSessionGroup>& groups) const {
  Close(groups, current_);
}

bool DatalogSessionStore::Continues(const DatalogSessionGroup& older) const {
  if (older.interval != current_.interval || older.channels != current_.channels) return false;
  const std::int64_t olderLast = older.samples.back().time;
  const std::int64_t newerFirst = current_.samples.front().time;
  const std::int64_t gap = newerFirst - olderLast;
  const std::int64_t interval = current_.interval;
  // Instrument clocks drift by a second either way between blocks.
  const bool gapFits = (gap > interval - 2 && gap < interval + 2) || gap == interval;
  return gapFits && LocalDateKey(olderLast) == LocalDateKey(newerFirst);
}

std::uint8_t DatalogSessionStore::WalkRecords(std::vector<DatalogSessionGroup>& groups,
                                              bool first) {
  DatalogSessionGroup block = BuildBlockGroup();
  std::uint8_t count = 0;
  if (!first && block.samples.empty()) return 0;  // nothing to join or to start
  if (first || current_.samples.empty() || !Continues(block)) {
    if (!first) count += Close(groups, current_);
    if (HasDateChange(block)) {
      // The part after the newest date change is a session of its own.
      DatalogSessionGroup tail;
      SplitAtDateChange(tail, block);
      count += Close(groups, tail);
    }
    current_ = std::move(block);
    return first ? 1 : count;
  }
  // The older block continues the session: take its samples of the session's date, newest first.
  const int sessionDate = LocalDateKey(current_.samples.front().time);
  std::size_t keep = block.samples.size();
  while (keep > 0 && LocalDateKey(block.samples[keep - 1].time) == sessionDate) --keep;
  current_.samples.insert(current_.samples.begin(),
                          std::make_move_iterator(block.samples.begin() + static_cast<std::ptrdiff_t>(keep)),
                          std::make_move_iterator(block.samples.end()));
  if (keep == 0) return 0;
  count += Close(groups, current_);
  block.samples.resize(keep);
  current_ = std::move(block);
  return count;
}

bool DatalogSessionStore::HasDateChange(const DatalogSessionGroup& group) {
  for (std::size_t i = 1; i < group.samples.size(); ++i) {
    if (LocalDateKey(group.samples[i - 1].time) != LocalDateKey(group.samples[i].time)) return true;
  }
  return false;
}

void DatalogSessionStore::SplitAtDateChange(DatalogSessionGroup& target, DatalogSessionGroup& source) {
  target.AssignVectors(source);
  std::size_t from = source.samples.size();
  while (from > 0) {
    --from;
    if (from == 0 ||
        LocalDateKey(source.samples[from - 1].time) != LocalDateKey(source.samples[from].time)) {
      break;
    }
  }
  target.samples.insert(target.samples.begin(),
                        std::make_move_iterator(source.samples.begin() + static_cast<std::ptrdiff_t>(from)),
                        std::make_move_iterator(source.samples.end()));
  source.samples.resize(from);
}

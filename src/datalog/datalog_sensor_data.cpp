/*
 * Decodes session blocks one at a time and joins them into sessions while walking from the newest
 * block to the oldest. ParseBlock fills the block fields and ReadSamples its values; WalkRecords
 * then dates the samples, and either extends current_ or closes it and starts another. Samples
 * inside a block run oldest first, while current_ runs newest first and is turned around on its
 * way out. WalkRecords works on the fields of the last parse, so it should follow a ParseBlock
 * that returned kDecoded, and AppendCurrentGroup hands over the last session.
 */
#include "datalog/datalog_sensor_data.h"

#include <glog/logging.h>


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
  // Fields are stored as their checks pass, so a later failure leaves a mix of this block's fields
  // and the previous one's.
  channelCount_ = n;
  for (std::size_t c = 0; c < n; ++c) {
    const std::uint16_t id = ReadU16Be(payload + 1 + 2 * c);
    if (!tables_->IsSensorDefined(id)) {
      LOG(INFO) << "the sensor id " << id << " in sensor data record is invalid";
      return 3;
    }
    sensorIds_[c] = id;
  }
  // Past the sensor ids the offsets are fixed: interval at 0, start time at 2, sample flag at 9,
  // count at 10, second flag at 12, gas ids from 13.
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
  // This is the declared count, possibly kCountToMark, until ReadSamples replaces it with the
  // number read.
  sampleCount_ = count;
  if (p[12] >= kFlagLimit) return 8;
  secondFlag_ = p[12];
  bool allKnown = true;
  for (std::size_t c = 0; c < n && allKnown; ++c) {
    const std::uint16_t gasId = ReadU16Be(p + 13 + 2 * c);
    gasIds_[c] = gasId;
    // Without a library no gas id counts as known, so such a block passes only under kModeAnyGas.
    allKnown = gasLibrary_ && gasLibrary_->IsGasIdDefined(gasId);
  }
  if (!allKnown && mode != kModeAnyGas) return 9;
  ReadSamples(payload);
  return kDecoded;
}

void DatalogSessionStore::ReadSamples(const std::uint8_t* payload) {
  const std::size_t sampleSize = 4u * channelCount_;
  // The header takes 14 bytes plus two id tables of 2 bytes per channel, together as long as one
  // sample. Two channels give 14 + 8 = 22.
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
      // One channel starts at 18, so a declared count of 255 yields (1022 - 18) / 4 = 251 samples.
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

std::vector<DatalogSessionChannel> DatalogSessionStore::BlockChannels() const {
  std::vector<DatalogSessionChannel> channels;
  channels.reserve(channelCount_);
  // Unit and decimals are those set at the time of the call, so changing them between blocks makes
  // Continues start a new session.
  for (std::size_t c = 0; c < channelCount_; ++c) channels.push_back({sensorIds_[c], unitId_, decimals_, gasIds_[c]});
  return channels;
}

void DatalogSessionStore::BuildBlock() {
  blockStart_ = LocalTimeToSeconds(ToDateTime(start_));
  // Needs the count ReadSamples left, which is at most kMaxSamples and so fits blockDates_.
  LocalDateKeys(blockStart_, interval_, {blockDates_.data(), sampleCount_});
}

std::int64_t DatalogSessionStore::BlockTime(std::size_t k) const {
  return blockStart_ + static_cast<std::int64_t>(interval_) * static_cast<std::int64_t>(k);
}

void DatalogSessionStore::AppendBlock(DatalogSampleColumns& target, std::size_t from, std::size_t to,
                                      bool newestFirst) const {
  std::array<std::uint32_t, kMaxChannels> values{};
  const std::span<const std::uint32_t> row(values.data(), channelCount_);
  for (std::size_t i = from; i < to; ++i) {
    // For [0, 3) newest first, i = 0, 1, 2 picks samples 2, 1, 0.
    const std::size_t k = newestFirst ? to - 1 - (i - from) : i;
    for (std::size_t c = 0; c < channelCount_; ++c) values[c] = samples_[c][k];
    target.Append(BlockTime(k), sampleFlag_, row);
  }
}

std::uint8_t DatalogSessionStore::CloseCurrent(std::vector<DatalogSessionGroup>& groups) {
  if (current_.samples.Empty()) return 0;  // an empty session would only show as a blank row
  // Moving first leaves the samples with one holder fewer, so Reverse can work in place unless a
  // copy still shares them.
  groups.push_back(std::move(current_));
  groups.back().samples.Reverse();
  current_ = DatalogSessionGroup{};
  return 1;
}

void DatalogSessionStore::AppendCurrentGroup(std::vector<DatalogSessionGroup>& groups) { CloseCurrent(groups); }

DatalogSessionGroup DatalogSessionStore::GetCurrentGroup() const {
  DatalogSessionGroup group;
  group.AssignVectors(current_);
  group.samples = current_.samples.ReversedCopy();
  return group;
}

void DatalogSessionStore::SetCurrentGroup(const DatalogSessionGroup& group) {
  current_.AssignVectors(group);
  // Groups come in time order, so the samples are turned to the newest-first order that later
  // appends rely on.
  current_.samples = group.samples.ReversedCopy();
}

void DatalogSessionStore::StartCurrent(std::size_t end) {
  current_.interval = interval_;
  current_.channels = BlockChannels();
  current_.samples = DatalogSampleColumns(channelCount_);
  AppendBlock(current_.samples, 0, end, true);
}

bool DatalogSessionStore::Continues() const {
  if (interval_ != current_.interval || BlockChannels() != current_.channels) return false;
  // Needs at least one sample in the block and in current_, and the dates from BuildBlock;
  // WalkRecords checks and prepares these before calling.
  const std::size_t last = sampleCount_ - 1u;
  const std::int64_t olderLast = BlockTime(last);
  // current_ is newest first, so its last entry is its oldest sample, the one the block's newest
  // sample must precede.
  const std::int64_t newerFirst = current_.samples.Time(current_.samples.Size() - 1);
  const std::int64_t gap = newerFirst - olderLast;
  const std::int64_t interval = current_.interval;
  // Instrument clocks drift by a second either way between blocks.
  const bool gapFits = (gap > interval - 2 && gap < interval + 2) || gap == interval;
  // With an interval of 10 s a gap of 9, 10 or 11 s joins, provided both samples fall on the same
  // local date.
  return gapFits && blockDates_[last] == LocalDateKey(newerFirst);
}

std::uint8_t DatalogSessionStore::WalkRecords(std::vector<DatalogSessionGroup>& groups,
                                              bool first) {
  if (!first && sampleCount_ == 0) return 0;  // nothing to join or to start
  BuildBlock();
  const std::size_t count = sampleCount_;
  std::uint8_t closed = 0;
  if (first || current_.samples.Empty() || !Continues()) {
    // On a new walk, whatever current_ still holds is replaced by StartCurrent and not handed to
    // groups.
    if (!first) closed += CloseCurrent(groups);
    // The part after the block's newest date change is a session of its own.
    std::size_t from = count == 0 ? 0 : count - 1;
    while (from > 0 && blockDates_[from - 1] == blockDates_[from]) --from;
    // Dates 5, 5, 6, 6 give from = 2: samples 2 and 3 are pushed as a finished session and samples
    // 0 and 1 become current_. The tail is pushed after the newer session closed above, which
    // keeps groups newest first.
    if (from > 0) {
      DatalogSessionGroup tail;
      tail.interval = interval_;
      tail.channels = BlockChannels();
      tail.samples = DatalogSampleColumns(channelCount_);
      AppendBlock(tail.samples, from, count, false);
      groups.push_back(std::move(tail));
      ++closed;
    }
    StartCurrent(from > 0 ? from : count);
    return first ? 1 : closed;
  }
  // The older block continues the session: take its samples of the session's date, newest first.
  const int sessionDate = blockDates_[count - 1];
  // Ends as the index of the first sample in the trailing run of the session's date; 0 means the
  // whole block joined and the session stays open.
  std::size_t keep = count;
  while (keep > 0 && blockDates_[keep - 1] == sessionDate) --keep;
  AppendBlock(current_.samples, keep, count, true);
  if (keep == 0) return 0;
  // An earlier date remains in the block, so the session is complete and samples [0, keep) begin
  // the next one.
  closed += CloseCurrent(groups);
  StartCurrent(keep);
  return closed;
}

bool DatalogSessionStore::HasDateChange(const DatalogSessionGroup& group) {
  for (std::size_t i = 1; i < group.samples.Size(); ++i) {
    if (LocalDateKey(group.samples.Time(i - 1)) != LocalDateKey(group.samples.Time(i))) return true;
  }
  return false;
}

void DatalogSessionStore::SplitAtDateChange(DatalogSessionGroup& target, DatalogSessionGroup& source) {
  const DatalogSampleColumns& from = source.samples;
  // Scans back to the first sample of the last date. Source dates 5, 5, 6 give split = 2; with a
  // single date split reaches 0 and all samples move.
  std::size_t split = from.Size();
  while (split > 0) {
    --split;
    if (split == 0 || LocalDateKey(from.Time(split - 1)) != LocalDateKey(from.Time(split))) break;
  }
  // Built apart from both groups because it reads from each of them. AppendRange copies samples
  // only, so target ends up without STEL and TWA columns.
  DatalogSampleColumns joined(source.channels.size());
  joined.AppendRange(from, split, from.Size());
  joined.AppendRange(target.samples, 0, target.samples.Size());
  target.AssignVectors(source);
  target.samples = std::move(joined);
  // Must come last, since from refers to these same samples.
  source.samples.Truncate(split);
}

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "datalog/datalog_fields.h"
#include "datalog/datalog_session_group.h"
#include "datalog/datalog_tables.h"

// Decodes the 1024-byte session blocks of an instrument's datalog and joins consecutive blocks
// into sessions. Downloads fetch blocks newest first, so the session being built grows
// backwards in time; a block that does not continue it, or a change of local calendar date,
// closes it. The session being built keeps its samples newest first, so that each block is
// appended and a closed session is reversed once: a day logged at 1 s is 86400 samples.
class DatalogSessionStore {
 public:
  static constexpr int kDecoded = 254;
  static constexpr std::size_t kMaxChannels = 6;
  static constexpr std::size_t kMaxSamples = 255;
  // Mode under which blocks with gas ids unknown to the library still decode.
  static constexpr int kModeAnyGas = 11;

  explicit DatalogSessionStore(const DatalogTables& tables) : tables_(&tables) {}

  // 254, or the first failing check: 1 length, 2 channel count, 3 sensor id, 4 interval,
  // 5 start, 6 sample flag, 7 sample count, 8 second flag, 9 gas id (not under kModeAnyGas).
  int ParseBlock(const std::uint8_t* payload, std::size_t length, int mode);

  // Joins the last decoded block into the sessions; closed sessions are appended (newest
  // first) to groups. `first` starts a new walk. Returns the sessions closed or begun.
  std::uint8_t WalkRecords(std::vector<DatalogSessionGroup>& groups, bool first);

  // The session being built, in time order.
  DatalogSessionGroup GetCurrentGroup() const;
  void SetCurrentGroup(const DatalogSessionGroup& group);
  // Moves the session being built to groups, when it holds samples; the walk ends here, and a
  // copy would double the memory of a datalog that is one long session.
  void AppendCurrentGroup(std::vector<DatalogSessionGroup>& groups);

  void SetGasLibrary(const DatalogGasLibrary* library) { gasLibrary_ = library; }
  void SetChannelFormat(std::uint8_t unitId, std::uint16_t decimals);
  int GetColumnCount() const { return channelCount_ + 1; }

  static bool HasDateChange(const DatalogSessionGroup& group);
  // Moves the samples of source from its last date change on to the front of target, which
  // takes source's interval and channels.
  static void SplitAtDateChange(DatalogSessionGroup& target, DatalogSessionGroup& source);

  // Fields of the last block.
  std::uint8_t GetChannelCount() const { return channelCount_; }
  std::uint16_t GetSensorId(std::size_t channel) const { return sensorIds_.at(channel); }
  std::uint16_t GetGasId(std::size_t channel) const { return gasIds_.at(channel); }
  std::uint16_t GetInterval() const { return interval_; }
  const DatalogRawTime& GetStartTime() const { return start_; }
  std::uint8_t GetSampleFlag() const { return sampleFlag_; }
  std::uint16_t GetSampleCount() const { return sampleCount_; }
  std::uint8_t GetSecondFlag() const { return secondFlag_; }
  std::uint32_t GetSample(std::size_t channel, std::size_t index) const {
    return samples_.at(channel).at(index);
  }

 private:
  void ReadSamples(const std::uint8_t* payload);
  // The last decoded block's start in seconds and its samples' local dates.
  void BuildBlock();
  std::int64_t BlockTime(std::size_t k) const;
  // Appends the block's samples [from, to) to target, in time order or newest first.
  void AppendBlock(DatalogSampleColumns& target, std::size_t from, std::size_t to, bool newestFirst) const;
  std::vector<DatalogSessionChannel> BlockChannels() const;
  // Moves the session being built, in time order, to groups when it holds samples; 1 when
  // moved.
  std::uint8_t CloseCurrent(std::vector<DatalogSessionGroup>& groups);
  // Makes the block's samples [0, end) the session being built.
  void StartCurrent(std::size_t end);
  bool Continues() const;

  const DatalogTables* tables_;
  const DatalogGasLibrary* gasLibrary_ = nullptr;
  std::uint8_t channelCount_ = 0;
  std::array<std::uint16_t, kMaxChannels> sensorIds_{};
  std::uint16_t interval_ = 0;
  DatalogRawTime start_{};
  std::uint8_t sampleFlag_ = 0;
  std::uint16_t sampleCount_ = 0;
  std::uint8_t secondFlag_ = 0;
  std::array<std::uint16_t, kMaxChannels> gasIds_{};
  std::array<std::array<std::uint32_t, kMaxSamples>, kMaxChannels> samples_{};
  std::uint8_t unitId_ = 0;
  std::uint16_t decimals_ = 0;
  // The session being built, samples newest first.
  DatalogSessionGroup current_;
  std::int64_t blockStart_ = 0;
  std::array<int, kMaxSamples> blockDates_{};
};

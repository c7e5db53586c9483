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
// closes it.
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

  DatalogSessionGroup GetCurrentGroup() const { return current_; }
  void SetCurrentGroup(const DatalogSessionGroup& group) { current_ = group; }
  // Appends the session being built, when it holds samples.
  void AppendCurrentGroup(std::vector<DatalogSessionGroup>& groups) const;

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
  DatalogSessionGroup BuildBlockGroup() const;
  // Closes `group` into groups when it holds samples; returns 1 when appended.
  static std::uint8_t Close(std::vector<DatalogSessionGroup>& groups, const DatalogSessionGroup& group);
  bool Continues(const DatalogSessionGroup& older) const;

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
  DatalogSessionGroup current_;
};

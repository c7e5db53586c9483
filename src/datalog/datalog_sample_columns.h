#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The samples of one datalog session: a time and a flag per sample and one raw instrument value
// per channel, 13 bytes a sample for one channel. A datalog of millions of samples lives here,
// so there is no object per sample (texts are made by whoever shows a row), and the samples lie
// in chunks of kChunkSamples: a session grows without copying what it holds, and at most one
// chunk is partly empty while it grows. Multi-gas sessions also carry STEL and TWA columns once
// they are computed. Copies share what they hold until one of them changes, so that whoever
// shows a session (the datalog grid) keeps its own copy without doubling a million samples.
class DatalogSampleColumns {
 public:
  static constexpr std::size_t kChunkSamples = 1024;

  DatalogSampleColumns() = default;
  explicit DatalogSampleColumns(std::size_t channels) : channels_(channels) {}

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  std::size_t ChannelCount() const { return channels_; }

  std::int64_t Time(std::size_t k) const;  // seconds since 1970 UTC
  std::uint8_t Flag(std::size_t k) const;  // the block's sample flag
  // The instrument's unsigned integer, not decoded by unit.
  std::uint32_t Value(std::size_t k, std::size_t channel) const;

  // values holds one entry per channel (missing ones are 0).
  void Append(std::int64_t time, std::uint8_t flag, std::span<const std::uint32_t> values);
  // Appends source's samples [from, to) in time order.
  void AppendRange(const DatalogSampleColumns& source, std::size_t from, std::size_t to);
  // Turns the samples' order around; the partly empty chunk is cut to its samples.
  void Reverse();
  DatalogSampleColumns ReversedCopy() const;
  // The samples alone: a copy without the STEL and TWA columns.
  DatalogSampleColumns SamplesCopy() const;
  // Keeps the first `samples` samples.
  void Truncate(std::size_t samples);
  void Clear() { Truncate(0); }

  // STEL and TWA per sample and channel: absent until AllocateExposure, then 0 until written.
  // Adding samples drops them: they are computed over whole sessions.
  bool HasExposure() const { return data_ != nullptr && !data_->stel.empty(); }
  void AllocateExposure();
  std::uint32_t Stel(std::size_t k, std::size_t channel) const { return data_->stel[channel][k]; }
  std::uint32_t Twa(std::size_t k, std::size_t channel) const { return data_->twa[channel][k]; }
  std::span<std::uint32_t> StelColumn(std::size_t channel) { return Own().stel[channel]; }
  std::span<std::uint32_t> TwaColumn(std::size_t channel) { return Own().twa[channel]; }

  // Same samples, values and exposure, however they are chunked.
  bool operator==(const DatalogSampleColumns& other) const;

 private:
  // Up to kChunkSamples samples; values sample by sample, channels in order.
  struct Chunk {
    std::vector<std::int64_t> times;
    std::vector<std::uint8_t> flags;
    std::vector<std::uint32_t> values;
  };
  struct Position {
    std::size_t chunk;
    std::size_t offset;
  };
  struct Storage {
    std::vector<Chunk> chunks;
    std::vector<std::vector<std::uint32_t>> stel;  // [channel][sample], or empty
    std::vector<std::vector<std::uint32_t>> twa;
  };
  // Every chunk holds kChunkSamples samples except the first and the last.
  Position Locate(std::size_t k) const;
  const Chunk& ChunkAt(std::size_t chunk) const { return data_->chunks[chunk]; }
  Chunk& ChunkForAppend();
  // The storage of this copy alone, copied first while another copy shares it.
  Storage& Own();

  std::size_t channels_ = 0;
  std::size_t size_ = 0;
  std::shared_ptr<Storage> data_;  // null while nothing was stored
};

/*
 * Keeps a session's samples in chunks behind a shared pointer and copies that storage only when a
 * holder is about to change it. Reads turn a sample index into a chunk and an offset through
 * Locate, while changes go through Own first, so other holders keep what they had. Appending fills
 * the last chunk or opens a new one; reversing moves a partly filled last chunk to the front,
 * which is why Locate measures the first chunk. Time, Flag and Value need an index below Size().
 */
#include "datalog/datalog_sample_columns.h"

#include <algorithm>

// May replace data_, so a reference into the storage must be taken after this call, not before it.
DatalogSampleColumns::Storage& DatalogSampleColumns::Own() {
  if (data_ == nullptr) {
    data_ = std::make_shared<Storage>();
  } else if (data_.use_count() > 1) {
    data_ = std::make_shared<Storage>(*data_);
  }
  return *data_;
}

DatalogSampleColumns::Position DatalogSampleColumns::Locate(std::size_t k) const {
  // The first chunk's size is read because it may be short; the rest is plain division. With
  // chunks of 452, 1024 and 1024 samples, k = 1500 leaves rest 1048, which gives chunk 2, offset
  // 24.
  const std::size_t first = data_->chunks.front().times.size();
  if (k < first) return {0, k};
  const std::size_t rest = k - first;
  return {1 + rest / kChunkSamples, rest % kChunkSamples};
}

std::int64_t DatalogSampleColumns::Time(std::size_t k) const {
  const Position p = Locate(k);
  return ChunkAt(p.chunk).times[p.offset];
}

std::uint8_t DatalogSampleColumns::Flag(std::size_t k) const {
  const Position p = Locate(k);
  return ChunkAt(p.chunk).flags[p.offset];
}

std::uint32_t DatalogSampleColumns::Value(std::size_t k, std::size_t channel) const {
  const Position p = Locate(k);
  return ChunkAt(p.chunk).values[p.offset * channels_ + channel];
}

DatalogSampleColumns::Chunk& DatalogSampleColumns::ChunkForAppend() {
  std::vector<Chunk>& chunks = Own().chunks;
  if (chunks.empty() || chunks.back().times.size() >= kChunkSamples) {
    Chunk& chunk = chunks.emplace_back();
    chunk.times.reserve(kChunkSamples);
    chunk.flags.reserve(kChunkSamples);
    chunk.values.reserve(kChunkSamples * channels_);
    return chunk;
  }
  return chunks.back();
}

void DatalogSampleColumns::Append(std::int64_t time, std::uint8_t flag, std::span<const std::uint32_t> values) {
  Chunk& chunk = ChunkForAppend();
  chunk.times.push_back(time);
  chunk.flags.push_back(flag);
  // Exactly channels_ values go in whatever the span holds, since Value finds a sample by
  // multiplying its offset by channels_.
  for (std::size_t c = 0; c < channels_; ++c) chunk.values.push_back(c < values.size() ? values[c] : 0);
  ++size_;
  data_->stel.clear();
  data_->twa.clear();
}

void DatalogSampleColumns::AppendRange(const DatalogSampleColumns& source, std::size_t from, std::size_t to) {
  // The end is fixed before the loop, so the loop ends even when source is this object and grows.
  to = std::min(to, source.Size());
  std::vector<std::uint32_t> values(source.channels_);
  for (std::size_t k = from; k < to; ++k) {
    for (std::size_t c = 0; c < values.size(); ++c) values[c] = source.Value(k, c);
    Append(source.Time(k), source.Flag(k), values);
  }
}

DatalogSampleColumns DatalogSampleColumns::SamplesCopy() const {
  DatalogSampleColumns copy(channels_);
  copy.size_ = size_;
  if (data_ != nullptr) copy.data_ = std::make_shared<Storage>(Storage{data_->chunks, {}, {}});
  return copy;
}

void DatalogSampleColumns::Reverse() {
  if (data_ == nullptr) return;
  Storage& data = Own();
  std::reverse(data.chunks.begin(), data.chunks.end());
  for (Chunk& chunk : data.chunks) {
    std::reverse(chunk.times.begin(), chunk.times.end());
    std::reverse(chunk.flags.begin(), chunk.flags.end());
    // Whole samples change places; each keeps its channels in order.
    std::reverse(chunk.values.begin(), chunk.values.end());
    // Reversing the flat array also turned the channels inside each sample: a0 a1 b0 b1 became b1
    // b0 a1 a0, and this pass makes it b0 b1 a0 a1.
    for (std::size_t at = 0; channels_ > 1 && at < chunk.values.size(); at += channels_) {
      std::reverse(chunk.values.begin() + static_cast<std::ptrdiff_t>(at),
                   chunk.values.begin() + static_cast<std::ptrdiff_t>(at + channels_));
    }
  }
  if (!data.chunks.empty()) {
    Chunk& first = data.chunks.front();
    first.times.shrink_to_fit();
    first.flags.shrink_to_fit();
    first.values.shrink_to_fit();
  }
  for (auto& column : data.stel) std::reverse(column.begin(), column.end());
  for (auto& column : data.twa) std::reverse(column.begin(), column.end());
}

DatalogSampleColumns DatalogSampleColumns::ReversedCopy() const {
  // The copy shares the storage until Reverse calls Own, so this object keeps its order.
  DatalogSampleColumns copy(*this);
  copy.Reverse();
  return copy;
}

void DatalogSampleColumns::Truncate(std::size_t samples) {
  // A null data_ also ends here, as its size_ is 0.
  if (samples >= size_) return;
  Storage& data = Own();
  if (samples == 0) {
    data.chunks.clear();
  } else {
    // Cutting 2500 samples in chunks of 1024 to 1500 finds sample 1499 at chunk 1, offset 475: two
    // chunks stay and the second keeps 476 samples.
    const Position last = Locate(samples - 1);
    data.chunks.resize(last.chunk + 1);
    Chunk& chunk = data.chunks.back();
    chunk.times.resize(last.offset + 1);
    chunk.flags.resize(last.offset + 1);
    chunk.values.resize((last.offset + 1) * channels_);
  }
  size_ = samples;
  for (auto& column : data.stel) column.resize(samples);
  for (auto& column : data.twa) column.resize(samples);
}

void DatalogSampleColumns::AllocateExposure() {
  if (HasExposure()) return;
  Storage& data = Own();
  data.stel.assign(channels_, std::vector<std::uint32_t>(size_, 0));
  data.twa.assign(channels_, std::vector<std::uint32_t>(size_, 0));
}

bool DatalogSampleColumns::operator==(const DatalogSampleColumns& other) const {
  if (channels_ != other.channels_ || size_ != other.size_ || HasExposure() != other.HasExposure()) return false;
  // This also settles two null pointers. Beyond it a null data_ means zero samples, so the loop
  // below never touches it.
  if (data_ == other.data_) return true;
  if (HasExposure() && (data_->stel != other.data_->stel || data_->twa != other.data_->twa)) return false;
  for (std::size_t k = 0; k < size_; ++k) {
    if (Time(k) != other.Time(k) || Flag(k) != other.Flag(k)) return false;
    for (std::size_t c = 0; c < channels_; ++c) {
      if (Value(k, c) != other.Value(k, c)) return false;
    }
  }
  return true;
}

#include "datalog/datalog_sample_columns.h"

#include <algorithm>

DatalogSampleColumns::Position DatalogSampleColumns::Locate(std::size_t k) const {
  const std::size_t first = chunks_.front().times.size();
  if (k < first) return {0, k};
  const std::size_t rest = k - first;
  return {1 + rest / kChunkSamples, rest % kChunkSamples};
}

std::int64_t DatalogSampleColumns::Time(std::size_t k) const {
  const Position p = Locate(k);
  return chunks_[p.chunk].times[p.offset];
}

std::uint8_t DatalogSampleColumns::Flag(std::size_t k) const {
  const Position p = Locate(k);
  return chunks_[p.chunk].flags[p.offset];
}

std::uint32_t DatalogSampleColumns::Value(std::size_t k, std::size_t channel) const {
  const Position p = Locate(k);
  return chunks_[p.chunk].values[p.offset * channels_ + channel];
}

DatalogSampleColumns::Chunk& DatalogSampleColumns::ChunkForAppend() {
  if (chunks_.empty() || chunks_.back().times.size() >= kChunkSamples) {
    Chunk& chunk = chunks_.emplace_back();
    chunk.times.reserve(kChunkSamples);
    chunk.flags.reserve(kChunkSamples);
    chunk.values.reserve(kChunkSamples * channels_);
    return chunk;
  }
  return chunks_.back();
}

void DatalogSampleColumns::Append(std::int64_t time, std::uint8_t flag, std::span<const std::uint32_t> values) {
  Chunk& chunk = ChunkForAppend();
  chunk.times.push_back(time);
  chunk.flags.push_back(flag);
  for (std::size_t c = 0; c < channels_; ++c) chunk.values.push_back(c < values.size() ? values[c] : 0);
  ++size_;
  stel_.clear();
  twa_.clear();
}

void DatalogSampleColumns::AppendRange(const DatalogSampleColumns& source, std::size_t from, std::size_t to) {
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
  copy.chunks_ = chunks_;
  return copy;
}

void DatalogSampleColumns::Reverse() {
  std::reverse(chunks_.begin(), chunks_.end());
  for (Chunk& chunk : chunks_) {
    std::reverse(chunk.times.begin(), chunk.times.end());
    std::reverse(chunk.flags.begin(), chunk.flags.end());
    // Whole samples change places; each keeps its channels in order.
    std::reverse(chunk.values.begin(), chunk.values.end());
    for (std::size_t at = 0; channels_ > 1 && at < chunk.values.size(); at += channels_) {
      std::reverse(chunk.values.begin() + static_cast<std::ptrdiff_t>(at),
                   chunk.values.begin() + static_cast<std::ptrdiff_t>(at + channels_));
    }
  }
  if (!chunks_.empty()) {
    Chunk& first = chunks_.front();
    first.times.shrink_to_fit();
    first.flags.shrink_to_fit();
    first.values.shrink_to_fit();
  }
  for (auto& column : stel_) std::reverse(column.begin(), column.end());
  for (auto& column : twa_) std::reverse(column.begin(), column.end());
}

DatalogSampleColumns DatalogSampleColumns::ReversedCopy() const {
  DatalogSampleColumns copy(*this);
  copy.Reverse();
  return copy;
}

void DatalogSampleColumns::Truncate(std::size_t samples) {
  if (samples >= size_) return;
  if (samples == 0) {
    chunks_.clear();
  } else {
    const Position last = Locate(samples - 1);
    chunks_.resize(last.chunk + 1);
    Chunk& chunk = chunks_.back();
    chunk.times.resize(last.offset + 1);
    chunk.flags.resize(last.offset + 1);
    chunk.values.resize((last.offset + 1) * channels_);
  }
  size_ = samples;
  for (auto& column : stel_) column.resize(samples);
  for (auto& column : twa_) column.resize(samples);
}

void DatalogSampleColumns::AllocateExposure() {
  if (HasExposure()) return;
  stel_.assign(channels_, std::vector<std::uint32_t>(size_, 0));
  twa_.assign(channels_, std::vector<std::uint32_t>(size_, 0));
}

bool DatalogSampleColumns::operator==(const DatalogSampleColumns& other) const {
  if (channels_ != other.channels_ || size_ != other.size_ || stel_ != other.stel_ || twa_ != other.twa_) return false;
  for (std::size_t k = 0; k < size_; ++k) {
    if (Time(k) != other.Time(k) || Flag(k) != other.Flag(k)) return false;
    for (std::size_t c = 0; c < channels_; ++c) {
      if (Value(k, c) != other.Value(k, c)) return false;
    }
  }
  return true;
}

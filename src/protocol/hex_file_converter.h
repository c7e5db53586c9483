#pragma once

#include <cstddef>
#include <cstdint>

// Turns Intel HEX text into one flat byte array in two passes: MeasureImage finds the span of
// the data records, ToBinary writes every data byte at its offset from the start. The docking
// boxes take firmware as such a flat ".BIN" file.
class HexFileConverter {
 public:
  // A flat image spans at most this many bytes, so that an extended-address record far from the
  // rest cannot make the caller allocate gigabytes.
  static constexpr std::uint32_t kMaxImageSize = 16U << 20;

  // First pass: start, end and size from the data records up to the end-of-file record (type 04
  // records give the upper 16 address bits). False, with size 0, for a damaged record, a record
  // that fails its checksum, a missing end record, no data at all or a span beyond kMaxImageSize.
  [[nodiscard]] bool MeasureImage(const char* text, std::size_t length);

  // Second pass over the measured text: fills output[0, Size()) with 0xFF, then writes each data
  // byte at its address − StartAddress(), in whatever order the records come. False when the
  // output is smaller than Size() or a record falls outside the measured span; nothing is ever
  // written beyond Size() bytes.
  [[nodiscard]] bool ToBinary(const char* text, std::size_t length, std::uint8_t* output,
                              std::size_t capacity) const;

  std::uint32_t StartAddress() const { return start_; }
  std::uint32_t EndAddress() const { return end_; }  // one past the last data byte
  std::uint32_t Size() const { return size_; }

 private:
  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  std::uint32_t size_ = 0;
};

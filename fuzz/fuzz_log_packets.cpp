// The multi-packet join of the formaldehyde and photo-ionisation datalog records, with the
// instrument played by the input: each answer is a result code, the packet total and a packet.
// The join must end within its attempts and never hold more than a record's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/product/detector_log_reader.h"

namespace {

class Instrument {
 public:
  Instrument(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // One "get log data" answer: result, packet total, length (two bytes), packet bytes.
  std::uint8_t Answer(DetectorLogReader& reader) {
    ++answers_;
    if (at_ + 4 > size_) return 8;  // silence: a time-out
    const std::uint8_t result = data_[at_] % 4 == 0 ? 0 : data_[at_];
    const std::uint8_t total = data_[at_ + 1];
    const std::size_t length =
        std::min<std::size_t>((data_[at_ + 2] << 8 | data_[at_ + 3]) % 1100, size_ - at_ - 4);
    const std::uint8_t* bytes = data_ + at_ + 4;
    at_ += 4 + length;
    if (result != 0) return result;
    if (length == 0) {
      reader.StoreEmptyPacket();
    } else if (!reader.StorePacket(total, bytes, length)) {
      return 14;
    }
    return 0;
  }
  int answers() const { return answers_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  int answers_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  DetectorLogReader reader;
  reader.ExpectDataBlocks(data[0]);
  Instrument instrument(data + 1, size - 1);
  const std::uint32_t records = data[0] % 8;
  for (std::uint32_t index = 0; index < records; ++index) {
    const auto packets =
        reader.ReadRecordPackets(index, [&] { return instrument.Answer(reader); }, "fuzz");
    if (!packets) break;
  }
  // Each packet is asked for a bounded number of times, and there are at most 256 packets.
  if (instrument.answers() > static_cast<int>(records) * 256 * DetectorLogReader::kPacketAttempts) std::abort();
  for (std::uint32_t index = 0; index < records; ++index) {
    if (reader.GetDataBlockLength(index) > DetectorLogReader::kRecordSize) std::abort();
  }
  if (reader.GetHeldDataBlockCount() > records) std::abort();
  return 0;
}

/*
 * Tells the kinds of instrument disk apart by the 32-bit id at the start of the identity file.
 * ReadInstrumentId does the one read; the other methods compare its result with the ids above
 * them, so a call to each of them opens the file anew and a failed read answers false.
 */
#include "communication/udisk_dat_file.h"

#include "communication/udisk_file_reader.h"

namespace {

constexpr std::uint32_t kGX800T1Id = 0x30001;
constexpr std::uint32_t kProductIdLow = 0x30002;
constexpr std::uint32_t kProductIdHigh = 0x30003;
constexpr std::uint32_t kGX811Id = 0x30004;
constexpr std::uint32_t kGX810Id = 0x30005;

}  // namespace

std::optional<std::uint32_t> UDiskDatFile::ReadInstrumentId(const std::filesystem::path& drive,
                                                            std::string* error) const {
  std::uint8_t bytes[4] = {};
  if (ReadDiskFileBytes(drive / kFileName, 0, bytes, sizeof bytes, error) != DiskFileRead::kOk) {
    return std::nullopt;
  }
  // Put together byte by byte so that the result does not depend on the host's byte order: 01 00
  // 03 00 gives 0x30001.
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool UDiskDatFile::ReadProductId(const std::filesystem::path& drive, std::string* error) const {
  const auto id = ReadInstrumentId(drive, error);
  return id && (*id == kProductIdLow || *id == kProductIdHigh);
}

bool UDiskDatFile::IsGX811Disk(const std::filesystem::path& drive, std::string* error) const {
  // An empty optional never equals a value, so a failed read needs no test of its own.
  return ReadInstrumentId(drive, error) == kGX811Id;
}

bool UDiskDatFile::IsGX810Disk(const std::filesystem::path& drive, std::string* error) const {
  return ReadInstrumentId(drive, error) == kGX810Id;
}

bool UDiskDatFile::IsGX800T1Disk(const std::filesystem::path& drive, std::string* error) const {
  return ReadInstrumentId(drive, error) == kGX800T1Id;
}

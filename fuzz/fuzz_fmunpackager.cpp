// The package reader over deciphered bytes: as they stand (a zlib stream), and the input taken
// as a manifest text given a valid digest and deflated, so that the package reading is
// reached. Any result, never a crash; a read record never breaks its field limits.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/fmunpackager.h"
#include "utils/tool/sha256.h"

namespace {

void Check(const FmUnpackager& reader) {
  using R = FirmwarePackageRecord;
  for (const auto& r : reader.Packages()) {
    if (r.mcuId.size() > R::kMcuIdMax || r.address.size() > R::kAddressMax ||
        r.productModel.size() > R::kProductModelMax ||
        r.supportedIds.size() > R::kSupportedIdsMax) {
      std::abort();
    }
  }
  (void)reader.HasSensorFirmware();
}

void Read(const std::vector<std::uint8_t>& deciphered) {
  FmUnpackager reader;
  (void)reader.LoadPackageBytes(deciphered, "fuzz");
  Check(reader);
  FirmwarePackageSummary summary;
  (void)reader.FindPackageInBytes(deciphered, "fuzz", 0x00120001, summary);
  if (summary.productModel.size() > FirmwarePackageRecord::kProductModelMax) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Read(std::vector<std::uint8_t>(data, data + size));

  std::string manifest(reinterpret_cast<const char*>(data), size);
  char digest[kSha256HexSize];
  Sha256Hex(manifest.data(), manifest.size(), digest);
  manifest += "\n<Sha256>" + std::string(digest) + "</Sha256>\n";
  uLongf deflatedSize = compressBound(static_cast<uLong>(manifest.size()));
  std::vector<std::uint8_t> deflated(deflatedSize);
  if (compress2(deflated.data(), &deflatedSize, reinterpret_cast<const Bytef*>(manifest.data()),
                static_cast<uLong>(manifest.size()), Z_BEST_SPEED) != Z_OK) {
    return 0;
  }
  deflated.resize(deflatedSize);
  Read(deflated);
  return 0;
}

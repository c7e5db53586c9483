// Intel HEX parsing of a 4 MB image (sparse and flat readers) and inflate throughput.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/hex_file_converter.h"
#include "protocol/hex_image.h"
#include "utils/tool/common_zlib.h"

namespace {

// Measures three decoders on 4 MB of generated data. RandomBytes supplies reproducible bytes,
// which HexText turns into record text for the two parsing benchmarks and which zlib packs for the
// inflate one. Inputs are built before each timed loop, while readers and streams are constructed
// anew inside it, so their setup and teardown count.
constexpr std::size_t kImageSize = 4 << 20;

std::vector<std::uint8_t> RandomBytes(std::size_t size, unsigned alphabet) {
  // The fixed seed gives every run the same bytes, so timings stay comparable; alphabet must not
  // be zero, being the divisor below.
  std::mt19937 rng(1);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng() % alphabet);
  return bytes;
}

// The image as objcopy writes it: 16-byte data records, a type-04 record per 64 KB, CR LF.
std::string HexText(const std::vector<std::uint8_t>& image) {
  std::string text;
  // A full data record takes 45 characters for 16 bytes, so three per byte also covers the address
  // records.
  text.reserve(image.size() * 3);
  char line[64];
  auto record = [&](std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                    std::size_t n) {
    unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF) + type;
    int at = std::snprintf(line, sizeof line, ":%02X%04X%02X", static_cast<unsigned>(n),
                           address, type);
    for (std::size_t i = 0; i < n; ++i) {
      at += std::snprintf(line + at, sizeof line - at, "%02X", data[i]);
      sum += data[i];
    }
    // The checksum brings the record's byte sum to zero modulo 256: the first address record sums
    // to 02 + 04 = 06 and ends in FA. The outer mask turns 0x100 into 00.
    std::snprintf(line + at, sizeof line - at, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  };
  for (std::size_t offset = 0; offset < image.size(); offset += 16) {
    if (offset % 0x10000 == 0) {
      const std::uint8_t upper[2] = {static_cast<std::uint8_t>(offset >> 24),
                                     static_cast<std::uint8_t>(offset >> 16)};
      record(0x04, 0, upper, 2);
    }
    // The cast keeps the low 16 address bits, the upper ones coming from the last type-04 record.
    // Sixteen bytes are always read, so the image size must be a multiple of 16.
    record(0x00, static_cast<std::uint16_t>(offset), image.data() + offset, 16);
  }
  return text + ":00000001FF\r\n";
}

void BM_HexImageParse4MB(benchmark::State& state) {
  const std::string text = HexText(RandomBytes(kImageSize, 256));
  for (auto _ : state) {
    HexImage image;
    benchmark::DoNotOptimize(image.ParseText(text.data(), text.size()));
    image.MergeSegments();
  }
  // Throughput counts binary image bytes, not the longer text that is parsed.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BM_HexImageParse4MB)->Unit(benchmark::kMillisecond);

void BM_HexFileConverter4MB(benchmark::State& state) {
  const std::string text = HexText(RandomBytes(kImageSize, 256));
  std::vector<std::uint8_t> flat(kImageSize);
  for (auto _ : state) {
    HexFileConverter converter;
    benchmark::DoNotOptimize(converter.MeasureImage(text.data(), text.size()));
    benchmark::DoNotOptimize(converter.ToBinary(text.data(), text.size(), flat.data(), flat.size()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BM_HexFileConverter4MB)->Unit(benchmark::kMillisecond);

// Inflated bytes per second; the argument is the alphabet size (4: text-like, 256: random).
void BM_InflateStream(benchmark::State& state) {
  const auto plain = RandomBytes(kImageSize, static_cast<unsigned>(state.range(0)));
  uLongf packedSize = compressBound(plain.size());
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, plain.data(), plain.size(), 6);
  // compress2 has replaced the worst-case bound in packedSize with the actual length; this drops
  // the unused tail.
  packed.resize(packedSize);
  for (auto _ : state) {
    std::istringstream source(packed);
    std::ostringstream sink;
    benchmark::DoNotOptimize(InflateStream(source, sink));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BM_InflateStream)->Arg(4)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace

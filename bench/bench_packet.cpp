// Throughput of the CRC-16 and of packet checks on the largest packet (4102 bytes).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "protocol/crc.h"
#include "protocol/packer.h"
#include "protocol/parser.h"

namespace {

// Seeds the generator with a constant, so each run measures the same bytes; the cast keeps the low
// 8 bits of each 32-bit draw.
std::vector<std::uint8_t> RandomPayload(std::size_t size) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> payload(size);
  for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
  return payload;
}

void BM_Crc16(benchmark::State& state) {
  const auto payload = RandomPayload(4096);
  for (auto _ : state) {
    benchmark::DoNotOptimize(Crc16Ccitt(payload.data(), 4096));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 4096);
}
BENCHMARK(BM_Crc16);

void BM_ParseLargestPacket(benchmark::State& state) {
  const auto payload = RandomPayload(4096);
  Packer packer;
  if (packer.Pack(payload.data(), 4096) != Packer::kOk) {
    state.SkipWithError("pack failed");
    return;
  }
  // Packed and copied once, before timing starts: 4096 payload bytes and 6 of framing make 4102,
  // and each pass parses this same copy.
  std::vector<std::uint8_t> packet(packer.GetPacket(), packer.GetPacket() + packer.GetPacketLength());
  Parser parser;
  for (auto _ : state) {
    benchmark::DoNotOptimize(parser.Parse(packet.data(), static_cast<std::uint32_t>(packet.size())));
  }
  // Counts the whole packet, 4102 bytes a pass, whereas the CRC benchmark counts the 4096 bytes it
  // sums.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(packet.size()));
}
BENCHMARK(BM_ParseLargestPacket);

}  // namespace

// fuzz_seed_writer: writes the seeds that must pass a CRC into the seed corpus folder given, with
// the program's own writers, so that the targets reach what lies behind the check. Run it again
// when a file format changes:
//
//   build-fuzz/fuzz/fuzz_seed_writer fuzz/corpus
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "communication/udisk_info.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Five block files are written to a scratch folder, read back whole into memory and then saved as
// seeds in one folder per fuzz target. An empty Bytes stands for failure all the way: a writer
// that fails gives one, and so does reading a file that cannot be opened. main tests for it before
// it saves anything.
Bytes ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing folder is accepted and an old seed is truncated, so a second run replaces the seeds
// in place.
bool Save(const fs::path& corpus, const char* target, const char* name, std::span<const std::uint8_t> bytes) {
  fs::create_directories(corpus / target);
  std::ofstream out(corpus / target / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The path is asked for with the same disk and config that were written, and the file is read back
// at once, so a later call that writes to the same path cannot change the bytes taken.
template <class Config>
Bytes ConfigFile(const UDiskInfo& disk, Config& config, std::uint32_t productId) {
  if (!doxa_block_file::WriteConfigFile(disk, config, productId).ok()) return {};
  return ReadBytes(doxa_block_file::ConfigPath(disk, config));
}

// A firmware file of two small images that compress well.
Bytes FirmwareFile(const UDiskInfo& disk) {
  // The first image repeats 0 to 6 over 3000 bytes, so index 7 holds 0 again and the last, 2999,
  // holds 3. The second is 100 equal bytes.
  Bytes first(3000);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i % 7);
  const Bytes second(100, 0x5A);
  const doxa_block_file::FirmwareImage images[] = {
      {first, static_cast<std::uint32_t>(first.size())},
      {second, static_cast<std::uint32_t>(second.size())},
  };
  CCfgDoxa unit;
  if (!doxa_block_file::WriteFirmwareFile(disk, unit, images).ok()) return {};
  return ReadBytes(doxa_block_file::FirmwarePath(disk, unit));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: fuzz_seed_writer <corpus folder>\n", stderr);
    return 2;
  }
  const fs::path corpus = argv[1];
  // The process id keeps runs at the same time out of each other's folder.
  const fs::path scratch = fs::temp_directory_path() / ("dorod-seeds-" + std::to_string(::getpid()));
  UDiskInfo disk;
  // The writers take this folder for the drive, so no real disk is needed.
  disk.drive = scratch.string();

  CCfgDoxa unit;
  unit.SetDefaults();
  // Taken before SetSensorNumber cuts the same object down to one sensor for the next file; the
  // dock below follows the same order.
  const Bytes unitFull = ConfigFile(disk, unit, 0x00120001);
  (void)unit.SetSensorNumber(1);
  const Bytes unitOne = ConfigFile(disk, unit, 0x00120001);
  CCfgDoxaDock dock;
  dock.SetDefaults();
  const Bytes dockFull = ConfigFile(disk, dock, CCfgDoxaDock::kConfigProductId);
  (void)dock.SetChannelNumber(1);
  (void)dock.SetGasNumber(0, 1);
  const Bytes dockOne = ConfigFile(disk, dock, CCfgDoxaDock::kConfigProductId);
  const Bytes firmware = FirmwareFile(disk);
  // The files are in memory by now, and removing the folder before the checks leaves nothing
  // behind on the error returns either.
  fs::remove_all(scratch);
  for (const Bytes* file : {&unitFull, &unitOne, &dockFull, &dockOne, &firmware}) {
    // A file with nothing after its header counts as failed, like an empty one. All five are
    // checked before the first Save, so a failed writer leaves the corpus untouched.
    if (file->size() <= doxa_block_file::kHeaderSize) {
      std::fputs("fuzz_seed_writer: a writer failed\n", stderr);
      return 1;
    }
  }
  // fuzz_doxa_config puts each reader's own product id in front: its inputs start after it.
  const auto withoutId = [](const Bytes& file) { return std::span(file).subspan(4); };
  // The chain stops at the first Save that fails, and seeds saved before it stay. The first four
  // lose their leading 4 bytes; the other targets get whole files.
  const bool saved = Save(corpus, "fuzz_doxa_config", "unit-8-sensors", withoutId(unitFull)) &&
                     Save(corpus, "fuzz_doxa_config", "unit-1-sensor", withoutId(unitOne)) &&
                     Save(corpus, "fuzz_doxa_config", "dock-2-channels", withoutId(dockFull)) &&
                     Save(corpus, "fuzz_doxa_config", "dock-1-gas", withoutId(dockOne)) &&
                     Save(corpus, "fuzz_doxa_block_file", "unit-config", unitFull) &&
                     Save(corpus, "fuzz_doxa_block_file", "dock-config", dockFull) &&
                     Save(corpus, "fuzz_doxa_block_file", "firmware-2-parts", firmware) &&
                     Save(corpus, "fuzz_udisk_files", "unit-config", unitFull) &&
                     Save(corpus, "fuzz_udisk_files", "dock-config", dockFull) &&
                     Save(corpus, "fuzz_udisk_files", "firmware-2-parts", firmware);
  if (!saved) {
    std::fputs("fuzz_seed_writer: cannot write the seeds\n", stderr);
    return 1;
  }
  return 0;
}

// CRC-16/CCITT-FALSE and CRC-8/SMBUS: published check values and agreement with crcmod.
#include "protocol/crc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Listing the characters one by one leaves no terminating zero, so the array holds exactly the
// nine bytes the check values are defined over.
const std::uint8_t kCheckInput[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, PublishedCheckValues) {
  EXPECT_EQ(Crc16Ccitt(kCheckInput, 9), 0x29B1);
  EXPECT_EQ(Crc8(kCheckInput, 9), 0xF4);
  EXPECT_EQ(Crc16Ccitt(kCheckInput, 0), 0xFFFF);  // the initial value
  EXPECT_EQ(Crc8(kCheckInput, 0), 0x00);
}

// The value returned for the first four bytes is passed back as the start value for the other
// five. This holds only while Crc16Ccitt applies no final step that the update leaves out.
TEST(Crc, UpdateInPiecesEqualsWhole) {
  const std::uint16_t first = Crc16CcittUpdate(0xFFFF, kCheckInput, 4);
  EXPECT_EQ(Crc16CcittUpdate(first, kCheckInput + 4, 5), 0x29B1);
}

TEST(Crc, AgreesWithCrcmodOnRandomInputs) {
  TempDir dir;
  const auto inputFile = dir.path() / "inputs.hex";
  // The fixed seed makes each run use the same inputs, so a failure can be repeated.
  std::mt19937 rng(20261214);
  std::vector<std::vector<std::uint8_t>> inputs;
  {
    std::ofstream out(inputFile);
    for (int i = 0; i < 3000; ++i) {
      // Lengths run from 0 to 299. An empty input still writes a blank line, and the script must
      // answer it with a pair, or later results would be compared with the wrong input.
      std::vector<std::uint8_t> data(rng() % 300);
      for (auto& b : data) b = static_cast<std::uint8_t>(rng());
      static constexpr char kDigits[] = "0123456789abcdef";
      for (auto b : data) out << kDigits[b >> 4] << kDigits[b & 15];
      out << '\n';
      inputs.push_back(std::move(data));
    }
  }
  int exitCode = 0;
  const std::string output = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts/crc_reference.py").string() + " " +
          inputFile.string(),
      &exitCode);
  ASSERT_EQ(exitCode, 0) << "crcmod reference failed";
  std::istringstream lines(output);
  for (const auto& data : inputs) {
    unsigned crc16 = 0, crc8 = 0;
    ASSERT_TRUE(lines >> std::hex >> crc16 >> crc8);
    const auto n = static_cast<std::uint16_t>(data.size());
    ASSERT_EQ(Crc16Ccitt(data.data(), n), crc16) << "length " << data.size();
    ASSERT_EQ(Crc8(data.data(), n), crc8) << "length " << data.size();
  }
}

}  // namespace

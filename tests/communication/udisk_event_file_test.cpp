// Event files read from a USB disk: a file too short for its header is refused, a cut one keeps
// the whole records before its cut, and the fake-disk builder's files decode record by record
// through their CRC-8.
#include <gtest/gtest.h>

#include <string>

#include "communication/udisk_event_file.h"
#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "datalog/event_file_image.h"
#include "support/fake_report_disk.h"
#include "support/glog_capture.h"

namespace {

constexpr std::uint32_t kSingleGas = 0x00010001;

std::vector<std::uint8_t> Alarm(std::uint8_t kind, int day) {
  return AlarmEvent(kind, 0x71, {2024, 3, day, 8, 0, 0}, 60, 52000, 1234567890);
}

TEST(DiskEventFile, CutFilesKeepTheirWholeRecords) {
  // The sizes around the header, and counts that run past the records the file holds. Each file
  // is read into a buffer of exactly its size, so a read past it stops the test under ASan.
  const std::string twoRecords = EventFileBytes(kSingleGas, "ABCD12345678", {Alarm(1, 1), Alarm(9, 2)});
  const std::string oneRecord = EventFileBytes(kSingleGas, "ABCD12345678", {Alarm(1, 1)});
  struct Case {
    const char* what;
    std::string bytes;
    bool taken;
    bool cut;
    std::string image;  // what is handed on when taken
    const char* logged;
  };
  const Case cases[] = {
      {"empty", "", false, false, "", "of 0 bytes is shorter than its 18-byte header"},
      {"4 bytes", twoRecords.substr(0, 4), false, false, "", "of 4 bytes is shorter"},
      {"17 bytes", twoRecords.substr(0, 17), false, false, "", "of 17 bytes is shorter"},
      {"a count past its end", EventFileBytes(kSingleGas, "ABCD12345678", {Alarm(1, 1)}, 2), true, true, oneRecord,
       "counts 2 records in 82 bytes but holds 50"},
      {"the last record cut short", twoRecords.substr(0, twoRecords.size() - 1), true, true, oneRecord,
       "its 1 whole records are read"},
      {"a count of 65535 in a header alone", EventFileBytes(kSingleGas, "ABCD12345678", {}, 0xFFFF), true, true,
       EventFileBytes(kSingleGas, "ABCD12345678", {}), "counts 65535 records"},
      {"whole", twoRecords, true, false, twoRecords, nullptr},
      {"whole with bytes after its records", twoRecords + "\x01\x02", true, false, twoRecords + "\x01\x02", nullptr},
      {"a header without records", EventFileBytes(kSingleGas, "ABCD12345678", {}), true, false,
       EventFileBytes(kSingleGas, "ABCD12345678", {}), nullptr},
  };
  FakeReportDisk disk(std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlogCapture log;
    const auto path = disk.StationEvent("ABCD", "12345678", "202403.EVT", c.bytes);
    const auto read = ReadDiskEventFile(path);
    ASSERT_EQ(read.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(read->cut, c.cut);
      EXPECT_EQ(std::string(read->image.begin(), read->image.end()), c.image);
    }
    if (c.logged != nullptr) {
      EXPECT_EQ(log.Count(c.logged), 1u);
      EXPECT_GE(log.Count(path.string()), 1u) << "the log names the file";
    }
  }
  GlogCapture log;
  EXPECT_FALSE(ReadDiskEventFile(disk.Root() / "LOGS" / "MISSING.EVT").has_value());
  EXPECT_FALSE(ReadDiskEventFile(disk.Root() / "LOGS").has_value()) << "a folder is no file";
}

TEST(DiskEventFile, BuilderFilesDecodeThroughTheirCrc) {
  FakeReportDisk disk(std::nullopt);
  const auto path = disk.File("LOGS/0001.BIN", EventFileBytes(0x00120001, "SN12", {Alarm(1, 5), Alarm(10, 6)}));
  const auto read = ReadDiskEventFile(path);
  ASSERT_TRUE(read.has_value());
  const auto file = ReadEventFileImage(read->image);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->instrumentId, 0x00120001u);
  EXPECT_EQ(file->serial, "SN12");
  ASSERT_EQ(file->Count(), 2u);
  DefaultDatalogTables tables;
  DatalogParser parser(tables);
  parser.SetGasLibrary(&tables.DefaultGasLibrary());
  for (std::size_t i = 0; i < file->Count(); ++i) {
    EXPECT_EQ(parser.ParseRecord(file->Record(i).data(), 32, 255), DatalogParser::kEventDecoded) << i;
  }
  EXPECT_EQ(parser.GetKind(), 10);
  std::vector<std::uint8_t> damaged(file->Record(0).begin(), file->Record(0).end());
  damaged[5] ^= 1;
  EXPECT_EQ(parser.ParseRecord(damaged.data(), 32, 255), DatalogParser::kBadCrc);
}

}  // namespace

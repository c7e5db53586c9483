// Removable disks from a fake /proc and /sys tree, and the two instrument files on a disk (a
// temporary folder stands for the mounted disk).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "communication/udisk_dat_file.h"
#include "communication/udisk_enum.h"
#include "communication/udisk_log_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// An ofstream creates a file but no folders, so the parents are made first. The stream is a
// temporary and closes at the end of its statement, so the text is on disk before the code under
// test reads it.
void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Unlike WriteText this needs the folder to exist already. A file of that name is cut to nothing
// first, so a short case in a loop keeps no bytes of a longer one before it.
void WriteBytes(const fs::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A SCSI disk under a USB device, linked from /sys/block the way the kernel lays it out.
void AddDisk(const fs::path& sys, const std::string& disk, bool removable, const std::string& vendor,
             const char* usbSerial, const std::vector<std::string>& partitions) {
  const fs::path usb = sys / "devices/pci0000:00/usb1" / ("1-" + disk);
  const fs::path scsi = usb / "1-1:1.0/host6/target6:0:0/6:0:0:0";
  const fs::path block = scsi / "block" / disk;
  // Each disk gets this, the fixed one too, so sda differs from the sticks by its removable flag
  // and not by its place under a USB device.
  WriteText(usb / "idVendor", "0483\n");
  // A null serial leaves the file out altogether, which is not the same as an empty file.
  if (usbSerial != nullptr) WriteText(usb / "serial", std::string(usbSerial) + "\n");
  WriteText(scsi / "vendor", vendor + "\n");
  WriteText(block / "removable", removable ? "1\n" : "0\n");
  // A relative link resolves from the folder that holds it: two levels up from block/sdb is the
  // SCSI folder, so device/vendor reaches the vendor file written above.
  fs::create_directory_symlink("../..", block / "device");
  for (const std::string& p : partitions) fs::create_directories(block / p);
  fs::create_directories(sys / "block");
  // The target is stored as given, so sys has to be an absolute path or the link would dangle.
  fs::create_directory_symlink(block, sys / "block" / disk);
}

// The result is 1 although three disks are appended: it tells that something was found, not how
// many.
TEST(EnumRemovableDisks, FindsMountedRemovableDisksWithVendorAndSerial) {
  TempDir dir;
  const fs::path sys = dir.path() / "sys";
  AddDisk(sys, "sda", false, "ATA", nullptr, {"sda1", "sda2"});
  // The vendor is padded with blanks, and the check below expects them trimmed.
  AddDisk(sys, "sdb", true, "KIVREL  ", "KV0001", {"sdb1"});
  // No partitions: this disk is mounted whole, as /dev/sdc. Its vendor has 19 characters, of which
  // 15 are expected back.
  AddDisk(sys, "sdc", true, "AVENDORNAMEOFTWENTY", nullptr, {});
  AddDisk(sys, "sdd", true, "Generic", std::string(40, '7').c_str(), {"sdd1"});
  // In the mount table \040 is an octal escape for a blank and takes exactly three digits, so
  // BOX\0401 is "BOX 1". The doubled sdd1 line must give one entry, sde1 has no folder under sys
  // and gives none, and CARD is expected before STICK although it is listed after it.
  WriteText(dir.path() / "proc/self/mounts",
            "/dev/sda2 / ext4 rw,relatime 0 0\n"
            "proc /proc proc rw 0 0\n"
            "/dev/sdb1 /media/u/BOX\\0401 vfat rw 0 0\n"
            "/dev/sdc /media/u/STICK vfat rw 0 0\n"
            "/dev/sdd1 /media/u/CARD exfat rw 0 0\n"
            "/dev/sdd1 /media/u/CARD exfat rw 0 0\n"
            "/dev/sde1 /media/u/GONE vfat rw 0 0\n");

  // An entry from before the call shows that the list is appended to, not replaced.
  std::vector<UDiskInfo> disks = {{"/earlier", "X", "Y"}};
  EXPECT_EQ(EnumRemovableDisks(disks, {dir.path() / "proc", sys}), 1);
  ASSERT_EQ(disks.size(), 4u);
  EXPECT_EQ(disks[0].drive, "/earlier");
  EXPECT_EQ(disks[1].drive, "/media/u/BOX 1");
  EXPECT_EQ(disks[1].vendorId, "KIVREL");
  EXPECT_EQ(disks[1].serialNumber, "KV0001");
  EXPECT_EQ(disks[2].drive, "/media/u/CARD");
  EXPECT_EQ(disks[2].serialNumber, std::string(31, '7'));
  EXPECT_EQ(disks[3].drive, "/media/u/STICK");
  EXPECT_EQ(disks[3].vendorId, "AVENDORNAMEOFTW");  // 15 characters
  EXPECT_EQ(disks[3].serialNumber, "");             // a stick without a serial number
}

TEST(EnumRemovableDisks, NothingRemovableAppendsNothing) {
  TempDir dir;
  AddDisk(dir.path() / "sys", "sda", false, "ATA", nullptr, {"sda1"});
  WriteText(dir.path() / "proc/self/mounts", "/dev/sda1 / ext4 rw 0 0\n");
  std::vector<UDiskInfo> disks;
  EXPECT_EQ(EnumRemovableDisks(disks, {dir.path() / "proc", dir.path() / "sys"}), 0);
  // A missing mount table gives the same 0 as a table without removable disks.
  EXPECT_EQ(EnumRemovableDisks(disks, {dir.path() / "noproc", dir.path() / "sys"}), 0);
  EXPECT_TRUE(disks.empty());
}

// The id is the first four bytes, little-endian: 03 00 03 00 is 0x00030003. ReadProductId accepts
// two ids, the other three checks one each.
TEST(UDiskDatFile, RecognisesTheBoxesByInstrumentId) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool productId, gx811, gx810, gx800t1;
  };
  const Case cases[] = {
      {"id 0x30003", {0x03, 0x00, 0x03, 0x00}, true, false, false, false},
      {"id 0x30002 with more bytes", {0x02, 0x00, 0x03, 0x00, 0xFF, 0xFF}, true, false, false, false},
      {"id 0x30001", {0x01, 0x00, 0x03, 0x00}, false, false, false, true},
      {"id 0x30004", {0x04, 0x00, 0x03, 0x00}, false, true, false, false},
      {"id 0x30005", {0x05, 0x00, 0x03, 0x00}, false, false, true, false},
      {"id 0x00030003 read big-endian would match", {0x00, 0x03, 0x00, 0x03}, false, false, false, false},
  };
  TempDir disk;
  // One object serves all the cases, so an answer remembered from the file before would show up as
  // a wrong result.
  UDiskDatFile dat;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(disk.path() / "KIVREL.DAT", c.bytes);
    std::string error;
    EXPECT_EQ(dat.ReadProductId(disk.path(), &error), c.productId);
    EXPECT_EQ(dat.IsGX811Disk(disk.path(), &error), c.gx811);
    EXPECT_EQ(dat.IsGX810Disk(disk.path(), &error), c.gx810);
    EXPECT_EQ(dat.IsGX800T1Disk(disk.path(), &error), c.gx800t1);
    // A readable file with a foreign id is a plain no, without an error text.
    EXPECT_EQ(error, "");
  }
}

TEST(UDiskDatFile, MissingShortOrUnreadableFilesAreNotBoxes) {
  TempDir disk;
  UDiskDatFile dat;
  std::string error;
  EXPECT_FALSE(dat.ReadProductId(disk.path(), &error));
  EXPECT_EQ(error, "");  // missing is not an error

  WriteBytes(disk.path() / "KIVREL.DAT", {0x03, 0x00, 0x03});
  EXPECT_FALSE(dat.ReadProductId(disk.path(), &error));
  EXPECT_NE(error.find("ends at 3 bytes"), std::string::npos);

  // A folder or a FIFO of that name is refused before it is opened for reading (a FIFO would
  // block the reader for ever).
  TempDir other;
  fs::create_directory(other.path() / "KIVREL.DAT");
  // The error still holds the text of the short file here; the exact comparison proves that it is
  // replaced, not added to.
  EXPECT_FALSE(dat.IsGX810Disk(other.path(), &error));
  EXPECT_EQ(error, "Open file '" + (other.path() / "KIVREL.DAT").string() + "' failed");
  TempDir fifo;
  ASSERT_EQ(::mkfifo((fifo.path() / "KIVREL.DAT").c_str(), 0600), 0);
  EXPECT_FALSE(dat.IsGX810Disk(fifo.path(), &error));
  EXPECT_EQ(error, "Open file '" + (fifo.path() / "KIVREL.DAT").string() + "' failed");
}

// One 32-byte record with each field filled. The serial number takes bytes 2 to 13 and the notes
// 27 to 31, both to the last byte and without a terminating zero, so the decoder has to add its
// own.
Bytes LogRecord(std::uint8_t code) {
  Bytes r(32, 0);
  r[0] = code;
  r[1] = 0x7F;
  const std::string serial = "SN1234567890";
  std::copy(serial.begin(), serial.end(), r.begin() + 2);
  // 0x07E8 is 2024; read the other way round it would be 59399.
  r[14] = 0x07;  // 2024, big-endian
  r[15] = 0xE8;
  r[16] = 5;
  r[17] = 17;
  r[18] = 13;
  r[19] = 45;
  r[20] = 30;
  r[21] = 2;
  r[22] = 3;
  // The bytes form 0x41480000, which is 12.5, in the opposite byte order to the year.
  r[23] = 0x00;  // 12.5f, little-endian
  r[24] = 0x00;
  r[25] = 0x48;
  r[26] = 0x41;
  const std::string notes = "ABCDE";
  std::copy(notes.begin(), notes.end(), r.begin() + 27);
  return r;
}

TEST(UDiskLogFile, FirstRecordMarksAnEventDiskByItsCode) {
  struct Case {
    std::uint8_t code;
    bool eventDisk;
  };
  // Both edges of the range 18 to 29 and their neighbours. 0x92 is 18 with the top bit set, so
  // masking that bit off would wrongly make it an event.
  const Case cases[] = {{17, false}, {18, true}, {29, true}, {30, false}, {0x92, false}};
  TempDir disk;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    WriteBytes(disk.path() / "GX483.LOG", LogRecord(c.code));
    UDiskLogFile log;
    EXPECT_EQ(log.ReadFirstRecord(disk.path()), c.eventDisk);
    // The drive is kept whether or not the first record marks an event disk.
    EXPECT_EQ(log.Drive(), disk.path());
  }
}

TEST(UDiskLogFile, RecordsDecodeFieldByField) {
  TempDir disk;
  Bytes file = LogRecord(18);
  const Bytes second = LogRecord(21);
  file.insert(file.end(), second.begin(), second.end());
  file.insert(file.end(), 36, 0xAB);  // a third whole record and 4 stray bytes: 100 bytes
  WriteBytes(disk.path() / "GX483.LOG", file);

  UDiskLogFile log;
  // This call comes first because it hands the log its drive; the later calls take no path.
  ASSERT_TRUE(log.ReadFirstRecord(disk.path()));
  EXPECT_EQ(log.GetRecordCount(), 3);

  UDiskLogRecord r;
  ASSERT_TRUE(log.ReadRecord(1, r));
  EXPECT_EQ(r.eventCode, 21);
  EXPECT_EQ(r.unused, 0x7F);
  EXPECT_STREQ(r.serialNumber, "SN1234567890");
  EXPECT_EQ(r.year, 2024);
  EXPECT_EQ(r.month, 5);
  EXPECT_EQ(r.day, 17);
  EXPECT_EQ(r.hour, 13);
  EXPECT_EQ(r.minute, 45);
  EXPECT_EQ(r.second, 30);
  EXPECT_EQ(r.channel, 2);
  EXPECT_EQ(r.alarmType, 3);
  EXPECT_FLOAT_EQ(r.reading, 12.5f);
  EXPECT_STREQ(r.notes, "ABCDE");

  // The stray bytes are not a record; reading there leaves the record as it was.
  std::string error;
  // Record 3 would start at byte 96, where only 4 of its 32 bytes exist.
  EXPECT_FALSE(log.ReadRecord(3, r, &error));
  EXPECT_FALSE(log.ReadRecord(-1, r, &error));
  EXPECT_EQ(r.eventCode, 21);
  EXPECT_FALSE(error.empty());

  // Several records in one read decode as one at a time does; a run past the whole records
  // gives none.
  std::vector<UDiskLogRecord> run;
  ASSERT_TRUE(log.ReadRecords(1, 2, run));
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0].eventCode, 21);
  EXPECT_EQ(run[0].second, 30);
  EXPECT_STREQ(run[0].notes, "ABCDE");
  // The cast compares the raw byte, whatever the signedness of the field.
  EXPECT_EQ(static_cast<std::uint8_t>(run[1].eventCode), 0xAB);
  // Record 2 exists but record 3 does not: the run fails as a whole and empties the vector that
  // held two records.
  EXPECT_FALSE(log.ReadRecords(2, 2, run));
  EXPECT_TRUE(run.empty());
  EXPECT_FALSE(log.ReadRecords(-1, 1, run));
}

TEST(UDiskLogFile, ShortOrMissingLogs) {
  TempDir disk;
  UDiskLogFile log;
  EXPECT_FALSE(log.ReadFirstRecord(disk.path()));
  EXPECT_EQ(log.GetRecordCount(), -1);

  // The first byte is an event code, so the refusal can only come from the length. A log too short
  // for one record counts 0, a missing one -1.
  WriteBytes(disk.path() / "GX483.LOG", Bytes(20, 18));
  std::string error;
  EXPECT_FALSE(log.ReadFirstRecord(disk.path(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(log.GetRecordCount(), 0);

  fs::remove(disk.path() / "GX483.LOG");
  UDiskLogRecord r;
  // A year other than zero makes the clearing visible. An index outside an existing log, by
  // contrast, leaves the record untouched.
  r.year = 2000;
  EXPECT_FALSE(log.ReadRecord(0, r));
  EXPECT_EQ(r.year, 0);  // a missing log gives a zeroed record
  EXPECT_EQ(log.GetRecordCount(), -1);
}

// The log's bound: the most records an instrument keeps, and a trailing part record beside them.
TEST(UDiskLogFile, BoundedByTheRecordsAnInstrumentKeeps) {
  TempDir disk;
  const fs::path file = disk.path() / "GX483.LOG";
  WriteBytes(file, LogRecord(18));
  UDiskLogFile log;
  ASSERT_TRUE(log.ReadFirstRecord(disk.path()));
  // 31 spare bytes are no whole record and stay within the bound; one more whole record does not.
  // The low 32 bits of 1 << 34 are zero, so a size cut to 32 bits would pass as an empty log.
  for (const auto& [bytes, within] : {std::pair{1048576ull * 32 + 31, true}, std::pair{1048577ull * 32, false},
                                      std::pair{1ull << 34, false}}) {
    SCOPED_TRACE(bytes);
    // Growing the file this way fills it with zeros and spares the test writing 32 MB or more
    // itself.
    fs::resize_file(file, bytes);
    std::string error;
    EXPECT_EQ(log.IsWithinBound(&error), within);
    EXPECT_EQ(error.empty(), within) << error;
  }
}

}  // namespace

// The docking-box files on a folder shaped like the box's disk: configuration files written and
// read back, firmware files of one and two images written and expanded, damaged and hostile
// files refused (the configuration then holds its defaults), and a firmware that does not
// compress failing without leaving a file.
#include "model/udisk/doxa_block_file.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "model/log_lines.h"
#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_test_support.h"
#include "support/temp_dir.h"

namespace {

using namespace doxa_test;
namespace dbf = doxa_block_file;
using dbf::Status;

// The stream buffer iterators take the bytes unformatted, so values that look like white space are
// kept. A file that cannot be opened gives an empty result.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Missing parent folders are created, and an existing file is truncated, so a test can replace a
// file the writer made.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// BuildConfig encodes the current rows into the image and returns its length, so the object cannot
// be const. Comparing two such images compares every encoded field at once.
Bytes UnitImage(CCfgDoxa& doxa) { return Image(doxa, doxa.BuildConfig()); }
Bytes DockImage(CCfgDoxaDock& dock) { return Image(dock, dock.BuildConfig()); }

class DoxaDisk : public testing::Test {
 protected:
  // Must stay declared before disk_, whose initializer reads its path; members are initialized in
  // the order of declaration.
  TempDir dir_;
  UDiskInfo disk_{dir_.path().string(), "KIVREL", "0001"};
};

TEST_F(DoxaDisk, configurationFiles_writtenAndReadBackEqual) {
  CCfgDoxa doxa;
  doxa.SetDefaults();
  ASSERT_FALSE(doxa.SetSensorNumber(5));
  ASSERT_FALSE(doxa.SetHighAlarm(4, 1234567));
  // The unit's product id is chosen by the caller within its family; for the dock below it is left
  // out.
  const auto unit = dbf::WriteConfigFile(disk_, doxa, 0x00120EFC);
  ASSERT_TRUE(unit.ok()) << unit.detail;
  const auto unitPath = dir_.path() / "CONFIG" / "DOXA" / "MCFG.BIN";
  ASSERT_TRUE(std::filesystem::exists(unitPath));
  const Bytes unitFile = ReadFile(unitPath);
  // The file header: the product id 0x00120EFC in four bytes, low byte first, one image, then that
  // image's block count in two bytes. The length of the first block follows at byte 7 and its data
  // at byte 9.
  EXPECT_EQ(Hex(Bytes(unitFile.begin(), unitFile.begin() + 7)), "FC 0E 12 00 01 01 00");

  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_FALSE(dock.SetLocation("Bay 7"));
  ASSERT_FALSE(dock.SetGasNumber(1, 5));
  ASSERT_FALSE(dock.SetExpirationDate(1, "2031-12-31"));
  ASSERT_TRUE(dbf::WriteConfigFile(disk_, dock).ok());
  ASSERT_TRUE(std::filesystem::exists(dir_.path() / "CONFIG" / "DOCK" / "DCFG.BIN"));

  CCfgDoxa unitBack;
  const auto readUnit = dbf::ReadConfigFile(disk_, unitBack);
  ASSERT_EQ(readUnit.status, Status::kOk) << readUnit.detail;
  EXPECT_EQ(readUnit.productId, 0x00120EFCu);
  EXPECT_EQ(unitBack.GetHighAlarm(4), 1234567);
  EXPECT_EQ(UnitImage(unitBack), UnitImage(doxa));

  CCfgDoxaDock dockBack;
  ASSERT_EQ(dbf::ReadConfigFile(disk_, dockBack).status, Status::kOk);
  EXPECT_EQ(dockBack.GetLocation(), "Bay 7");
  // The date is set as text and read back as a local time, so the expected value is built in local
  // time too.
  EXPECT_EQ(dockBack.GetExpirationDate(1), MakeLocalTime(2031, 12, 31));
  EXPECT_EQ(DockImage(dockBack), DockImage(dock));
}

TEST_F(DoxaDisk, missingFile_loadsTheDefaults) {
  CCfgDoxa doxa;
  // The caller gets both: a status saying that there was no file, and an object that is ready for
  // use with its defaults.
  EXPECT_EQ(dbf::ReadConfigFile(disk_, doxa).status, Status::kMissing);
  EXPECT_EQ(doxa.GetSensorNumber(), 8);
  CCfgDoxaDock dock;
  EXPECT_EQ(dbf::ReadConfigFile(disk_, dock).status, Status::kMissing);
  EXPECT_EQ(dock.GetLocation(), "Kivrel Shanghai");
}

TEST_F(DoxaDisk, damagedByte_givesCrcErrorAndTheDefaults) {
  CCfgDoxa written;
  written.SetDefaults();
  ASSERT_FALSE(written.SetBumpInterval(0, 5));
  ASSERT_TRUE(dbf::WriteConfigFile(disk_, written, kUnitProduct).ok());
  const auto path = dbf::ConfigPath(disk_, written);
  const Bytes file = ReadFile(path);
  // Damage one plain byte of the image: inflate the single block, flip, deflate again.
  Bytes image = Decompress(Bytes(file.begin() + 9, file.end()));
  // 191 bytes confirm that the single block holds the whole image and that its data does start at
  // byte 9.
  ASSERT_EQ(image.size(), 191u);
  image[50] ^= 0x10;
  // Deflating the changed image again keeps the block itself intact, so only the CRC inside the
  // image can reveal the damage.
  WriteFile(path, BlockFile(kUnitProduct, {image}));

  CCfgDoxa doxa;
  LogLines log;
  const auto result = dbf::ReadConfigFile(disk_, doxa);
  EXPECT_EQ(result.status, Status::kRefused);
  EXPECT_EQ(result.detail, "crc error");
  // The file held 5; the default 180 shows that nothing from the refused image was kept.
  EXPECT_EQ(doxa.GetBumpInterval(0), 180);
  EXPECT_TRUE(log.Contains("CRC"));
}

// Whatever byte of a written file is damaged, what loads is either refused or what was written.
TEST_F(DoxaDisk, anyDamagedFileByte_neverLoadsOtherRows) {
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_FALSE(dock.SetLocation("Original"));
  ASSERT_TRUE(dbf::WriteConfigFile(disk_, dock).ok());
  const Bytes file = ReadFile(dbf::ConfigPath(disk_, dock));
  const Bytes original = DockImage(dock);
  // Bytes 0 to 3 are left out because they hold the product id, where damage can lead to the
  // wrong-product status instead of a refusal.
  for (std::size_t at = 4; at < file.size(); ++at) {
    // The lowest and the highest bit: for a length or count byte these are a change by one and a
    // change by 128.
    for (std::uint8_t flip : {0x01, 0x80}) {
      SCOPED_TRACE(testing::Message() << at << " " << int{flip});
      Bytes damaged = file;
      damaged[at] ^= flip;
      CCfgDoxaDock back;
      const auto result = dbf::LoadConfigBytes(damaged, back);
      // Some damage is harmless, such as a changed count byte at offset 4, which the loader
      // ignores for configurations. Then the rows must equal the written ones exactly.
      if (result.ok()) {
        EXPECT_EQ(DockImage(back), original);
      } else {
        EXPECT_EQ(result.status, Status::kRefused);
        EXPECT_EQ(back.GetLocation(), "Kivrel Shanghai");
      }
    }
  }
}

TEST_F(DoxaDisk, productOfAnotherFamily_isNotLoadedOrWritten) {
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_TRUE(dbf::WriteConfigFile(disk_, dock).ok());
  // The dock's file where the unit's belongs.
  std::filesystem::create_directories(dir_.path() / "CONFIG" / "DOXA");
  std::filesystem::copy_file(dbf::ConfigPath(disk_, dock),
                             dir_.path() / "CONFIG" / "DOXA" / "MCFG.BIN");
  CCfgDoxa doxa;
  // A marker: unlike a damaged or missing file, one of another family must leave the object as it
  // is and not load the defaults.
  ASSERT_FALSE(doxa.SetSensorId(0, 0x55));
  const auto read = dbf::ReadConfigFile(disk_, doxa);
  EXPECT_EQ(read.status, Status::kWrongProduct);
  EXPECT_EQ(read.productId, kDockProduct);
  EXPECT_EQ(doxa.GetSensorId(0), 0x55);

  TempDir other;
  const UDiskInfo empty{other.path().string(), "", ""};
  // The family is checked before anything touches the disk, in both directions, so not even an
  // empty folder may appear.
  EXPECT_EQ(dbf::WriteConfigFile(empty, doxa, kDockProduct).status, Status::kWrongProduct);
  EXPECT_EQ(dbf::WriteConfigFile(empty, dock, kUnitProduct).status, Status::kWrongProduct);
  EXPECT_TRUE(std::filesystem::is_empty(other.path()));
}

TEST_F(DoxaDisk, firmwareFiles_writtenAndExpandedBackEqual) {
  struct Case {
    const char* name;
    // The length is what the part occupies in the file, and the block count follows from it: 4097
    // bytes make 3 blocks, although only 3997 bytes are given.
    std::vector<std::uint32_t> lengths;  // each image is 100 bytes short, padded with 0xFF
    std::vector<std::uint16_t> blocks;
  };
  const Case cases[] = {
      {"one image", {4097}, {3}},
      {"two images", {3000, 4096}, {2, 2}},
      {"small second image", {2048, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> bytes;
    std::vector<dbf::FirmwareImage> images;
    Bytes joined;
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      // The one-byte image cannot be made 100 bytes shorter, so it is given whole and gets no
      // padding.
      const std::size_t given = c.lengths[i] > 100 ? c.lengths[i] - 100 : c.lengths[i];
      bytes.push_back(Firmware(given, static_cast<std::uint32_t>(i)));
      joined.insert(joined.end(), bytes.back().begin(), bytes.back().end());
      // Extends the expected image by the padding: for 4097 that is 3997 given bytes and 100 of
      // 0xFF. A second part therefore starts at the full length of the first.
      joined.resize(joined.size() + c.lengths[i] - given, 0xFF);
    }
    // A loop of its own, run once bytes has stopped growing, so whatever an image keeps of its
    // elements stays valid.
    for (std::size_t i = 0; i < c.lengths.size(); ++i) images.push_back({bytes[i], c.lengths[i]});

    CCfgDoxa doxa;
    const auto written = dbf::WriteFirmwareFile(disk_, doxa, images);
    ASSERT_TRUE(written.ok()) << written.detail;
    // The name used when the caller passes none. The cases write to the same path, so each later
    // one also replaces the file before it.
    const auto path = dir_.path() / "FIRMWARE" / "DOXA" / "MKFW0100.BIN";
    const Bytes file = ReadFile(path);
    EXPECT_EQ(ReadU32Le(file.data()), 0x00120002u);
    EXPECT_EQ(file[4], c.lengths.size());
    // The first part's block count follows the part count directly; the second part's count comes
    // only after all blocks of the first.
    EXPECT_EQ(ReadU16Le(file.data() + 5), c.blocks[0]);

    CCfgDoxa expanded;
    const auto result = dbf::ExpandFile(path, expanded);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(result.productId, 0x00120002u);
    EXPECT_EQ(expanded.GetPartCount(), c.lengths.size());
    for (std::size_t i = 0; i < c.lengths.size(); ++i) {
      // The file stores no part sizes. They come from the inflated slices, for example 2048 + 952
      // = 3000.
      EXPECT_EQ(expanded.GetPartSize(static_cast<int>(i)), c.lengths[i]);
    }
    ASSERT_EQ(expanded.GetImageLength(), joined.size());
    EXPECT_EQ(Image(expanded, joined.size()), joined);
  }
  CCfgDoxaDock dock;
  const Bytes image = Firmware(5000, 9);
  const dbf::FirmwareImage one[] = {{image, 5000}};
  ASSERT_TRUE(dbf::WriteFirmwareFile(disk_, dock, one).ok());
  CCfgDoxa expanded;
  // ExpandFile accepts any of the two families: a dock firmware expands into a unit object, and
  // the product id in the result tells them apart.
  const auto result =
      dbf::ExpandFile(dir_.path() / "FIRMWARE" / "DOCK" / "DFW0100.BIN", expanded);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.productId, kDockProduct);
  EXPECT_EQ(Image(expanded, 5000), image);
}

TEST_F(DoxaDisk, incompressibleFirmware_failsAndLeavesNoFile) {
  Bytes random(6000);
  std::mt19937 generator(28);
  for (auto& b : random) b = static_cast<std::uint8_t>(generator());
  const Bytes compressible = Firmware(3000, 1);
  // The image that compresses comes first, so the failure happens when one part has already been
  // handled, and still neither file nor folder may remain.
  const dbf::FirmwareImage images[] = {{compressible, 3000}, {random, 6000}};
  CCfgDoxa doxa;
  LogLines log;
  const auto result = dbf::WriteFirmwareFile(disk_, doxa, images);
  EXPECT_EQ(result.status, Status::kWriteFailed);
  EXPECT_NE(result.detail.find("does not compress"), std::string::npos) << result.detail;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "FIRMWARE"));
}

TEST_F(DoxaDisk, firmwareImagesThatDoNotFit_areRefused) {
  CCfgDoxa doxa;
  const Bytes image(10, 0);
  const dbf::FirmwareImage three[] = {{image, 10}, {image, 10}, {image, 10}};
  // The length may exceed the bytes given, since the rest is padded, but it may not be smaller: 10
  // bytes do not fit into 5.
  const dbf::FirmwareImage shortLength[] = {{image, 5}};
  // The length alone decides here; the image behind it has only ten bytes.
  const dbf::FirmwareImage huge[] = {{image, DoxaBlockImage::kMaxPartSize + 1}};
  EXPECT_EQ(dbf::WriteFirmwareFile(disk_, doxa, three).status, Status::kBadImage);
  EXPECT_EQ(dbf::WriteFirmwareFile(disk_, doxa, shortLength).status, Status::kBadImage);
  EXPECT_EQ(dbf::WriteFirmwareFile(disk_, doxa, huge).status, Status::kBadImage);
  EXPECT_EQ(dbf::WriteFirmwareFile(disk_, doxa, {}).status, Status::kBadImage);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "FIRMWARE"));
}

// Hostile configuration files: each refused without a crash, the defaults loaded.
TEST_F(DoxaDisk, hostileConfigurationFiles_areRefused) {
  CCfgDoxa unitDefaults;
  unitDefaults.SetDefaults();
  const Bytes unitImage = UnitImage(unitDefaults);
  CCfgDoxaDock dockDefaults;
  dockDefaults.SetDefaults();
  const Bytes dockImage = DockImage(dockDefaults);

  // Does not seal the image, because one case needs a broken length field. A change that should
  // get past the CRC check seals for itself.
  auto unitWith = [&](auto change) {
    Bytes image = unitImage;
    change(image);
    return BlockFile(kUnitProduct, {image});
  };
  // Seals after the change, so these images pass the CRC check and have to be refused for the
  // counts they carry.
  auto dockWith = [&](auto change) {
    Bytes image = dockImage;
    change(image);
    Seal(image, static_cast<std::uint16_t>(image.size() - 2));
    return BlockFile(kDockProduct, {image});
  };
  Bytes validUnit = BlockFile(kUnitProduct, {unitImage});
  Bytes blockBeyondFile = validUnit;
  // The length of the first block is at byte 7. Set to the size of the whole file, it reaches 9
  // bytes past the end.
  WriteU16Le(blockBeyondFile.data() + 7, static_cast<std::uint16_t>(validUnit.size()));
  Bytes blockBeyond2048 = validUnit;
  WriteU16Le(blockBeyond2048.data() + 7, 4000);
  // The file is extended to 9 + 4000 bytes so that the block lies inside it and the length is not
  // wrong for ending too far out.
  blockBeyond2048.resize(9 + 4000, 0);
  Bytes extraBlockCount = validUnit;
  WriteU16Le(extraBlockCount.data() + 5, 2);
  const Bytes twoFullBlocks = BlockFile(kUnitProduct, {Bytes(4096, 0)});  // inflates past 2048

  struct Case {
    const char* name;
    Bytes file;
    bool dock;
  };
  // In the dock's image byte 44 is the channel count and the channels start at byte 45. The gas
  // count is 22 bytes into a channel, at 67 for the first and at 122 for the second, as the first
  // takes 55 bytes. Five gases are permitted, but here the image has no room for their records.
  const Case cases[] = {
      {"CRC length beyond the image",
       unitWith([](Bytes& i) { WriteU16Le(i.data() + 2, 0xFFFF); }), false},
      {"255 sensors", unitWith([](Bytes& i) { i[6] = 255; Seal(i, 189); }), false},
      {"3 channels", dockWith([](Bytes& i) { i[44] = 3; }), true},
      {"6 gases", dockWith([](Bytes& i) { i[45 + 22] = 6; }), true},
      {"gas records past the image", dockWith([](Bytes& i) { i[45 + 55 + 22] = 5; }), true},
      {"block length beyond the file", blockBeyondFile, false},
      {"block longer than 2048 bytes", blockBeyond2048, false},
      {"block count beyond the file", extraBlockCount, false},
      {"blocks inflating beyond the image", twoFullBlocks, false},
      {"header only", Bytes(validUnit.begin(), validUnit.begin() + 5), false},
      {"shorter than the header", Bytes{0x01, 0x00, 0x12}, false},
      {"empty block", BlockFile(kUnitProduct, {Bytes{}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines log;
    dbf::Result result;
    if (c.dock) {
      CCfgDoxaDock dock;
      // Set first, so that finding the default afterwards proves the refusal loaded the defaults
      // and did not just leave the object alone.
      ASSERT_FALSE(dock.SetLocation("Kept?"));
      WriteFile(dbf::ConfigPath(disk_, dock), c.file);
      result = dbf::ReadConfigFile(disk_, dock);
      EXPECT_EQ(dock.GetLocation(), "Kivrel Shanghai");
    } else {
      CCfgDoxa doxa;
      ASSERT_FALSE(doxa.SetSensorId(0, 0x66));
      WriteFile(dbf::ConfigPath(disk_, doxa), c.file);
      result = dbf::ReadConfigFile(disk_, doxa);
      // 0x01 is the default id of the first slot, so the 0x66 set above was replaced.
      EXPECT_EQ(doxa.GetSensorId(0), 0x01);
      EXPECT_EQ(doxa.GetSensorNumber(), 8);
    }
    EXPECT_EQ(result.status, Status::kRefused) << result.detail;
    EXPECT_FALSE(result.detail.empty());
    EXPECT_GT(log.Size(), 0u);
  }
}

// The box reads a configuration's first image section whatever the count byte says.
TEST_F(DoxaDisk, configurationCountByteOtherThanOne_stillReadsOneImage) {
  CCfgDoxa written;
  written.SetDefaults();
  ASSERT_FALSE(written.SetLowAlarm(3, 4321));
  const Bytes image = UnitImage(written);
  for (std::uint8_t count : {0, 2, 7, 255}) {
    SCOPED_TRACE(int{count});
    Bytes file = BlockFile(kUnitProduct, {image});
    // Byte 4 is the image count. It lies outside the image, so no CRC has to be renewed.
    file[4] = count;
    CCfgDoxa doxa;
    const auto result = dbf::LoadConfigBytes(file, doxa);
    ASSERT_TRUE(result.ok()) << result.detail;
    EXPECT_EQ(doxa.GetLowAlarm(3), 4321);
  }
  // A template anywhere reads the same way; a missing one gives the defaults.
  const auto elsewhere = dir_.path() / "templates" / "copy.bin";
  WriteFile(elsewhere, BlockFile(kUnitProduct, {image}));
  CCfgDoxa doxa;
  EXPECT_TRUE(dbf::ReadConfigFile(elsewhere, doxa).ok());
  EXPECT_EQ(doxa.GetLowAlarm(3), 4321);
  // The same object still held 4321 from the read before; the comparison below shows that a
  // missing file resets all of its encoded fields.
  EXPECT_EQ(dbf::ReadConfigFile(dir_.path() / "none.bin", doxa).status, Status::kMissing);
  CCfgDoxa defaults;
  defaults.SetDefaults();
  EXPECT_EQ(UnitImage(doxa), UnitImage(defaults));
}

// A new firmware file replaces the folder's others only once it is complete.
TEST_F(DoxaDisk, firmwareFile_replacesTheFolderOnlyWhenWritten) {
  const auto folder = dir_.path() / "FIRMWARE" / "DOXA";
  WriteFile(folder / "KFW0100.BIN", Bytes{1, 2, 3});
  WriteFile(folder / "notes.txt", Bytes{4});
  CCfgDoxa doxa;
  Bytes random(6000);
  std::mt19937 generator(5);
  for (auto& b : random) b = static_cast<std::uint8_t>(generator());
  const dbf::FirmwareImage incompressible[] = {{random, 6000}};
  // The folder is to be emptied only after the new image has compressed, or a failed update would
  // leave the box without any firmware.
  EXPECT_EQ(dbf::WriteFirmwareFile(disk_, doxa, incompressible, "KFW0200.BIN").status,
            Status::kWriteFailed);
  EXPECT_TRUE(std::filesystem::exists(folder / "KFW0100.BIN"));
  EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
  EXPECT_FALSE(std::filesystem::exists(folder / "KFW0200.BIN"));

  const Bytes image = Firmware(3000, 3);
  const dbf::FirmwareImage one[] = {{image, 3000}};
  ASSERT_TRUE(dbf::WriteFirmwareFile(disk_, doxa, one, "KFW0200.BIN").ok());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  // Everything else in the folder is gone, including the text file that was no firmware.
  EXPECT_EQ(left, std::vector<std::string>{"KFW0200.BIN"});
}

// The box takes the one file it finds in its folder: no temporary file is ever made there, not
// even for the moment of the write (a write killed then left it for the box to find).
TEST_F(DoxaDisk, firmwareFile_neverHasATemporaryBesideIt) {
  const auto folder = dir_.path() / "FIRMWARE" / "DOXA";
  // Creates the folder, which must exist before it can be watched, and puts the old file in place
  // before events are recorded.
  WriteFile(folder / "KFW0100.BIN", Bytes{1, 2, 3});
  // Non-blocking, so that the read loop below ends once the queue is empty instead of waiting for
  // another event.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // IN_MOVED_TO also reports a file written elsewhere and renamed into the folder; IN_CREATE alone
  // would miss it.
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  CCfgDoxa doxa;
  const Bytes image = Firmware(3000, 3);
  const dbf::FirmwareImage one[] = {{image, 3000}};
  ASSERT_TRUE(dbf::WriteFirmwareFile(disk_, doxa, one, "KFW0200.BIN").ok());
  std::vector<std::string> appeared;
  // The buffer is read through inotify_event pointers, so it needs that type's alignment.
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (char* at = events; at < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // The name is padded with zero bytes that len includes; building the string from a char
      // pointer stops at the first of them. Without a name len is 0 and the name must not be read.
      appeared.emplace_back(event->len > 0 ? event->name : "");
      // Events vary in length, so the step to the next is the fixed part plus this event's own
      // len.
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(watch);
  EXPECT_EQ(appeared, std::vector<std::string>{"KFW0200.BIN"});
  std::vector<std::string> root;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) root.push_back(entry.path().filename());
  EXPECT_EQ(root, std::vector<std::string>{"FIRMWARE"}) << "nor is one left elsewhere on the disk";
}

TEST_F(DoxaDisk, expandFileTo_writesThePlainImageOfItsFamilyOnly) {
  CCfgDoxaDock dock;
  dock.SetDefaults();
  ASSERT_TRUE(dbf::WriteConfigFile(disk_, dock).ok());
  const auto source = dbf::ConfigPath(disk_, dock);
  const auto output = dir_.path() / "out" / "DCFG.BIN.ORI";
  std::filesystem::create_directories(output.parent_path());
  CCfgDoxaDock image;
  ASSERT_TRUE(dbf::ExpandFileTo(source, image, CCfgDoxaDock::kFamily, output).ok());
  // The output is the inflated image alone, without the file header or block lengths.
  EXPECT_EQ(ReadFile(output), DockImage(dock));

  CCfgDoxa unit;
  const auto other = dir_.path() / "out" / "other.ORI";
  EXPECT_EQ(dbf::ExpandFileTo(source, unit, CCfgDoxa::kFamily, other).status,
            Status::kWrongProduct);
  // A missing source is a read failure here, while ReadConfigFile reports it as kMissing and loads
  // the defaults.
  EXPECT_EQ(dbf::ExpandFileTo(dir_.path() / "none.bin", unit, CCfgDoxa::kFamily, other).status,
            Status::kReadFailed);
  // Three bytes are too few for the product id, so the file is refused before its family can be
  // compared.
  WriteFile(dir_.path() / "short.bin", Bytes{0x02, 0x00, 0x12});
  EXPECT_EQ(dbf::ExpandFileTo(dir_.path() / "short.bin", unit, CCfgDoxa::kFamily, other).status,
            Status::kRefused);
  EXPECT_FALSE(std::filesystem::exists(other));
}

// Hostile block files given to the expansion: refused, never a write outside the image.
TEST(DoxaBlockFileExpand, hostileFiles_areRefused) {
  const Bytes full = Compress(Bytes(2048, 0x11).data(), 2048);
  const Bytes shortSlice = Compress(Bytes(100, 0x22).data(), 100);
  // Builds a file from a count byte and the parts' blocks, which are given separately so that they
  // can contradict each other.
  auto file = [](std::uint8_t parts, std::vector<std::vector<Bytes>> blocks) {
    Bytes out(5);
    WriteU32Le(out.data(), 0x00120002);
    out[4] = parts;
    for (const auto& part : blocks) {
      AppendU16(out, part.size());
      for (const Bytes& block : part) {
        AppendU16(out, block.size());
        out.insert(out.end(), block.begin(), block.end());
      }
    }
    return out;
  };
  Bytes truncated = file(1, {{full, full}});
  // One byte less makes the last block's length reach past the end of the file.
  truncated.pop_back();
  const Bytes inflatesPast2048 = Compress(Bytes(4096, 0).data(), 4096);
  struct Case {
    const char* name;
    Bytes file;
  };
  // In the first case a slice of 100 bytes is followed by another. Only the last slice of a part
  // may be short, as block k belongs at k * 2048.
  const Case cases[] = {
      {"short slice before the last", file(1, {{shortSlice, full}})},
      {"block beyond the file", truncated},
      {"missing second part", file(2, {{full}})},
      {"three parts", file(3, {{full}, {full}, {full}})},
      {"block inflating beyond 2048 bytes", file(1, {{inflatesPast2048}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCfgDoxa doxa;
    const auto result = dbf::ExpandBytes(c.file, doxa);
    EXPECT_EQ(result.status, Status::kRefused) << result.detail;
  }
  CCfgDoxa doxa;
  // The counterpart to the cases: a short slice at the end of a part is accepted, and so is a
  // second part with no blocks. The image then has 2048 + 100 = 2148 bytes.
  EXPECT_TRUE(dbf::ExpandBytes(file(2, {{full, shortSlice}, {}}), doxa).ok());
  EXPECT_EQ(doxa.GetImageLength(), 2148u);
  EXPECT_EQ(dbf::ExpandFile("/nonexistent/file.bin", doxa).status, Status::kReadFailed);
}

}  // namespace

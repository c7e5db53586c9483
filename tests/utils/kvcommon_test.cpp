// CommonUtils: data folders under a temporary XDG root, file-name checks, file operations
// (including the legacy code page of appended text), template items and calendar helpers.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <fstream>

#include "platform/app_folders.h"
#include "support/temp_dir.h"
#include "utils/kivrel/kvcommon.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends and zero bytes as stored. A file that cannot be opened also reads as
// an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Replaces the old content. The temporary stream closes at the end of the statement, so the bytes
// are on disk before the next call looks at the file.
void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class CommonUtilsTest : public ::testing::Test {
 protected:
  // Runs after utils_ is constructed, so the tests also rely on the folders being worked out when
  // asked for, not in the constructor. The last argument of setenv overwrites the values left by
  // the test before.
  void SetUp() override {
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      ::setenv(variable, (temp_.path() / variable).c_str(), 1);
    }
  }
  TempDir temp_;
  const CommonUtils utils_{UiLanguage::kEnglish};
};

TEST_F(CommonUtilsTest, DataFoldersLieUnderTheXdgRootsAndAreCreated) {
  const fs::path data = temp_.path() / "XDG_DATA_HOME" / AppFolders::kAppName;
  EXPECT_EQ(utils_.InstallRoot(), data);
  // Pointers to member functions let one loop call the different folder getters. OperationFolder
  // is the one row under the state root instead of the data root.
  const struct {
    fs::path (CommonUtils::*folder)() const;
    fs::path want;
  } cases[] = {
      {&CommonUtils::DatalogFolder, data / "Datalog"},
      {&CommonUtils::EventFolder, data / "Event"},
      {&CommonUtils::FirmwareFolder, data / "Firmware"},
      {&CommonUtils::RealtimeFolder, data / "Realtime"},
      {&CommonUtils::SamplingRecordFolder, data / "SamplingRecord"},
      {&CommonUtils::TemplateFolder, data / "Template"},
      {&CommonUtils::OperationFolder, temp_.path() / "XDG_STATE_HOME" / AppFolders::kAppName / "log"},
  };
  for (const auto& c : cases) {
    // The folder must be absent first; otherwise the check after the call would not show that the
    // call created it.
    ASSERT_FALSE(fs::exists(c.want)) << c.want;
    EXPECT_EQ((utils_.*c.folder)(), c.want);
    EXPECT_TRUE(fs::is_directory(c.want)) << c.want;
  }
}

TEST_F(CommonUtilsTest, FileNameChecksMatchWholeParts) {
  EXPECT_TRUE(utils_.IsValidDatalogFileParts("A1B2C3D4", "123456", "20240101.CSV"));
  EXPECT_TRUE(utils_.IsValidDatalogFileParts("a1b2c3d4", "000000", "20240101xCSV"));  // any char
  const struct {
    const char *serial, *six, *csv;
  } badDatalog[] = {
      {"A1B2C3D4E", "123456", "20240101.CSV"}, {"A1B2C3D", "123456", "20240101.CSV"},
      {"A1B2-3D4", "123456", "20240101.CSV"},  {"A1B2C3D\u00c4", "123456", "20240101.CSV"},
      {"A1B2C3D4", "12345", "20240101.CSV"},   {"A1B2C3D4", "1234567", "20240101.CSV"},
      {"A1B2C3D4", "123456", "2024010.CSV"},   {"A1B2C3D4", "123456", "20240101.csv"},
      {"A1B2C3D4", "123456", "20240101.CSVX"}, {"", "", ""},
  };
  // Every row but the last spoils a single part: a length one off, a character that is not
  // allowed, or the extension in the wrong case or with a tail. The tail in CSVX shows that a
  // match at the start of the text is not enough.
  for (const auto& c : badDatalog) {
    EXPECT_FALSE(utils_.IsValidDatalogFileParts(c.serial, c.six, c.csv))
        << c.serial << ' ' << c.six << ' ' << c.csv;
  }
  EXPECT_TRUE(utils_.IsValidReportFileParts("ABCDEF123456", "123456", "20240101"));
  EXPECT_FALSE(utils_.IsValidReportFileParts("ABCDEF12345", "123456", "20240101"));
  EXPECT_FALSE(utils_.IsValidReportFileParts("ABCDEF123456", "123456", "2024010A"));
  EXPECT_TRUE(utils_.IsValidEventFileName("ABCDEF123456", "202403.EVT"));
  // The length and the month 03 are fine here; the leading 19 is what differs from the accepted
  // name. The next name fails on a seventh digit.
  EXPECT_FALSE(utils_.IsValidEventFileName("ABCDEF123456", "192403.EVT"));
  EXPECT_FALSE(utils_.IsValidEventFileName("ABCDEF123456", "2024031.EVT"));
  EXPECT_TRUE(utils_.IsGx800T1FolderName("GX800T1_240305"));
  EXPECT_FALSE(utils_.IsGx800T1FolderName("GX800T1_24030"));
  EXPECT_FALSE(utils_.IsGx800T1FolderName("gx800t1_240305"));
}

TEST_F(CommonUtilsTest, SmallTextHelpers) {
  EXPECT_EQ(utils_.CountDecimals("12.345"), 3u);
  EXPECT_EQ(utils_.CountDecimals("12"), 0u);
  // Three characters follow the first point, but the second point is not counted, which leaves 2.
  EXPECT_EQ(utils_.CountDecimals("1.2.3"), 2u);
  EXPECT_EQ(utils_.CountDecimals("1.\u00e9\u00e9"), 2u);  // characters, not bytes
  // The smallest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus sign is applied.
  EXPECT_EQ(utils_.IntToText(-2147483647 - 1), "-2147483648");
  // The text has 5 bytes in UTF-8 but 4 in the legacy code page, where the accented letter is a
  // single byte.
  EXPECT_EQ(utils_.AnsiLength("caf\u00e9"), 4u);
  EXPECT_EQ(utils_.AnsiLength("\u65e5\u672c"), 2u);  // each becomes one '?'
  EXPECT_EQ(std::string(CommonUtils::kLabelSeparator), " : ");
  EXPECT_EQ(std::string(CommonUtils::kLineBreak), "\r");
  EXPECT_EQ(utils_.CurrentOperation(), CommonUtils::kNoOperation);
  // A separate object is needed because the fixture's utils_ is const and cannot take a new
  // operation.
  CommonUtils utils(UiLanguage::kEnglish);
  utils.SetCurrentOperation(6);
  EXPECT_EQ(utils.CurrentOperation(), 6);
  EXPECT_EQ(&GetCommonUtils(), &GetCommonUtils());
}

TEST_F(CommonUtilsTest, CreateResetAndDeleteFiles) {
  const fs::path file = temp_.path() / "a.txt";
  utils_.CreateEmptyFile(file);
  ASSERT_TRUE(fs::exists(file));
  WriteBytes(file, "kept");
  utils_.CreateEmptyFile(file);  // an existing file is left as it is
  EXPECT_EQ(ReadBytes(file), "kept");
  utils_.ResetFile(file);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  utils_.ResetFile(temp_.path() / "missing.txt");  // nothing deleted, so nothing created
  EXPECT_FALSE(fs::exists(temp_.path() / "missing.txt"));

  const fs::path folder = temp_.path() / "folder";
  fs::create_directories(folder / "sub");
  WriteBytes(folder / "sub" / "inner", "x");
  EXPECT_TRUE(utils_.DeleteFilesInFolder(folder));  // nothing but a subfolder
  WriteBytes(folder / "one", "1");
  WriteBytes(folder / ".hidden", "2");
  // The link points to a folder that must survive. Deleting has to remove the link itself and not
  // follow it, which the check on the inner file confirms.
  fs::create_directory_symlink(folder / "sub", folder / "link");
  EXPECT_TRUE(utils_.DeleteFilesInFolder(folder));
  EXPECT_FALSE(fs::exists(folder / "one"));
  EXPECT_FALSE(fs::exists(folder / ".hidden"));
  // is_symlink looks at the link itself, whereas exists would follow it to its target.
  EXPECT_FALSE(fs::is_symlink(folder / "link"));
  EXPECT_TRUE(fs::exists(folder / "sub" / "inner"));
  EXPECT_FALSE(utils_.DeleteFilesInFolder(temp_.path() / "no-such-folder"));
}

// With a limit of 0, a file of 0 bytes already counts as full. The old backup is replaced by the
// empty file, and a missing log leaves no backup behind.
TEST_F(CommonUtilsTest, RotateLogFileWithLimitZeroRotatesAnEmptyFile) {
  WriteBytes(temp_.path() / "Info.dat", "");
  WriteBytes(temp_.path() / "Info.dat.000", "old backup");
  utils_.RotateLogFile(temp_.path(), "Info.dat", 0);
  EXPECT_FALSE(fs::exists(temp_.path() / "Info.dat"));
  EXPECT_EQ(ReadBytes(temp_.path() / "Info.dat.000"), "");
  utils_.RotateLogFile(temp_.path(), "Missing.dat", 0);
  EXPECT_FALSE(fs::exists(temp_.path() / "Missing.dat.000"));
}

TEST_F(CommonUtilsTest, AppendTextToFileWritesTheLegacyCodePage) {
  const fs::path missing = temp_.path() / "missing.csv";
  utils_.AppendTextToFile(missing, "text");
  EXPECT_FALSE(fs::exists(missing));

  const fs::path file = temp_.path() / "readings.csv";
  // Without a byte order mark the existing bytes stay as they are, and the new text follows them.
  WriteBytes(file, "a;");
  // 'é' and '€' have Windows-1252 bytes; '日' has none and becomes one '?', no byte lost.
  utils_.AppendTextToFile(file, "\u00e9\u20ac\u65e5;z\r\n");
  EXPECT_EQ(ReadBytes(file), "a;\xE9\x80?;z\r\n");
}

TEST_F(CommonUtilsTest, AppendTextToFileConvertsAUtf16FileFirst) {
  const fs::path file = temp_.path() / "old.csv";
  // FF FE mark, then "Ä€日;" in UTF-16LE: a high byte must not be dropped into a wrong char.
  WriteBytes(file, std::string("\xFF\xFE\xC4\x00\xAC\x20\xE5\x65;\x00", 10));
  // Appending single-byte text to UTF-16 would mix two encodings, so the old content is rewritten
  // first. The 10 bytes are the mark and four two-byte units; the mark goes and each unit becomes
  // one byte, giving C4 80 3F 3B before the new text.
  utils_.AppendTextToFile(file, "1\r\n");
  EXPECT_EQ(ReadBytes(file), "\xC4\x80?;1\r\n");
}

TEST_F(CommonUtilsTest, TemplateItemsHoldNameAndLegacyValue) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = document.NewElement("public");
  // The document owns the elements it creates, so nothing here is deleted by hand.
  document.InsertEndChild(root);
  utils_.AddXmlItem(document, root, "Location", "M\u00fcnchen <&>");
  utils_.AddXmlItemInt(document, root, "Interval", -5);
  utils_.AddXmlItemLong(document, root, "Count", 2147483647L);
  utils_.AddXmlItemFloat(document, root, "Span", 2.5f, 2);
  // A null parent is accepted and adds nothing, so this name must not appear in the printed text.
  utils_.AddXmlItem(document, nullptr, "Ignored", "x");
  // The second argument selects compact output, without line breaks or indents that would upset
  // the exact comparison.
  tinyxml2::XMLPrinter printer(nullptr, true);
  document.Print(&printer);
  EXPECT_EQ(std::string(printer.CStr()),
            "<public>"
            "<item><name>Location</name><value>M\xFCnchen &lt;&amp;&gt;</value></item>"
            "<item><name>Interval</name><value>-5</value></item>"
            "<item><name>Count</name><value>2147483647</value></item>"
            "<item><name>Span</name><value>2.50</value></item>"
            "</public>");
}

// 2100 is divisible by 100 but not by 400, so its February has 28 days. Month 13 has no days
// itself, yet the month before it is December with 31; month 0 gives 0 for both. The smallest int
// year is paired with January because going back a year from there would overflow.
TEST(CommonUtilsDates, MonthLengths) {
  const struct {
    int year, month, days, prevDays;
  } cases[] = {
      {2100, 2, 28, 31}, {2000, 2, 29, 31}, {2024, 2, 29, 31}, {2023, 2, 28, 31},
      {2024, 1, 31, 31}, {2024, 3, 31, 29}, {2023, 3, 31, 28}, {2024, 4, 30, 31},
      {2024, 5, 31, 30}, {2024, 12, 31, 30}, {2024, 13, 0, 31}, {2024, 0, 0, 0},
      {-2147483647 - 1, 1, 31, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommonUtils::DaysInMonth(c.year, c.month), c.days) << c.year << '-' << c.month;
    EXPECT_EQ(CommonUtils::DaysInPrevMonth(c.year, c.month), c.prevDays)
        << c.year << '-' << c.month;
  }
  EXPECT_TRUE(CommonUtils::IsLeapYear(2000));
  EXPECT_FALSE(CommonUtils::IsLeapYear(1900));
  EXPECT_TRUE(CommonUtils::IsLeapYear(2024));
  EXPECT_FALSE(CommonUtils::IsLeapYear(2023));
}

TEST(CommonUtilsDates, EndOfThisYearKeepsTheTimeOfDay) {
  // The injected clock fixes the current time on a leap day. Only the date may move to 31
  // December; the time, down to the 250 milliseconds, must stay. Both times are built as local
  // times, so a UTC offset that differs between February and December does not matter.
  const CommonUtils utils(UiLanguage::kEnglish, [] {
    return MakeLocalTime(2024, 2, 29, 13, 45, 7) + std::chrono::milliseconds(250);
  });
  EXPECT_EQ(utils.EndOfThisYear(),
            MakeLocalTime(2024, 12, 31, 13, 45, 7) + std::chrono::milliseconds(250));
}

}  // namespace

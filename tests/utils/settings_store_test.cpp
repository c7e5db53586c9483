// SettingsStore: the files written at a first start (byte for byte), the start-up rule, files
// that cannot be read, the row lookups, the typed accessors and concurrent setters.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/app_registry.h"
#include "platform/atomic_file.h"
#include "support/recording_error_sink.h"
#include "support/temp_dir.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/settings_store.h"
#include "utils/kivrel/temporary_sweep.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr char kPassword[] = "5E77A1E5-0000-4000-8000-00000000CAFE";

// Reads in binary so that carriage returns and the final NUL survive. A file that does not exist
// reads as an empty text.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A save that renames a new file over the old one changes the inode number, so an equal number
// before and after means that the file was not replaced. A failed stat gives 0.
ino_t Inode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string Row(const std::string& name, const std::string& type, const std::string& value) {
  return "    <Parameter>\n        <Name>" + name + "</Name>\n        <Type>" + type +
         "</Type>\n        <Value>" + value + "</Value>\n    </Parameter>\n";
}

// The exact frame of a settings file: one CR LF after the XML line, no line break between
// readerQuotas and Ini_package, and a NUL at the end. The NUL is added as a std::string because a
// "\0" literal would be appended as an empty text.
std::string Document(const std::string& rows) {
  return std::string("<?xml version=\"1.0\"?>\r\n<readerQuotas maxStringContentLength=\"102400000\"/>"
                     "<Ini_package>\n    <Mark>Brevanta Inc.</Mark>\n") +
         rows + "</Ini_package>\n" + std::string(1, '\0');
}

// Each test gets its own temporary home with a known password. The tests look at the files with a
// cipher of their own, so what the store wrote is checked independently of how the store reads it.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // The variables come first: the registry and the data folders are looked up below them, and
  // without them a test would touch the user's real files. The password is stored before a store
  // is opened, so that the start finds it and the test's cipher can be given the same one.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir_.path() / "data").c_str(), 1);
    fs::create_directories(folder_);
    ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kPassword));
    cipher_.SetPassword(kPassword);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }

  std::string Plaintext(const char* name) {
    Bytes plain;
    if (!cipher_.DecryptFile(plain, folder_ / name)) return "<unreadable>";
    return std::string(plain.begin(), plain.end());
  }
  void WritePlaintext(const char* name, const std::string& text) {
    ASSERT_TRUE(cipher_.EncryptFile(Bytes(text.begin(), text.end()), folder_ / name));
  }
  // The start-up work happens in the constructor, which also keys storeCipher_ from the registry
  // anew, so a bare Open() is a complete program start whose store is dropped at once.
  std::unique_ptr<SettingsStore> Open() {
    return std::make_unique<SettingsStore>(folder_, storeCipher_);
  }

  TempDir dir_;
  fs::path folder_ = dir_.path() / "KivrelDorod";
  FileCipher cipher_;       // the test's own view of the files
  FileCipher storeCipher_;  // the store's, keyed from the registry
  RecordingErrorSink sink_;
};

TEST_F(SettingsStoreTest, FirstStartWritesBothFilesByteForByte) {
  // A usual mask that would leave a new file readable by others, so the 0600 checked below must
  // come from the store itself. The mask belongs to the whole process and is put back right after
  // the start.
  const mode_t oldMask = ::umask(022);
  auto store = Open();
  ::umask(oldMask);
  EXPECT_EQ(Plaintext(SettingsStore::kSysParaIni), R"(<?xml version="1.0"?>)"
                                                   "\r\n"
                                                   R"(<readerQuotas maxStringContentLength="102400000"/><Ini_package>
    <Mark>Brevanta Inc.</Mark>
    <Parameter>
        <Name>RecordModeFlag</Name>
        <Type>Boolean</Type>
        <Value>true</Value>
    </Parameter>
    <Parameter>
        <Name>UpgradeCmpVerFlag</Name>
        <Type>Boolean</Type>
        <Value>true</Value>
    </Parameter>
    <Parameter>
        <Name>ReadEventFlag</Name>
        <Type>Boolean</Type>
        <Value>true</Value>
    </Parameter>
    <Parameter>
        <Name>FactoryMode</Name>
        <Type>Boolean</Type>
        <Value>false</Value>
    </Parameter>
    <Parameter>
        <Name>RtdEnable</Name>
        <Type>Boolean</Type>
        <Value>false</Value>
    </Parameter>
    <Parameter>
        <Name>GX670IntraMode</Name>
        <Type>Boolean</Type>
        <Value>false</Value>
    </Parameter>
    <Parameter>
        <Name>GX920IntraMode</Name>
        <Type>Boolean</Type>
        <Value>false</Value>
    </Parameter>
    <Parameter>
        <Name>GX900_V7.6_RecordFlag</Name>
        <Type>Boolean</Type>
        <Value>false</Value>
    </Parameter>
    <Parameter>
        <Name>GX600Serial</Name>
        <Type>Boolean</Type>
        <Value>false</Value>
    </Parameter>
</Ini_package>
)" + std::string(1, '\0'));

  // The order counts, since the file is compared as one text. RealtimeFilePath has a small t here;
  // a row that differs in letter case is a different row, as CatalogueFallbacksAndAppendedRows
  // shows.
  const std::tuple<const char*, const char*, const char*> dorod[] = {
      {"RealDataInterval", "Integer", "2"}, {"RealtimeFilePath", "String", ""},
      {"SummaryFilePath", "String", ""}, {"DatalogFolder", "String", ""},
      {"EventFolder", "String", ""}, {"SamplingRecordFolder", "String", ""},
      {"TemplateFolder", "String", ""}, {"FirmwareFolder", "String", ""},
      {"OperationFolder", "String", ""}, {"LogoPath", "String", "Certificates_72.bmp"},
      {"CalibratedBy", "String", ""}, {"CalibratedTitle", "String", ""},
      {"ApprovedBy", "String", ""}, {"ApprovedTitle", "String", ""},
      {"CalibrationGas_0", "String", ""}, {"CalibrationGas_1", "String", ""},
      {"Manufacturer_0", "String", ""}, {"Manufacturer_1", "String", ""},
      {"MonitorKitComplete", "Integer", "-1"}, {"NoMissingParts", "String", "No Missing Parts"},
      {"LogDays", "String", "7"}, {"LogFilter", "String", "0"},
      {"GX600_EventTab_Id", "Integer", "0"}, {"GX900_EventTab_Id", "Integer", "0"},
      {"GX920_EventTab_Id", "Integer", "0"}, {"GX620_EventTab_Id", "Integer", "0"},
      {"DoxaDockFirmwarePath", "String", ""}, {"GX920T_UChannelTab_Id", "Integer", "0"},
      {"DoxaFirmwarePath", "String", ""}, {"GX920_UCfgTab_Id", "Integer", "0"},
  };
  std::string rows;
  for (const auto& [name, type, value] : dorod) rows += Row(name, type, value);
  EXPECT_EQ(Plaintext(SettingsStore::kDorodIni), Document(rows));
  EXPECT_EQ(store->DorodList().size(), 30u);
  EXPECT_EQ(store->SysParaList().size(), 9u);

  // The password is kept in the registry file only.
  for (const char* name : {SettingsStore::kDorodIni, SettingsStore::kSysParaIni}) {
    EXPECT_EQ(Plaintext(name).find(kPassword), std::string::npos);
    EXPECT_EQ(Slurp(folder_ / name).find(kPassword), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name << " is the user's alone";
  }
  EXPECT_TRUE(sink_.Codes().empty());
}

// A missing LogFilter is appended and an empty LogDays gets its default in place. The whole
// document is compared, so any other default added by the start would show.
TEST_F(SettingsStoreTest, StartUpFillsMissingLogDaysAndLogFilterOnly) {
  const struct {
    const char* name;
    std::string rows;
    bool rewritten;
    std::string logDays;
    std::string wantRows;  // the rows after start-up
  } cases[] = {
      {"LogDays kept, LogFilter appended", Row("LogDays", "String", "30"), true, "30",
       Row("LogDays", "String", "30") + Row("LogFilter", "String", "0")},
      {"both present: not written", Row("LogFilter", "String", "2") + Row("LogDays", "String", "9"),
       false, "9", Row("LogFilter", "String", "2") + Row("LogDays", "String", "9")},
      {"empty LogDays set in place", Row("LogDays", "Integer", "") + Row("LogFilter", "String", "1"),
       true, "7", Row("LogDays", "Integer", "7") + Row("LogFilter", "String", "1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WritePlaintext(SettingsStore::kDorodIni, Document(c.rows));
    const ino_t before = Inode(folder_ / SettingsStore::kDorodIni);
    auto store = Open();
    std::string days;
    store->GetLogDays(days);
    EXPECT_EQ(days, c.logDays);
    EXPECT_EQ(Inode(folder_ / SettingsStore::kDorodIni) != before, c.rewritten);
    // In the third case the row keeps its type Integer although the default LogDays row is a
    // String: only the value is filled in.
    EXPECT_EQ(Plaintext(SettingsStore::kDorodIni), Document(c.wantRows));
  }
}

// Whatever makes a file unreadable, its bytes must survive under a new name before defaults take
// its place. The cases fail at successive stages: decryption, XML, the root element, and a
// document without a single row.
TEST_F(SettingsStoreTest, UnreadableFileIsKeptAsideBeforeDefaultsReplaceIt) {
  FileCipher foreign;
  foreign.SetPassword("0THER000-0000-0000-0000-000000000000");
  Bytes foreignFile;
  const std::string doc = Document(Row("LogDays", "String", "30"));
  ASSERT_TRUE(foreign.EncryptBuffer(Bytes(doc.begin(), doc.end()), foreignFile));
  // Enciphers with the right password, so that these cases get past decryption and fail on their
  // content.
  auto enciphered = [&](const std::string& text) {
    Bytes out;
    EXPECT_TRUE(cipher_.EncryptBuffer(Bytes(text.begin(), text.end()), out));
    return std::string(out.begin(), out.end());
  };
  const struct {
    const char* name;
    std::string fileBytes;
  } cases[] = {
      {"damaged", std::string(96, 'x')},
      {"written with another password", std::string(foreignFile.begin(), foreignFile.end())},
      {"not XML", enciphered("<Ini_package><Parameter>")},
      {"no Ini_package", enciphered("<Other/>")},
      {"no rows", enciphered(Document(""))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the copy from the previous case would still hold number 1 and the new copy
    // could not be expected there.
    fs::remove(folder_ / "Dorod.Ini.bad.1");
    std::ofstream(folder_ / SettingsStore::kDorodIni, std::ios::binary) << c.fileBytes;
    auto store = Open();
    EXPECT_EQ(Slurp(folder_ / "Dorod.Ini.bad.1"), c.fileBytes);
    EXPECT_EQ(store->DorodList(), SettingsStore::DorodDefaults());
    EXPECT_NE(Plaintext(SettingsStore::kDorodIni), "<unreadable>");
  }
}

// The user changes the file password and changes it back: each start keeps the file it cannot
// read under a new name, so the settings made with the first password are still there.
TEST_F(SettingsStoreTest, PasswordChangedAndBackKeepsEveryCopy) {
  constexpr char kOther[] = "0BADBEEF-0000-4000-8000-00000000CAFE";
  {
    auto store = Open();
    ASSERT_TRUE(store->SetLogDays("30"));
  }
  const std::string withFirst = Slurp(folder_ / SettingsStore::kDorodIni);
  ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kOther));
  // This start cannot read the file of the first password, moves it to number 1 and writes
  // defaults under the second. The start after the next change cannot read those defaults either
  // and moves them to number 2; number 1 is not overwritten.
  Open();
  const std::string withSecond = Slurp(folder_ / SettingsStore::kDorodIni);
  ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kPassword));
  Open();
  EXPECT_EQ(Slurp(folder_ / "Dorod.Ini.bad.1"), withFirst);
  EXPECT_EQ(Slurp(folder_ / "Dorod.Ini.bad.2"), withSecond);
  // The first copy still opens with the first password and holds the user's value.
  EXPECT_NE(Plaintext("Dorod.Ini.bad.1").find("<Value>30</Value>"), std::string::npos);
}

// The registry file loses its password while the enciphered settings stay: no new password is
// made, no settings file is moved or rewritten, and once the password is back every setting is
// there. Only the user's choice to start anew keeps the old files aside for new ones.
TEST_F(SettingsStoreTest, LostPasswordIsNoFirstStart) {
  {
    auto store = Open();
    ASSERT_TRUE(store->SetLogDays("30"));
  }
  const std::string dorod = Slurp(folder_ / SettingsStore::kDorodIni);
  const std::string sysPara = Slurp(folder_ / SettingsStore::kSysParaIni);
  const fs::path registryFile = AppRegistry::DefaultPath();
  const std::string sound = Slurp(registryFile);
  // Five ways to lose the password. An empty text means an empty registry file, an empty optional
  // no file at all; a garbled group name hides the key, and a cut or lower-case value is not
  // accepted as a password.
  const struct {
    const char* name;
    std::optional<std::string> registry;  // nothing: no registry file
  } cases[] = {
      {"registry emptied", std::string()},
      {"group header garbled", "[Secur\xA7ty]\nFilePassword=" + std::string(kPassword) + "\n"},
      {"value cut", "[Security]\nFilePassword=5E77A1E5-000\n"},
      {"value lower case", "[Security]\nFilePassword=5e77a1e5-0000-4000-8000-00000000cafe\n"},
      {"registry file gone", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(registryFile);
    if (c.registry) std::ofstream(registryFile, std::ios::binary) << *c.registry;
    {
      auto store = Open();
      EXPECT_FALSE(storeCipher_.HasPassword());
      EXPECT_EQ(store->DorodList(), SettingsStore::DorodDefaults()) << "defaults in memory only";
      // The setter has to refuse: saving would need a password, and a new one would shut out the
      // old settings.
      EXPECT_FALSE(store->SetLogDays("3"));
    }
    EXPECT_EQ(Slurp(folder_ / SettingsStore::kDorodIni), dorod);
    EXPECT_EQ(Slurp(folder_ / SettingsStore::kSysParaIni), sysPara);
    EXPECT_FALSE(fs::exists(folder_ / "Dorod.Ini.bad.1"));
    EXPECT_FALSE(fs::exists(folder_ / "SysPara.Ini.bad.1"));
    EXPECT_EQ(fs::exists(registryFile), c.registry.has_value()) << "no password was made";
    if (c.registry) {
      EXPECT_EQ(Slurp(registryFile), *c.registry);
    }
  }
  std::ofstream(registryFile, std::ios::binary | std::ios::trunc) << sound;
  {
    auto store = Open();
    std::string days;
    EXPECT_TRUE(store->GetLogDays(days));
    EXPECT_EQ(days, "30");
  }
  std::ofstream(registryFile, std::ios::binary | std::ios::trunc) << "";
  AppRegistry registry;
  // Gives the emptied registry a password on purpose. Only now does the next start treat the old
  // files as unreadable and move them aside.
  ASSERT_TRUE(FilePassword::StartAnew(registry));
  auto store = Open();
  EXPECT_EQ(Slurp(folder_ / "Dorod.Ini.bad.1"), dorod);
  EXPECT_EQ(Slurp(folder_ / "SysPara.Ini.bad.1"), sysPara);
  EXPECT_EQ(store->DorodList(), SettingsStore::DorodDefaults());
}

// Two processes change Dorod.Ini at once: each change reads the file afresh under the lock.
TEST_F(SettingsStoreTest, TwoWritingProcessesLoseNothing) {
  Open();
  constexpr int kProcesses = 2;
  constexpr int kKeys = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each child has its own store with its own list in memory, which does not see the other's
      // writes. Saving that list as it is would drop the other child's rows.
      auto store = Open();
      bool ok = true;
      for (int i = 0; i < kKeys; ++i) {
        ok = store->SetInteger("P" + std::to_string(p) + "_" + std::to_string(i), i) && ok;
      }
      // Returning would carry the child into TearDown and the following tests; _exit ends it
      // without running destructors, so it does not delete the directory that the parent and the
      // other child still use.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto reopened = Open();
  EXPECT_EQ(reopened->DorodList().size(), 30u + kProcesses * kKeys);
  int value = -1;
  EXPECT_TRUE(reopened->GetInteger("P1_24", value));
  EXPECT_EQ(value, 24);
}

// What a write killed half way left beside the settings files is gone after the next start.
TEST_F(SettingsStoreTest, StartRemovesTemporariesOfInterruptedWrites) {
  Open();
  const fs::path registryFolder = AppRegistry().File().parent_path();
  // The names consist of a dot, the target's file name, a dot and six characters. One lies beside
  // the registry file, because that folder is cleaned at the start too.
  const fs::path leftovers[] = {folder_ / ".Dorod.Ini.Ab12Cd", folder_ / ".SysPara.Ini.Zz99zz",
                                registryFolder / ".KivrelDorod.ini.q1w2e3"};
  for (const auto& path : leftovers) std::ofstream(path) << kPassword;
  Open();
  for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path;
}

TEST_F(SettingsStoreTest, WithoutAPasswordNothingIsWrittenOrMoved) {
  // A registry that can be neither read nor written: no password can be had.
  ASSERT_TRUE(AppRegistry().Remove(FilePassword::kGroup, FilePassword::kKey));
  fs::remove(AppRegistry::DefaultPath());
  // A directory in the file's place blocks reading and writing even for root, which removed
  // permissions would not.
  fs::create_directories(AppRegistry::DefaultPath());
  std::ofstream(folder_ / SettingsStore::kDorodIni, std::ios::binary) << std::string(48, 'k');
  auto store = Open();
  EXPECT_FALSE(storeCipher_.HasPassword());
  EXPECT_EQ(Slurp(folder_ / SettingsStore::kDorodIni), std::string(48, 'k'));
  EXPECT_FALSE(fs::exists(folder_ / "Dorod.Ini.bad"));
  EXPECT_FALSE(fs::exists(folder_ / SettingsStore::kSysParaIni));
  EXPECT_EQ(store->GetRealDataInterval(), 2);  // defaults in memory
  EXPECT_TRUE(store->GetReadEventFlag());
  EXPECT_FALSE(store->SetLogDays("3"));
  const auto codes = sink_.Codes();
  EXPECT_FALSE(codes.empty());
  EXPECT_TRUE(std::all_of(codes.begin(), codes.end(), [](int c) { return c == 14; }));
}

TEST_F(SettingsStoreTest, PortRowsUseTheFirstOfTwinRows) {
  // LogDays and LogFilter are present, so start-up adds nothing and the indices below hold: COM3
  // at 2 and 3, COM4 at 4.
  WritePlaintext(SettingsStore::kDorodIni,
                 Document(Row("LogDays", "String", "7") + Row("LogFilter", "String", "0") +
                          Row("COM3", "Integer", "5") + Row("COM3", "Integer", "8") +
                          Row("COM4", "Integer", "-1")));
  auto store = Open();
  int family = 0;
  EXPECT_TRUE(store->GetInteger("COM3", family));
  EXPECT_EQ(family, 5);
  EXPECT_FALSE(store->GetInteger("COM4", family));  // -1 reads as absent
  EXPECT_FALSE(store->GetInteger("COM9", family));
  // A failed lookup sets the output to -1; it does not leave the 5 read before.
  EXPECT_EQ(family, -1);
  // Changes the first COM3 row only, in place: row 2 becomes 11 and row 3 keeps 8. COM9 has no row
  // and is appended as the sixth.
  ASSERT_TRUE(store->SetInteger("COM3", 11));
  ASSERT_TRUE(store->SetInteger("COM9", 26));
  auto reopened = Open();
  const auto rows = reopened->DorodList();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[2].Value, "11");
  EXPECT_EQ(rows[3].Value, "8");
  EXPECT_EQ(rows[5], SettingsStore::MakeParameter("COM9", "Integer", "26"));
}

// The number ends at the first character that does not belong to it, so "12abc" is 12 and a text
// without digits is 0. Values beyond an int stop at its limits and do not wrap. A missing row
// gives -1, which is how it differs from a present but empty one.
TEST(SettingsRows, FindIntegerReadsTheLeadingNumber) {
  const struct {
    const char* value;
    int want;
  } cases[] = {{"2", 2},     {"-1", -1},  {"+3", 3},   {"12abc", 12},
               {"abc", 0},   {"", 0},     {"-", 0},    {"99999999999", INT_MAX},
               {"-99999999999", INT_MIN}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const ParameterList list = {SettingsStore::MakeParameter("K", "Integer", c.value)};
    EXPECT_EQ(SettingsStore::FindInteger("K", list), c.want);
  }
  EXPECT_EQ(SettingsStore::FindInteger("K", {}), -1);
}

TEST(SettingsRows, OnlyLowerCaseTrueIsTrue) {
  for (const char* value : {"True", "TRUE", "1", "", "true "}) {
    const ParameterList list = {SettingsStore::MakeParameter("F", "Boolean", value)};
    EXPECT_FALSE(SettingsStore::FindBoolean("F", list)) << value;
  }
  // The type is not looked at: an empty one does not stop the lookup.
  EXPECT_TRUE(SettingsStore::FindBoolean("F", {SettingsStore::MakeParameter("F", "", "true")}));
  EXPECT_FALSE(SettingsStore::FindBoolean("F", {}));
}

TEST(SettingsRows, PlaintextVariantsReadTheSame) {
  const ParameterList want = {SettingsStore::MakeParameter("A", "String", "x & <y>"),
                              SettingsStore::MakeParameter("B", "Integer", "")};
  std::string full = SettingsStore::BuildPlaintext(want);
  EXPECT_NE(full.find("<Value>x &amp; &lt;y&gt;</Value>"), std::string::npos);
  EXPECT_NE(full.find("<Value></Value>"), std::string::npos);
  const std::string body = full.substr(full.find("<Ini_package>"));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"as written", full},
      {"no header lines", body},
      {"no final NUL", full.substr(0, full.size() - 1)},
      {"bytes after the NUL ignored", full + "garbage<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SettingsStore::ParsePlaintext(Bytes(c.text.begin(), c.text.end())), want);
  }
}

// A has no Value and is kept with an empty one. B has no Type and ends the reading there, so C is
// lost although it is complete.
TEST(SettingsRows, ARowWithoutNameOrTypeEndsTheRows) {
  const std::string text =
      "<Ini_package><Parameter><Name>A</Name><Type>String</Type></Parameter>"
      "<Parameter><Name>B</Name><Value>1</Value></Parameter>"
      "<Parameter><Name>C</Name><Type>String</Type><Value>2</Value></Parameter></Ini_package>";
  EXPECT_EQ(SettingsStore::ParsePlaintext(Bytes(text.begin(), text.end())),
            (ParameterList{SettingsStore::MakeParameter("A", "String", "")}));
}

// Texts the XML reader would drop on the next load: a blank name or type would end the rows
// there and lose what follows, a blank value would read back empty.
TEST(SettingsRows, BlankTextsReadAsTheyWillReadBackAfterASave) {
  // Both texts end in visible characters after 100 and 20 blanks, and still their rows are
  // expected to be dropped. Unlike a missing type, this does not end the rows: B and C remain.
  const std::string longBlankName = std::string(100, ' ') + "tail";
  const std::string longBlankType = std::string(20, ' ') + "String";
  const std::string text =
      "<Ini_package><Parameter><Name>" + longBlankName +
      "</Name><Type>String</Type><Value>1</Value></Parameter>"
      "<Parameter><Name>A</Name><Type>" + longBlankType + "</Type><Value>2</Value></Parameter>"
      "<Parameter><Name>B</Name><Type>String</Type><Value>   </Value></Parameter>"
      "<Parameter><Name>C</Name><Type>String</Type><Value>3</Value></Parameter></Ini_package>";
  const ParameterList want = {SettingsStore::MakeParameter("B", "String", ""),
                              SettingsStore::MakeParameter("C", "String", "3")};
  const ParameterList rows = SettingsStore::ParsePlaintext(Bytes(text.begin(), text.end()));
  EXPECT_EQ(rows, want);
  const std::string saved = SettingsStore::BuildPlaintext(rows);
  EXPECT_EQ(SettingsStore::ParsePlaintext(Bytes(saved.begin(), saved.end())), want);
}

TEST_F(SettingsStoreTest, CatalogueFallbacksAndAppendedRows) {
  auto store = Open();
  std::string text;
  // Empty folder keys give the data folder of that name, made ready for a file dialog.
  using FolderGetter = bool (SettingsStore::*)(std::string&) const;
  const struct {
    FolderGetter get;
    const char* name;
  } folders[] = {{&SettingsStore::GetDatalogFolder, "Datalog"},
                 {&SettingsStore::GetEventFolder, "Event"},
                 {&SettingsStore::GetSamplingRecordFolder, "SamplingRecord"},
                 {&SettingsStore::GetTemplateFolder, "Template"},
                 {&SettingsStore::GetFirmwareFolder, "Firmware"}};
  for (const auto& f : folders) {
    SCOPED_TRACE(f.name);
    const fs::path want = dir_.path() / "data" / "KivrelDorod" / f.name;
    EXPECT_TRUE(((*store).*f.get)(text));
    EXPECT_EQ(text, want.string() + "/");
    EXPECT_TRUE(fs::is_directory(want));
  }
  EXPECT_TRUE(store->GetLogoPath(text));
  EXPECT_EQ(text, "Certificates_72.bmp");
  EXPECT_EQ(store->GetMonitorKitComplete(), -1);
  EXPECT_EQ(store->GetRealDataInterval(), 2);
  // Neither this key nor ExpireDate is among the 30 defaults, so the integer reads as -1 and the
  // text getter returns false.
  EXPECT_EQ(store->GetGx920UDiskTabId(), -1);
  EXPECT_FALSE(store->GetExpireDate(text));
  EXPECT_TRUE(store->GetRecordModeFlag());
  EXPECT_FALSE(store->GetFactoryMode());

  // Keys are compared exactly. RealTimeFilePath is not the default row RealtimeFilePath, and
  // CalibrationGas-2 is not one of the CalibrationGas_ rows, so both setters append a row and the
  // default rows stay empty.
  ASSERT_TRUE(store->SetRealTimeFilePath("/home/u/rt.csv"));
  ASSERT_TRUE(store->SetCalibrationGas("CH4 50%LEL", 2));
  ASSERT_TRUE(store->SetGx920UDiskTabId(3));
  ASSERT_TRUE(store->SetExpireDate("2030-01-01"));
  ASSERT_TRUE(store->SetLogoPath(""));
  EXPECT_TRUE(store->GetLogoPath(text));
  EXPECT_EQ(text, "Certificates_72.bmp");

  const auto rows = Open()->DorodList();  // what the file now holds
  ASSERT_EQ(rows.size(), 34u);
  EXPECT_EQ(rows[30], SettingsStore::MakeParameter("RealTimeFilePath", "String", "/home/u/rt.csv"));
  EXPECT_EQ(rows[31], SettingsStore::MakeParameter("CalibrationGas-2", "String", "CH4 50%LEL"));
  EXPECT_EQ(rows[32], SettingsStore::MakeParameter("GX920_UDiskTab_Id", "Integer", "3"));
  EXPECT_EQ(rows[33], SettingsStore::MakeParameter("ExpireDate", "String", "2030-01-01"));
  EXPECT_EQ(rows[1], SettingsStore::MakeParameter("RealtimeFilePath", "String", ""));
  EXPECT_EQ(rows[14], SettingsStore::MakeParameter("CalibrationGas_0", "String", ""));
}

// The setter takes a path and keeps the part before the last slash or backslash, so Windows paths
// work as well. A path ending in a separator is the folder itself. For "/plant.kcd" the part
// before is empty, and the root "/" is kept.
TEST_F(SettingsStoreTest, FolderSettersStoreTheChosenFolder) {
  auto store = Open();
  const struct {
    const char* path;
    bool stored;
    const char* want;
  } cases[] = {
      {"D:\\kits\\site1\\plant.kcd", true, "D:\\kits\\site1"},
      {"D:\\kits\\site2\\", true, "D:\\kits\\site2"},
      {"/home/u/kits/plant.kcd", true, "/home/u/kits"},
      {"/home/u/kits/", true, "/home/u/kits"},
      {"/plant.kcd", true, "/"},
      {"plant.kcd", false, "/"},  // nothing stored: the previous folder stays
  };
  // One store serves all cases in order: the last one is refused, and the "/" it expects is the
  // folder left by the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(store->SetTemplateFolder(c.path), c.stored);
    std::string folder;
    EXPECT_TRUE(store->GetTemplateFolder(folder));
    EXPECT_EQ(folder, c.want);
  }
}

TEST_F(SettingsStoreTest, TextsKeepEntitiesAndTheCodePageAndRefuseOversize) {
  auto store = Open();
  ASSERT_TRUE(store->SetCalibratedBy("Jürgen & <Söhne>"));
  ASSERT_TRUE(store->SetApprovedBy(std::string(254, 'a')));
  // A text of 254 bytes is accepted and one of 255 refused; a key of 32 characters is refused too.
  // A refused call leaves the row as it was, so ApprovedTitle is still empty at the end and its
  // getter returns false.
  EXPECT_FALSE(store->SetApprovedTitle(std::string(255, 'a')));
  EXPECT_FALSE(store->SetInteger(std::string(32, 'C'), 1));

  const std::string plain = Plaintext(SettingsStore::kDorodIni);
  // In the file the umlauts are single bytes, 0xFC and 0xF6, while the getter below gives the text
  // back in the encoding of the source.
  EXPECT_NE(plain.find("<Value>J\xFCrgen &amp; &lt;S\xF6hne&gt;</Value>"), std::string::npos);
  auto reopened = Open();
  std::string text;
  ASSERT_TRUE(reopened->GetCalibratedBy(text));
  EXPECT_EQ(text, "Jürgen & <Söhne>");
  ASSERT_TRUE(reopened->GetApprovedBy(text));
  EXPECT_EQ(text.size(), 254u);
  EXPECT_FALSE(reopened->GetApprovedTitle(text));
}

// Eight threads share one store, each with a key of its own. If two saves worked from the same old
// list, the later one would drop what the earlier one wrote, and the final count of 38 or one of
// the last values would be wrong.
TEST_F(SettingsStoreTest, ConcurrentSettersLoseNothing) {
  auto store = Open();
  constexpr int kThreads = 8;
  constexpr int kRounds = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it; the rest is captured by reference, so
    // the threads must be joined before store goes away.
    threads.emplace_back([&, t] {
      const std::string port = "COM" + std::to_string(t);
      for (int i = 0; i <= kRounds; ++i) {
        EXPECT_TRUE(store->SetInteger(port, i));
        int family = 0;
        EXPECT_TRUE(store->GetInteger(port, family));
        std::string days;
        store->GetLogDays(days);
      }
    });
  }
  for (auto& t : threads) t.join();
  auto reopened = Open();
  for (int t = 0; t < kThreads; ++t) {
    int family = 0;
    EXPECT_TRUE(reopened->GetInteger("COM" + std::to_string(t), family));
    EXPECT_EQ(family, kRounds);
  }
  EXPECT_EQ(reopened->DorodList().size(), 30u + kThreads);
}

// At start, the temporaries a killed write left are removed from the settings folder, the data
// folders and the folders the settings remember (a template folder, an export's file), whatever
// file they were for; other files stay.
TEST_F(SettingsStoreTest, StartRemovesAbandonedTemporariesFromEveryFolderWritten) {
  auto store = Open();
  const fs::path exports = dir_.path() / "exports";
  const fs::path templates = dir_.path() / "my templates";
  fs::create_directories(exports);
  fs::create_directories(templates);
  ASSERT_TRUE(store->SetRealTimeFilePath((exports / "readings.csv").string()));
  ASSERT_TRUE(store->SetTemplateFolder(templates.string() + "/"));
  // The temporary's name carries its writer's process number. A child that has ended and been
  // waited for gives a number that no longer belongs to a process; without waitpid it would still
  // be there as a zombie.
  const pid_t child = ::fork();  // a writer that is gone
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string name = ".x.dorod-" + std::to_string(child) + "-a1B2c3";
  const fs::path data = dir_.path() / "data" / "KivrelDorod";
  // One in the settings folder, one in a data folder and one in each remembered folder, so the
  // sweep must count 4. Datalog may not exist yet, hence the create_directories below.
  const fs::path abandoned[] = {folder_ / name, data / "Datalog" / name, exports / name, templates / name};
  for (const fs::path& path : abandoned) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "partial";
  }
  std::ofstream(exports / "readings.csv") << "kept";
  EXPECT_EQ(RemoveAbandonedProgramTemporaries(*store), 4);
  for (const fs::path& path : abandoned) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(exports / "readings.csv"));
}

// A writer killed in the middle of its write leaves the file it was replacing whole; the
// temporary it was writing, beside that file, is removed at the next start.
TEST_F(SettingsStoreTest, AWriterKilledMidWriteLeavesTheOldFileWholeAndItsTemporaryGoesAtTheNextStart) {
  auto store = Open();
  const fs::path exports = dir_.path() / "exports";
  fs::create_directories(exports);
  const fs::path target = exports / "readings.csv";
  ASSERT_TRUE(store->SetRealTimeFilePath(target.string()));
  const std::string old = "time,reading\n10:00,20.9\n";
  ASSERT_TRUE(WriteFileAtomically(target, std::string_view(old)));
  // Two pipes order the two processes: through written the child reports that part of the file is
  // out, and through hold it is kept waiting. Without them the kill could come before the first
  // write or after the exit.
  int written[2];
  int hold[2];
  ASSERT_EQ(::pipe(written), 0);
  ASSERT_EQ(::pipe(hold), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(written[0]);
    ::close(hold[1]);
    AtomicFileWriter writer(target);
    // Two of the writer's buffers: the first is in the temporary once the second is handed on,
    // so part of the file is there when the kill comes.
    const std::string buffer(1 << 20, 'x');
    // Each buffer is 1 048 576 bytes. No call finishes the file, so the target must keep its old
    // content.
    const bool part = writer.Open() && writer.Write(buffer) && writer.Write(buffer);
    const char done = part ? 1 : 0;
    (void)!::write(written[1], &done, 1);
    char never = 0;
    (void)!::read(hold[0], &never, 1);  // held here until killed
    ::_exit(0);
  }
  ::close(written[1]);
  ::close(hold[0]);
  char part = 0;
  // Waits for the report. The parent has closed its own write end, so a child that dies early
  // gives 0 bytes here, and the test fails instead of hanging.
  ASSERT_EQ(::read(written[0], &part, 1), 1);
  ASSERT_EQ(part, 1);
  ::kill(child, SIGKILL);
  int status = 0;
  // Reaps the child, so that its process number no longer belongs to a process when the sweep
  // comes.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ::close(written[0]);
  ::close(hold[1]);

  std::vector<fs::path> temporaries;
  for (const auto& entry : fs::directory_iterator(exports)) {
    if (entry.path() != target) temporaries.push_back(entry.path());
  }
  ASSERT_EQ(temporaries.size(), 1u);
  EXPECT_GT(fs::file_size(temporaries[0]), 0u) << "killed in the middle of its write";
  EXPECT_EQ(Slurp(target), old);

  EXPECT_EQ(RemoveAbandonedProgramTemporaries(*store), 1);  // the next start
  EXPECT_FALSE(fs::exists(temporaries[0]));
  EXPECT_EQ(Slurp(target), old);
}

}  // namespace

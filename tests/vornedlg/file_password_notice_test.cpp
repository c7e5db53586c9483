// The start-up question when the file password is lost beside enciphered settings, or does not
// open them: the user is told which line of which file to put back, and nothing changes unless
// they choose to start anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/app_folders.h"
#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/file_password_notice.h"
#include "vornedlg/vorne_app.h"

namespace {

namespace fs = std::filesystem;

constexpr char kPassword[] = "5E77A1E5-0000-4000-8000-00000000CAFE";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Both settings files with their default rows, enciphered with the password.
void WriteSettings(const fs::path& folder, const char* password) {
  FileCipher cipher;
  cipher.SetPassword(password);
  for (const auto& [name, rows] : {std::pair{SettingsStore::kDorodIni, SettingsStore::DorodDefaults()},
                                   std::pair{SettingsStore::kSysParaIni, SettingsStore::SysParaDefaults()}}) {
    const std::string plain = SettingsStore::BuildPlaintext(rows);
    ASSERT_TRUE(cipher.EncryptFile(
        std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), folder / name));
  }
}

TEST(FilePasswordNotice, LostPasswordAsksAndChangesNothingUnlessStartingAnew) {
  const struct {
    const char* name;
    const char* registry;
    const char* text;
  } cases[] = {
      {"missing", "[Other]\nk=v\n", "is missing"},
      {"cut", "[Security]\nFilePassword=5E77A1E5-000\n", "is not of the form"},
      // One digit changed (of the first 18, the ones the key is made of): well-formed, but the
      // settings were enciphered with the other.
      {"wrong", "[Security]\nFilePassword=5E77A1E6-0000-4000-8000-00000000CAFE\n", "does not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const fs::path file = home.path() / "KivrelDorod.ini";
    std::ofstream(file, std::ios::binary) << c.registry;
    WriteSettings(home.path(), kPassword);
    const std::string dorod = Slurp(home.path() / "Dorod.Ini");
    const std::string sysPara = Slurp(home.path() / "SysPara.Ini");
    AppRegistry registry(file);

    FakePrompt quit;
    quit.ExpectMessage(Prompt::Answer::kNo);
    EXPECT_FALSE(SettleFilePassword(quit, nullptr, registry));
    ASSERT_EQ(quit.prompts.size(), 1u);
    const QString text = quit.prompts.front().text;
    EXPECT_TRUE(text.contains(QLatin1String(c.text))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(file.string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Security] FilePassword="))) << text.toStdString();
    EXPECT_EQ(quit.prompts.front().buttons, Prompt::Buttons::kYesNo);
    EXPECT_EQ(Slurp(file), c.registry);
    EXPECT_TRUE(Slurp(home.path() / "Dorod.Ini") == dorod);
    EXPECT_TRUE(Slurp(home.path() / "SysPara.Ini") == sysPara);
    EXPECT_FALSE(fs::exists(home.path() / "Dorod.Ini.bad.1"));

    FakePrompt anew;
    anew.ExpectMessage(Prompt::Answer::kYes);
    EXPECT_TRUE(SettleFilePassword(anew, nullptr, registry));
    EXPECT_TRUE(FilePassword::IsWellFormed(registry.Get(FilePassword::kGroup, FilePassword::kKey).value_or("")));
  }
}

TEST(FilePasswordNotice, SoundPasswordOrFirstStartAsksNothing) {
  TempDir home;
  const fs::path file = home.path() / "KivrelDorod.ini";
  FakePrompt prompt;
  AppRegistry registry(file);
  EXPECT_TRUE(SettleFilePassword(prompt, nullptr, registry)) << "a first start";
  EXPECT_FALSE(fs::exists(file)) << "the password is made by the settings' start, not here";
  ASSERT_TRUE(registry.Set(FilePassword::kGroup, FilePassword::kKey, kPassword));
  WriteSettings(home.path(), kPassword);
  EXPECT_TRUE(SettleFilePassword(prompt, nullptr, registry));
  // One file that the password opens is enough: the other is damaged, and the settings' start
  // keeps it aside.
  std::ofstream(home.path() / "Dorod.Ini", std::ios::binary) << "damaged";
  EXPECT_TRUE(SettleFilePassword(prompt, nullptr, registry));
  EXPECT_TRUE(prompt.prompts.empty());
}

// The program's start: with a password that opens neither settings file, nothing reads, keeps
// aside or rewrites them before the user has chosen. Played in a fresh run of this program: the
// settings store is the process's own and opens once, so a test before this one may have opened
// it already, elsewhere.
void PlayTheStartWithAWrongPassword() {
  TempDir home;
  ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
  const fs::path folder = AppFolders::ConfigRoot();
  fs::create_directories(folder);
  WriteSettings(folder, kPassword);
  const std::string dorod = Slurp(folder / "Dorod.Ini");
  AppRegistry registry;
  EXPECT_TRUE(registry.Set(FilePassword::kGroup, FilePassword::kKey, "5E77A1E6-0000-4000-8000-00000000CAFE"));

  FakePrompt quit;
  quit.ExpectMessage(Prompt::Answer::kNo);
  EXPECT_FALSE(CVorneApp::OpenSettings(quit, registry));
  EXPECT_EQ(quit.prompts.size(), 1u);
  EXPECT_TRUE(Slurp(folder / "Dorod.Ini") == dorod);
  EXPECT_FALSE(fs::exists(folder / "Dorod.Ini.bad.1"));

  FakePrompt anew;
  anew.ExpectMessage(Prompt::Answer::kYes);
  EXPECT_TRUE(CVorneApp::OpenSettings(anew, registry));
  EXPECT_TRUE(Slurp(folder / "Dorod.Ini.bad.1") == dorod) << "kept aside once the user chose";
  EXPECT_EQ(GetSettingsStore().DorodList(), SettingsStore::DorodDefaults());
}

TEST(FilePasswordNotice, TheStartAsksBeforeTheSettingsAreOpened) {
  // "threadsafe" runs the statement in a new run of this program, not in a copy of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PlayTheStartWithAWrongPassword();
        std::fflush(stdout);  // the failures, if any, before the quick exit
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

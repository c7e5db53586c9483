// The start-up question when the file password is lost beside enciphered settings: the user is
// told which line of which file to put back, and nothing changes unless they choose to start anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "utils/kivrel/file_password.h"
#include "vornedlg/file_password_notice.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FilePasswordNotice, LostPasswordAsksAndChangesNothingUnlessStartingAnew) {
  const struct {
    const char* name;
    const char* registry;
  } cases[] = {
      {"missing", "[Other]\nk=v\n"},
      {"cut", "[Security]\nFilePassword=5E77A1E5-000\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    const fs::path file = home.path() / "KivrelDorod.ini";
    std::ofstream(file, std::ios::binary) << c.registry;
    std::ofstream(home.path() / "Dorod.Ini", std::ios::binary) << "enciphered";
    AppRegistry registry(file);

    FakePrompt quit;
    quit.ExpectMessage(Prompt::Answer::kNo);
    EXPECT_FALSE(SettleFilePassword(quit, nullptr, registry));
    ASSERT_EQ(quit.prompts.size(), 1u);
    const QString text = quit.prompts.front().text;
    EXPECT_TRUE(text.contains(QString::fromStdString(file.string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Security] FilePassword="))) << text.toStdString();
    EXPECT_EQ(quit.prompts.front().buttons, Prompt::Buttons::kYesNo);
    EXPECT_EQ(Slurp(file), c.registry);
    EXPECT_EQ(Slurp(home.path() / "Dorod.Ini"), "enciphered");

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
  ASSERT_TRUE(registry.Set(FilePassword::kGroup, FilePassword::kKey, FilePassword::MakeRandom()));
  std::ofstream(home.path() / "SysPara.Ini", std::ios::binary) << "enciphered";
  EXPECT_TRUE(SettleFilePassword(prompt, nullptr, registry));
  EXPECT_TRUE(prompt.prompts.empty());
}

}  // namespace

// The notice at start of a settings file the program cannot read: named with the copy kept
// aside, given once, and the file left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "vornedlg/registry_notice.h"

namespace {

namespace fs = std::filesystem;

TEST(RegistryNotice, TellsOfAnUnreadableSettingsFileWithItsCopy) {
  TempDir home;
  const fs::path file = home.path() / "KivrelDorod.ini";
  {
    std::ofstream out(file, std::ios::binary);
    out << "[Security]\nFilePassword=P1\n" << std::string(5 * 1024 * 1024, 'x') << "\n";
  }
  const auto size = fs::file_size(file);
  AppRegistry registry(file);
  FakePrompt prompt;
  prompt.ExpectMessage();
  EXPECT_TRUE(TellIfRegistryUnreadable(prompt, nullptr, registry));
  ASSERT_EQ(prompt.messages.size(), 1);
  const QString text = prompt.messages.front();
  EXPECT_TRUE(text.contains(QString::fromStdString(file.string()))) << text.toStdString();
  const fs::path copy = file.string() + ".bad.1";
  EXPECT_TRUE(text.contains(QString::fromStdString(copy.string()))) << text.toStdString();
  EXPECT_EQ(prompt.prompts.front().icon, Prompt::Icon::kWarning);
  EXPECT_EQ(fs::file_size(file), size) << "the file itself stays as it was";
  EXPECT_EQ(fs::file_size(copy), size);

  // A change is still refused, and makes no second copy.
  EXPECT_FALSE(registry.Set("Settings", "Port", "3"));
  EXPECT_FALSE(fs::exists(file.string() + ".bad.2"));
  EXPECT_EQ(fs::file_size(file), size);
}

TEST(RegistryNotice, SaysNothingOfASoundOrMissingFile) {
  TempDir home;
  const fs::path file = home.path() / "KivrelDorod.ini";
  FakePrompt prompt;
  EXPECT_FALSE(TellIfRegistryUnreadable(prompt, nullptr, AppRegistry(file)));
  {
    std::ofstream out(file, std::ios::binary);
    out << "\xEF\xBB\xBF[Security]\nFilePassword=P1\n";
  }
  EXPECT_FALSE(TellIfRegistryUnreadable(prompt, nullptr, AppRegistry(file)));
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_FALSE(fs::exists(file.string() + ".bad.1"));
}

}  // namespace

// The file password setting: made once in GUID form, kept in the user-only registry file, and a
// configured value used as it stands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "platform/app_registry.h"
#include "support/temp_dir.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"

namespace {

TEST(FilePassword, FirstStartMakesAndKeepsARandomGuid) {
  TempDir dir;
  AppRegistry registry(dir.path() / "KivrelDorod.ini");
  const auto made = FilePassword::LoadOrCreate(registry);
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(std::regex_match(
      *made, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
  EXPECT_EQ(FilePassword::LoadOrCreate(registry), made);
  EXPECT_NE(FilePassword::MakeRandom(), *made);
  struct stat st {};
  ASSERT_EQ(::stat(registry.File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FilePassword, ConfiguredValueIsUsedAsItStands) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  AppRegistry registry;
  ASSERT_TRUE(registry.Set(FilePassword::kGroup, FilePassword::kKey, "from-elsewhere"));
  FileCipher cipher;
  ASSERT_TRUE(FilePassword::ApplyTo(cipher));
  const std::vector<std::uint8_t> plain = {1, 2, 3};
  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> b;
  ASSERT_TRUE(cipher.EncryptBuffer(plain, a));
  FileCipher reference;
  reference.SetPassword("from-elsewhere");
  ASSERT_TRUE(reference.EncryptBuffer(plain, b));
  EXPECT_EQ(a, b);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

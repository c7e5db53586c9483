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

// Follows the file password from its registry entry to the cipher. LoadOrCreate returns the stored
// value or makes one on first start, Check names what is wrong with an entry, StartAnew replaces a
// bad one, and ApplyTo hands the value to a FileCipher. Each test keeps its registry in a
// temporary folder, either by giving the file path or by pointing XDG_CONFIG_HOME there.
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
  // The mask keeps only the permission bits; 0600 is read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(FilePassword, ConfiguredValueIsUsedAsItStands) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  // Built after XDG_CONFIG_HOME is set, so it uses the same location as ApplyTo, which is given no
  // registry.
  AppRegistry registry;
  ASSERT_TRUE(registry.Set(FilePassword::kGroup, FilePassword::kKey, "0E15E4E7-0000-4000-8000-00000000E15E"));
  FileCipher cipher;
  ASSERT_TRUE(FilePassword::ApplyTo(cipher));
  const std::vector<std::uint8_t> plain = {1, 2, 3};
  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> b;
  ASSERT_TRUE(cipher.EncryptBuffer(plain, a));
  FileCipher reference;
  reference.SetPassword("0E15E4E7-0000-4000-8000-00000000E15E");
  ASSERT_TRUE(reference.EncryptBuffer(plain, b));
  // The password is compared through its effect: with a fixed IV, equal plaintext and equal keys
  // give equal ciphertext.
  EXPECT_EQ(a, b);
  ::unsetenv("XDG_CONFIG_HOME");
}

// Only the program's own form is taken: a value cut or typed by hand is refused, never used
// to encipher or to decide that a first start is under way.
TEST(FilePassword, OnlyTheProgramsFormIsWellFormed) {
  // The form is 36 characters: upper-case hex groups of 8, 4, 4, 4 and 12 joined by hyphens. Each
  // bad value breaks it in its own way, such as a trailing space, an underscore for a hyphen, or a
  // G.
  const struct {
    const char* value;
    bool wellFormed;
  } cases[] = {
      {"5E77A1E5-0000-4000-8000-00000000CAFE", true},  {"5E77A1E5-000", false},
      {"5e77a1e5-0000-4000-8000-00000000cafe", false}, {"5E77A1E5-0000-4000-8000-00000000CAFE ", false},
      {"5E77A1E500004000800000000000CAFE", false},     {"5E77A1E5-0000-4000-8000-00000000CAFEE", false},
      {"5E77A1E5-0000-4000-8000-00000000CAF", false},  {"5E77A1E5-0000-4000-8000_00000000CAFE", false},
      {"5E77A1E5-0000-4000-8000-00000000CAFG", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FilePassword::IsWellFormed(c.value), c.wellFormed) << c.value;
  EXPECT_TRUE(FilePassword::IsWellFormed(FilePassword::MakeRandom()));

  TempDir dir;
  AppRegistry registry(dir.path() / "KivrelDorod.ini");
  // Set stores the cut value as given; the form is judged when the password is read.
  ASSERT_TRUE(registry.Set(FilePassword::kGroup, FilePassword::kKey, "5E77A1E5-000"));
  EXPECT_EQ(FilePassword::Check(registry), FilePassword::Problem::kMalformed);
  // No replacement is made here, since files enciphered under the old password could not be read
  // with a new one.
  EXPECT_EQ(FilePassword::LoadOrCreate(registry), std::nullopt);
  EXPECT_EQ(registry.Get(FilePassword::kGroup, FilePassword::kKey), "5E77A1E5-000") << "kept for the user to mend";
  ASSERT_TRUE(FilePassword::StartAnew(registry));
  EXPECT_EQ(FilePassword::Check(registry), std::nullopt);
  EXPECT_TRUE(FilePassword::IsWellFormed(*FilePassword::LoadOrCreate(registry)));
}

}  // namespace

// Secrets in memory: the process can be kept out of core dumps, a wiped secret leaves no byte
// of itself in the buffer that held it, and the registry (file password, access codes) leaves
// none of its settings in the memory it read, parsed and wrote them in.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_registry.h"
#include "platform/secret_memory.h"
#include "platform/wiping_memory_resource.h"
#include "support/temp_dir.h"

namespace {

TEST(SecretMemory, TheProcessIsNoLongerDumpable) {
  // In a child, so that this test program stays as it was.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const bool kept = KeepOutOfCoreDumps();
    ::_exit(kept && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SecretMemory, AWipedSecretLeavesNothingInItsBuffer) {
  std::string password(40, 'P');
  password = "SHORTER";  // the longer text's bytes still lie behind it
  const char* buffer = password.data();
  const std::size_t capacity = password.capacity();
  WipeSecret(password);
  EXPECT_TRUE(password.empty());
  ASSERT_EQ(password.data(), buffer);
  EXPECT_TRUE(std::all_of(buffer, buffer + capacity, [](char c) { return c == '\0'; }));

  std::u16string wide(30, u'Q');
  const char16_t* wideBuffer = wide.data();
  WipeSecret(wide);
  EXPECT_TRUE(std::all_of(wideBuffer, wideBuffer + 30, [](char16_t c) { return c == u'\0'; }));
}

// Memory the test owns and never gives back: what a registry call left in it can be read
// afterwards, wiped or not.
class Arena {
 public:
  explicit Arena(bool wiping) : bytes_(1 << 20), arena_(bytes_.data(), bytes_.size(), std::pmr::null_memory_resource()),
                                wiping_(&arena_), memory_(wiping ? static_cast<std::pmr::memory_resource*>(&wiping_) : &arena_) {}
  std::pmr::memory_resource* Memory() { return memory_; }
  bool Holds(std::string_view text) const {
    return std::search(bytes_.begin(), bytes_.end(), text.begin(), text.end()) != bytes_.end();
  }

 private:
  std::vector<char> bytes_;
  std::pmr::monotonic_buffer_resource arena_;
  WipingMemoryResource wiping_;
  std::pmr::memory_resource* memory_;
};

// Every kind of call reads the whole file, and a change writes it whole again: none may leave
// the password or the access code behind, whether it was asked for or not. Through an arena that
// does not wipe, the same calls do leave them, so the search would find them.
TEST(SecretMemory, TheRegistryLeavesNoSettingInItsMemory) {
  const TempDir dir;
  const auto file = dir.path() / "registry.ini";
  const std::string password = "5E1F0A2B-3C4D-5E6F-7A8B-9C0D1E2F3A4B";
  const std::string accessCode = "QWERTYUI";  // short enough to sit inside a string object
  const auto reset = [&] {
    std::ofstream out(file, std::ios::trunc);
    out << "; kept by the user\n[General]\nLanguage=en\n[Security]\nFilePassword=" << password
        << "\n[Instrument]\nAccessCode=\"" << accessCode << "\"\n[Grid]\nWidth=120\n";
  };
  const struct {
    const char* name;
    std::function<void(AppRegistry&)> call;
  } calls[] = {
      {"get the password", [](AppRegistry& r) { EXPECT_TRUE(r.Get("Security", "FilePassword")); }},
      {"get another key", [](AppRegistry& r) { EXPECT_EQ(r.GetOr("Grid", "Width", ""), "120"); }},
      {"entries of another group", [](AppRegistry& r) { EXPECT_EQ(r.Entries("General").size(), 1u); }},
      {"set another key", [](AppRegistry& r) { EXPECT_TRUE(r.Set("Grid", "Height", std::string(300, 'h'))); }},
      {"get or set the code", [](AppRegistry& r) { EXPECT_TRUE(r.GetOrSet("Instrument", "AccessCode", "ASDFGHJK")); }},
      {"replace another group", [](AppRegistry& r) { EXPECT_TRUE(r.ReplaceGroup("Grid", {{"Width", "80"}})); }},
      {"remove another key", [](AppRegistry& r) { EXPECT_TRUE(r.Remove("General", "Language")); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    for (const bool wiping : {true, false}) {
      SCOPED_TRACE(wiping ? "wiping" : "not wiping");
      reset();
      Arena arena(wiping);
      {
        AppRegistry registry(file, arena.Memory());
        c.call(registry);
      }
      EXPECT_EQ(arena.Holds(password), !wiping);
      EXPECT_EQ(arena.Holds(accessCode), !wiping);
    }
  }
}

}  // namespace

// Secrets in memory: the process can be kept out of core dumps, and a wiped secret leaves no
// byte of itself in the buffer that held it.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/secret_memory.h"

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

}  // namespace

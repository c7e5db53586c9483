#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/app_registry.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"

// Points the registry replacement at `folder` (through XDG_CONFIG_HOME) and stores `password`
// as the file password there, so that readers which take the password from the registry use
// the one the test enciphers with. Also gives it to `cipher`.
class ScopedFilePassword {
 public:
  ScopedFilePassword(const std::filesystem::path& folder, const char* password,
                     FileCipher& cipher) {
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, password));
    cipher.SetPassword(password);
  }
  ~ScopedFilePassword() { ::unsetenv("XDG_CONFIG_HOME"); }
  ScopedFilePassword(const ScopedFilePassword&) = delete;
  ScopedFilePassword& operator=(const ScopedFilePassword&) = delete;
};

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

// The workbooks tests/scripts/workbook_fixtures.py writes (xlwt and openpyxl), made once per
// test program in a temporary folder.
inline std::filesystem::path GeneratedWorkbook(const char* name) {
  static const std::unique_ptr<TempDir> folder = [] {
    auto made = std::make_unique<TempDir>();
    int rc = -1;
    const std::string out =
        RunCommand("/usr/bin/python3 " + (TestSourceDir() / "scripts/workbook_fixtures.py").string() +
                       " " + made->path().string() + " 2>&1",
                   &rc);
    EXPECT_EQ(rc, 0) << out;
    return made;
  }();
  return folder->path() / name;
}

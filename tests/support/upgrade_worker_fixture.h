/*
 * Packages are written with the fixture's cipher into its own temporary folder, and the unpackager
 * is built on that same cipher. The sink keeps product ids, sensor slots and endings in separate
 * lists, so order holds within a list but not between them. GoogleTest makes a new fixture for
 * each test, so folder and file numbers start afresh.
 */
#pragma once

// What the upgrade worker's tests share: a sink that records every report, the package files
// they write, the fake sleeper and the captured log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "model/firmware/upgrade_run_sink.h"
#include "protocol/fmunpackager.h"
#include "support/fake_sleeper.h"
#include "support/fake_upgrade_device.h"
#include "support/firmware_package_writer.h"
#include "support/glog_capture.h"
#include "support/scoped_file_password.h"
#include "support/temp_dir.h"
#include "utils/kivrel/kvcommon.h"

class RecordingRunSink final : public UpgradeRunSink {
 public:
  void ProgressChanged(int) override {}
  void ShowProductName(std::uint32_t id) override { names.push_back(id); }
  void ShowVersionStep(const char*, const char*) override {}
  void ShowSensorSlot(int slot) override { slots.push_back(slot); }
  void UpgradeEnded(std::uint16_t code, std::string text) override { ends.push_back({code, text}); }

  struct End {
    std::uint16_t code;
    std::string text;
  };
  std::vector<std::uint32_t> names;
  std::vector<int> slots;
  std::vector<End> ends;
};

class UpgradeWorkerFixture : public ::testing::Test {
 protected:
  static std::string Text(unsigned id) { return GetCommonUtils().LoadUiText(id); }
  // Pads to eight uppercase digits: 0x1A gives "0x0000001A", ten characters and a terminator,
  // which fit the buffer.
  static std::string Hex(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
  }
  static FakeUpgradeDevice Device(std::uint32_t id, std::string version = "1.0.0") {
    FakeUpgradeDevice d;
    d.loader.productId = id;
    d.loader.version = std::move(version);
    return d;
  }

  // A package file of these entries.
  std::string WritePackage(const std::vector<package_writer::Package>& packages) {
    // The counter rises first, so names run p1.kfw, p2.kfw and a later package leaves earlier ones
    // in place.
    const auto path = dir_.path() / ("p" + std::to_string(++files_) + ".kfw");
    // A failed write marks the test failed, yet the path is still returned.
    EXPECT_TRUE(package_writer::WritePackage(path, cipher_,
                                             package_writer::Manifest(package_writer::Multi(packages))));
    return path.string();
  }

  std::size_t SleepsOf(std::chrono::milliseconds ms) {
    const auto sleeps = sleeper_.Sleeps();
    return static_cast<std::size_t>(std::count(sleeps.begin(), sleeps.end(), ms));
  }

  TempDir dir_;
  FileCipher cipher_;
  // Must stay below dir_ and cipher_: members are built in declaration order, and this one takes
  // both.
  ScopedFilePassword password_{dir_.path(), "3A1D0F00-0000-4000-8000-0000000000E2", cipher_};
  FmUnpackager packages_{cipher_};
  FakeSleeper sleeper_;
  GlogCapture log_;
  int files_ = 0;
};

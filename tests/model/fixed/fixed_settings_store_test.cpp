// The settings held of fixed detectors between upgrade runs: which detector gets them back, which
// run holds and which drops them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/fixed/fixed_gas.h"
#include "model/fixed/fixed_settings_store.h"
#include "model/fixed/fixed_write_back.h"
#include "support/scripted_fixed_question.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::uint32_t kGx412 = 0x00080002;
constexpr std::uint32_t kGx411 = 0x00080001;
const std::string kLink = "/dev/ttyS7";
const std::string kOtherLink = "/dev/ttyS8";

FixedGas::Settings SettingsOf(std::uint32_t id, const std::string& sn, std::uint32_t highAlarm) {
  FixedGas::Settings s;
  s.instrumentId = id;
  sn.copy(s.serialNumber.data(), s.serialNumber.size() - 1);
  s.feature = FixedGas::kRestoreFeatureBit;  // as the write-back sets it
  s.writeMask = FixedGas::kWritableParameters;
  s.parameters[0] = highAlarm;
  s.dockedInstrumentId = 0xFFFE002B;
  return s;
}

// Each detector's settings are held for it alone: found again only by a detector that reports
// the same id and serial number on the same link, offered (by HeldFor) to one that cannot show its
// serial number, and never replaced by another detector's.
TEST(FixedSettingsStoreTest, HeldSettingsAreFoundOnlyByTheDetectorTheyWereReadFrom) {
  FixedSettingsStore store;
  store.Hold(kLink, SettingsOf(kGx412, "FIXED0000042", 200));
  store.Hold(kLink, SettingsOf(kGx412, "FIXED0000043", 300));
  store.Hold(kOtherLink, SettingsOf(kGx412, "FIXED0000042", 400));
  store.Hold("", SettingsOf(kGx412, "FIXED0000044", 500));
  struct Case {
    const char* name;
    std::string link;
    FixedSettingsStore::Detector detector;
    std::optional<std::uint32_t> found;  // the high alarm of the settings found
  } cases[] = {
      {"running, its serial number", kLink, {kGx412, "FIXED0000042"}, 200},
      {"the second detector on the link", kLink, {kGx412, "FIXED0000043"}, 300},
      {"its serial number on another link", kOtherLink, {kGx412, "FIXED0000042"}, 400},
      {"in its boot loader", kLink, {kGx412, std::nullopt}, std::nullopt},
      {"another serial number", kLink, {kGx412, "FIXED0000045"}, std::nullopt},
      {"a serial number reset", kLink, {kGx412, "000000000000"}, std::nullopt},
      {"another model, the same serial number", kLink, {kGx411, "FIXED0000042"}, std::nullopt},
      {"no link", "", {kGx412, "FIXED0000044"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<FixedGas::Settings> found = store.For(c.link, c.detector);
    EXPECT_EQ(found.has_value(), c.found.has_value()) << c.name;
    if (found && c.found) {
      EXPECT_EQ(found->parameters[0], *c.found) << c.name;
      EXPECT_EQ(found->SerialNumberText(), *c.detector.serialNumber) << c.name;
    }
  }
  const auto serialNumbers = [&](const std::string& link, std::uint32_t id) {
    std::vector<std::string> sns;
    for (const FixedGas::Settings& held : store.HeldFor(link, id)) sns.push_back(held.SerialNumberText());
    return sns;
  };
  EXPECT_EQ(serialNumbers(kLink, kGx412), (std::vector<std::string>{"FIXED0000042", "FIXED0000043"}));
  EXPECT_EQ(serialNumbers(kOtherLink, kGx412), std::vector<std::string>{"FIXED0000042"});
  EXPECT_TRUE(serialNumbers(kLink, kGx411).empty());
  EXPECT_TRUE(serialNumbers("", kGx412).empty());
}

TEST(FixedSettingsStoreTest, HoldReplacesOnlyTheSameDetectorsAndDropForgetsOnlyIt) {
  FixedSettingsStore store;
  const FixedGas::Settings second = SettingsOf(kGx412, "FIXED0000043", 300);
  store.Hold(kLink, SettingsOf(kGx412, "FIXED0000042", 200));
  store.Hold(kLink, second);
  store.Hold(kOtherLink, SettingsOf(kGx412, "FIXED0000042", 400));
  EXPECT_EQ(store.For(kLink, {kGx412, "FIXED0000042"})->parameters[0], 200u) << "replaced by another detector's";
  store.Hold(kLink, SettingsOf(kGx412, "FIXED0000042", 250));
  EXPECT_EQ(store.For(kLink, {kGx412, "FIXED0000042"})->parameters[0], 250u) << "its own not replaced";
  EXPECT_EQ(store.HeldFor(kLink, kGx412).size(), 2u);
  store.Drop(kLink, SettingsOf(kGx412, "FIXED0000042", 0));
  EXPECT_FALSE(store.For(kLink, {kGx412, "FIXED0000042"}));
  EXPECT_TRUE(store.For(kLink, {kGx412, "FIXED0000043"}) == second) << "another detector's dropped";
  EXPECT_EQ(store.For(kOtherLink, {kGx412, "FIXED0000042"})->parameters[0], 400u) << "another link's dropped";
}

// A run's write-back on a link that does not open: what it chose is what it put into the model,
// and what it holds at its end.
class FixedWriteBackTest : public ::testing::Test {
 protected:
  // A model on the link, with the settings a configuration read gave, if any.
  static std::unique_ptr<FixedGas> Model(std::uint32_t id, const std::optional<FixedGas::Settings>& read) {
    auto model = std::make_unique<FixedGas>();
    auto entry = std::make_shared<DeviceEntry>();
    entry->path = kLink;
    model->SetDeviceEntry(entry);
    model->SetInstrumentId(id);
    if (read) model->UseSettings(*read);
    return model;
  }
};

// Two detectors' settings held on the link. A detector that reported its serial number gets only
// its own; one that reported none gets those the user says are its own, asked before its run
// changes it, one serial number after another, or none. What is held stays, whoever ran.
TEST_F(FixedWriteBackTest, HeldSettingsAreWrittenOnlyIntoTheDetectorTheyWereReadFrom) {
  const FixedGas::Settings first = SettingsOf(kGx412, "FIXED0000042", 200);
  const FixedGas::Settings second = SettingsOf(kGx412, "FIXED0000043", 300);
  const FixedGas::Settings factory = SettingsOf(kGx412, "000000000000", 0);
  const FixedGas::Settings another = SettingsOf(kGx412, "FIXED0000044", 100);
  using Sns = std::vector<std::string>;
  struct Case {
    const char* name;
    std::uint32_t id;
    std::optional<FixedGas::Settings> read;
    bool asked;  // the run asked before changing the detector
    Sns yes;     // the serial numbers the user says yes to
    Sns questions;
    std::optional<FixedGas::Settings> written;
  } cases[] = {
      {"in its boot loader, yes to the first", kGx412, std::nullopt, true, {"FIXED0000042"}, {"FIXED0000042"}, first},
      {"in its boot loader, no, then yes", kGx412, std::nullopt, true, {"FIXED0000043"},
       {"FIXED0000042", "FIXED0000043"}, second},
      {"in its boot loader, no to each", kGx412, std::nullopt, true, {}, {"FIXED0000042", "FIXED0000043"},
       std::nullopt},
      {"in its boot loader, never asked", kGx412, std::nullopt, false, {"FIXED0000042"}, {}, std::nullopt},
      {"another model in its boot loader", kGx411, std::nullopt, true, {"FIXED0000042"}, {}, std::nullopt},
      {"read since with the same serial number", kGx412, SettingsOf(kGx412, "FIXED0000043", 0), true,
       {"FIXED0000042"}, {}, second},
      {"another detector's read", kGx412, another, true, {"FIXED0000042"}, {}, another},
      {"its serial number reset", kGx412, factory, true, {"FIXED0000042"}, {}, factory},
  };
  for (const Case& c : cases) {
    FixedSettingsStore store;
    store.Hold(kLink, first);
    store.Hold(kLink, second);
    ScriptedFixedQuestion question;
    question.yes = c.yes;
    const std::unique_ptr<FixedGas> model = Model(c.id, c.read);
    FixedWriteBack writeBack(*model, store, &question);
    if (c.asked) writeBack.ChooseBeforeChange();
    EXPECT_FALSE(writeBack.WriteSettings()) << c.name;
    EXPECT_FALSE(writeBack.WriteIdentity()) << c.name;
    EXPECT_EQ(question.asked, c.questions) << c.name;
    EXPECT_EQ(model->SettingsRead().has_value(), c.written.has_value()) << c.name;
    if (c.written) {
      EXPECT_TRUE(*model->SettingsRead() == *c.written) << c.name;
    }
    // Not written back after a changed flash: what the run chose is held for the next run, and
    // neither detector's held settings are replaced.
    writeBack.EndRun(true);
    EXPECT_TRUE(store.For(kLink, {kGx412, "FIXED0000042"}) == first) << c.name;
    EXPECT_TRUE(store.For(kLink, {kGx412, "FIXED0000043"}) == second) << c.name;
    if (c.written) {
      EXPECT_TRUE(store.For(kLink, {kGx412, c.written->SerialNumberText()}) == c.written) << c.name;
    }
    EXPECT_EQ(store.HeldFor(kLink, kGx412).size(), c.written && *c.written != first && *c.written != second ? 3u : 2u)
        << c.name;
  }
}

TEST_F(FixedWriteBackTest, ARunHoldsWhatItReadOnlyWhenItChangedAFlashAndWroteNothingBack) {
  const FixedGas::Settings read = SettingsOf(kGx412, "FIXED0000042", 200);
  for (const bool flashChanged : {true, false}) {
    FixedSettingsStore store;
    const std::unique_ptr<FixedGas> model = Model(kGx412, read);
    FixedWriteBack writeBack(*model, store, nullptr);
    // A later read in the run does not change what was read before it.
    model->UseSettings(SettingsOf(kGx412, "FIXED0000042", 0));
    writeBack.EndRun(flashChanged);
    const std::optional<FixedGas::Settings> held = store.For(kLink, {kGx412, "FIXED0000042"});
    EXPECT_EQ(held.has_value(), flashChanged);
    if (held) {
      EXPECT_TRUE(*held == read);
    }
  }
}

}  // namespace

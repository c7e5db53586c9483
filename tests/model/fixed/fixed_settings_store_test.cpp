// The settings held of fixed detectors between upgrade runs: which detector gets them back, which
// run holds and which drops them.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "model/fixed/fixed_gas.h"
#include "model/fixed/fixed_settings_store.h"
#include "model/fixed/fixed_write_back.h"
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

TEST(FixedSettingsStoreTest, HeldSettingsGoOnlyToTheDetectorTheyWereReadFrom) {
  const FixedGas::Settings held = SettingsOf(kGx412, "FIXED0000042", 200);
  struct Case {
    const char* name;
    std::string link;
    FixedSettingsStore::Detector detector;
    bool found;
  } cases[] = {
      {"in its boot loader, same link and id", kLink, {kGx412, std::nullopt}, true},
      {"running, same serial number", kLink, {kGx412, "FIXED0000042"}, true},
      {"another link", kOtherLink, {kGx412, std::nullopt}, false},
      {"another model on the link", kLink, {kGx411, std::nullopt}, false},
      {"another serial number", kLink, {kGx412, "FIXED0000043"}, false},
      {"a serial number reset", kLink, {kGx412, "000000000000"}, false},
  };
  for (const Case& c : cases) {
    FixedSettingsStore store;
    store.Hold(kLink, held);
    const std::optional<FixedGas::Settings> found = store.For(c.link, c.detector);
    EXPECT_EQ(found.has_value(), c.found) << c.name;
    if (found) {
      EXPECT_TRUE(*found == held) << c.name;
    }
  }
}

TEST(FixedSettingsStoreTest, HoldReplacesDropForgetsAndNoLinkHoldsNothing) {
  FixedSettingsStore store;
  store.Hold(kLink, SettingsOf(kGx412, "FIXED0000042", 200));
  store.Hold(kLink, SettingsOf(kGx412, "FIXED0000042", 300));
  store.Hold(kOtherLink, SettingsOf(kGx412, "FIXED0000042", 400));
  store.Hold("", SettingsOf(kGx412, "FIXED0000042", 500));
  EXPECT_EQ(store.For(kLink, {kGx412, std::nullopt})->parameters[0], 300u);
  EXPECT_FALSE(store.For("", {kGx412, std::nullopt}));
  store.Drop(kLink);
  EXPECT_FALSE(store.For(kLink, {kGx412, std::nullopt}));
  EXPECT_EQ(store.For(kOtherLink, {kGx412, std::nullopt})->parameters[0], 400u) << "another link's dropped";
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
  FixedSettingsStore store_;
};

TEST_F(FixedWriteBackTest, HeldSettingsAreWrittenOverWhatWasReadSinceOnlyForTheSameDetector) {
  const FixedGas::Settings held = SettingsOf(kGx412, "FIXED0000042", 200);
  const FixedGas::Settings factory = SettingsOf(kGx412, "000000000000", 0);
  const FixedGas::Settings another = SettingsOf(kGx412, "FIXED0000043", 100);
  struct Case {
    const char* name;
    std::uint32_t id;
    std::optional<FixedGas::Settings> read;
    std::optional<FixedGas::Settings> written;
  } cases[] = {
      {"in its boot loader, nothing read", kGx412, std::nullopt, held},
      {"read since with the same serial number", kGx412, SettingsOf(kGx412, "FIXED0000042", 0), held},
      {"another model in its boot loader", kGx411, std::nullopt, std::nullopt},
      {"another detector's read", kGx412, another, another},
      {"its serial number reset", kGx412, factory, factory},
  };
  for (const Case& c : cases) {
    store_.Hold(kLink, held);
    const std::unique_ptr<FixedGas> model = Model(c.id, c.read);
    FixedWriteBack writeBack(*model, store_);
    EXPECT_FALSE(writeBack.WriteSettings()) << c.name;
    EXPECT_FALSE(writeBack.WriteIdentity()) << c.name;
    EXPECT_EQ(model->SettingsRead().has_value(), c.written.has_value()) << c.name;
    if (c.written) {
      EXPECT_TRUE(*model->SettingsRead() == *c.written) << c.name;
    }
    // Not written back after a changed flash: held for the next run, the settings held before
    // kept unless this run chose its own.
    writeBack.EndRun(true);
    const std::optional<FixedGas::Settings> kept = store_.For(kLink, {kGx412, std::nullopt});
    ASSERT_TRUE(kept) << c.name;
    EXPECT_TRUE(*kept == (c.written ? *c.written : held)) << c.name;
  }
}

TEST_F(FixedWriteBackTest, ARunHoldsWhatItReadOnlyWhenItChangedAFlashAndWroteNothingBack) {
  const FixedGas::Settings read = SettingsOf(kGx412, "FIXED0000042", 200);
  for (const bool flashChanged : {true, false}) {
    FixedSettingsStore store;
    const std::unique_ptr<FixedGas> model = Model(kGx412, read);
    FixedWriteBack writeBack(*model, store);
    // A later read in the run does not change what was read before it.
    model->UseSettings(SettingsOf(kGx412, "FIXED0000042", 0));
    writeBack.EndRun(flashChanged);
    const std::optional<FixedGas::Settings> held = store.For(kLink, {kGx412, std::nullopt});
    EXPECT_EQ(held.has_value(), flashChanged);
    if (held) {
      EXPECT_TRUE(*held == read);
    }
  }
}

}  // namespace

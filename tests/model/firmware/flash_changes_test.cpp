// The record of what a run changed in the flash: which part an image belongs to, when the part
// holds half an image, and whose flash changed.
#include "model/firmware/flash_changes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kModuleA = 0xFFFE0001;
constexpr std::uint32_t kModuleB = 0xFFFE0002;

struct RecordCase {
  const char* name;
  std::function<void(FlashChanges&)> run;
  bool partChanged;
  bool leftIncomplete;
  std::vector<std::uint32_t> changed;    // products whose flash changed
  std::vector<std::uint32_t> unchanged;  // products whose flash did not
};

class FlashChangesRecord : public ::testing::TestWithParam<RecordCase> {};

TEST_P(FlashChangesRecord, FollowsTheRun) {
  const RecordCase& c = GetParam();
  FlashChanges changes;
  c.run(changes);
  EXPECT_EQ(changes.PartChanged(), c.partChanged);
  EXPECT_EQ(changes.PartLeftIncomplete(), c.leftIncomplete);
  EXPECT_EQ(changes.RunChanged(), !c.changed.empty());
  for (const std::uint32_t id : c.changed) EXPECT_TRUE(changes.ProductChanged(id)) << std::hex << id;
  for (const std::uint32_t id : c.unchanged) EXPECT_FALSE(changes.ProductChanged(id)) << std::hex << id;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlashChangesRecord,
    ::testing::Values(
        // The boot loader pass cleared the application's first sector and its own erase was
        // refused: the boot loader is as it was, and the application written whole is complete.
        RecordCase{"BootSectorRefusedThenApplicationWritten",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     f.Touched(false);
                     EXPECT_FALSE(f.BeginImage(false, kModuleA));
                     f.Touched(true);
                     f.Written();
                   },
                   true, false, {kModuleA}, {kModuleB}},
        RecordCase{"BootSectorErasedAndNotWritten",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     f.Touched(false);
                     f.Touched(true);
                     EXPECT_FALSE(f.BeginImage(false, kModuleA));
                     f.Touched(true);
                     f.Written();
                   },
                   true, true, {kModuleA}, {}},
        RecordCase{"ApplicationClearedByTheBootloaderPassAndNotWritten",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     f.Touched(false);
                   },
                   true, true, {kModuleA}, {}},
        // Another product's application begins a part of its own: the boot loader pass before it
        // changed another flash.
        RecordCase{"AnotherProductsApplicationIsAPartOfItsOwn",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     f.Touched(false);
                     f.Touched(true);
                     EXPECT_TRUE(f.BeginImage(false, kModuleB));
                   },
                   false, false, {kModuleA}, {kModuleB}},
        RecordCase{"AnotherProductsApplicationWritten",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     EXPECT_TRUE(f.BeginImage(false, kModuleB));
                     f.Touched(true);
                     f.Written();
                   },
                   true, false, {kModuleB}, {kModuleA}},
        // The boot loader written whole and the sector past it cleared, outside the application;
        // the new boot loader refused to erase the application: it is as it was, no half image.
        RecordCase{"BootloaderWrittenAndTheApplicationsEraseRefused",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     f.Touched(true);
                     f.Touched(false, false);
                     f.Written();
                     EXPECT_FALSE(f.BeginImage(false, kModuleA));
                   },
                   true, false, {kModuleA}, {kModuleB}},
        // Two modules of one type are two flashes: the second's application is a part of its own.
        RecordCase{"AnotherModuleOfTheSameProductIsAPartOfItsOwn",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA, 0);
                     f.Touched(false);
                     f.Touched(true);
                     EXPECT_TRUE(f.BeginImage(false, kModuleA, 1));
                   },
                   false, false, {kModuleA}, {kModuleB}},
        RecordCase{"NothingTouched",
                   [](FlashChanges& f) {
                     f.BeginImage(true, kModuleA);
                     f.BeginImage(false, kModuleA);
                   },
                   false, false, {}, {kModuleA}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

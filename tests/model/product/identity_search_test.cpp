#include "model/product/identity_search.h"

#include <gtest/gtest.h>

#include "model/product/product.h"
#include "model/recording_search_sink.h"

namespace {

constexpr std::uint32_t kProbeId = 0x000A0000;     // family 10
constexpr std::uint32_t kAnsweredId = 0x00110000;  // family 9

// Identify stands for the instrument: it answers with another id than the probe's, or not at all.
class AnsweringProduct : public Product {
 public:
  bool Identify() override {
    if (answers) SetInstrumentId(kAnsweredId);
    return answers;
  }
  bool answers = true;
};

struct SearchCase {
  bool familyBeforeIdentify;
  bool bootloader;
  int family;
  bool familyAdded;
};

TEST(IdentitySearch, RecordNamesTheFamilyByRuleAndOnlyAnIdentifiedDeviceGetsTheFamilyReads) {
  const SearchCase cases[] = {
      {true, false, 10, true},   // the probe's family, though Identify read another id
      {false, false, 9, true},   // the family of the id Identify read
      {true, true, 10, false},   // a boot loader is not identified: nothing is read
      {false, true, 10, false},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "before " << c.familyBeforeIdentify << " boot " << c.bootloader);
    AnsweringProduct model;
    model.SetInstrumentId(kProbeId);
    RecordingSearchSink sink;
    const IdentitySearchRule rule = {"test", true, c.familyBeforeIdentify};
    bool added = false;
    EXPECT_TRUE(RunIdentitySearch(model, &sink, c.bootloader, rule, [&](DeviceRecord&) { added = true; }));
    ASSERT_EQ(sink.found.size(), 1u);
    EXPECT_EQ(sink.found[0].modelFamily, c.family);
    EXPECT_EQ(sink.found[0].bootloader, c.bootloader ? 1 : 0);
    EXPECT_EQ(sink.found[0].model, &model);
    EXPECT_EQ(added, c.familyAdded);
  }
}

TEST(IdentitySearch, SilentDeviceIsReportedAsNoAnswerWithoutReads) {
  AnsweringProduct model;
  model.answers = false;
  RecordingSearchSink sink;
  bool added = false;
  EXPECT_FALSE(RunIdentitySearch(model, &sink, false, {"test", true, true}, [&](DeviceRecord&) { added = true; }));
  EXPECT_EQ(sink.noAnswers, 1);
  EXPECT_TRUE(sink.found.empty());
  EXPECT_FALSE(added);
}

}  // namespace

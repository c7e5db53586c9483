// Instrument texts padded with spaces: shown without the padding, stored back as they were
// when unedited, and padded like the stored text when edited.
#include <gtest/gtest.h>

#include <string>

#include "utils/kivrel/padded_text.h"

namespace {

TEST(PaddedText, UnpaddedAndRestored) {
  EXPECT_EQ(padded_text::Unpadded("TECH01  "), "TECH01");
  EXPECT_EQ(padded_text::Unpadded("        "), "");
  EXPECT_EQ(padded_text::Unpadded(" A B"), " A B");
  struct Case {
    const char* name;
    std::string typed, stored, want;
  };
  const Case cases[] = {
      {"unedited keeps the padding", "TECH01", "TECH01  ", "TECH01  "},
      {"unedited without padding", "ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},
      {"edited, padded like the stored one", "BOB", "TECH01  ", "BOB     "},
      {"edited over a text without padding", "BOB", "TECH0001", "BOB"},
      {"edited to the full length", "ALICE001", "TECH01  ", "ALICE001"},
      {"nothing stored", "BOB", "", "BOB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(padded_text::Restored(c.typed, c.stored), c.want);
  }
}

}  // namespace

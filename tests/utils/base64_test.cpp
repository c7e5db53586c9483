// Base64 decoding: lengths by padding, agreement with the encoding of every byte value, the
// bound on the output, and texts that are not one clean run of groups.
#include "utils/tool/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Decode(const std::string& text) {
  std::vector<std::uint8_t> out(Base64DecodedLength(text.data(), text.size()));
  out.resize(Base64Decode(text.data(), text.size(), out.data(), out.size()));
  return std::string(out.begin(), out.end());
}

TEST(Base64, DecodesByGroup) {
  struct Case {
    const char* text;
    std::size_t length;
    const char* decoded;
  };
  const Case cases[] = {
      {"", 0, ""},
      {"QQ==", 1, "A"},
      {"QUI=", 2, "AB"},
      {"QUJD", 3, "ABC"},
      {"OjAwMDAwMDAxRkY=", 11, ":00000001FF"},
      // Unpadded last groups; a lone character is no byte.
      {"QUJDQQ", 4, "ABCA"},
      {"QUJDQUI", 5, "ABCAB"},
      {"QUJDQ", 3, "ABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Base64DecodedLength(c.text, std::char_traits<char>::length(c.text)), c.length);
    EXPECT_EQ(Decode(c.text), c.decoded);
  }
}

TEST(Base64, DecodesEveryByteValue) {
  // Base64 of the bytes 0 to 255, made with `base64 -w0`.
  const std::string text =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+P0BB"
      "QkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKD"
      "hIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TF"
      "xsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
  const std::string decoded = Decode(text);
  ASSERT_EQ(decoded.size(), 256U);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(static_cast<std::uint8_t>(decoded[i]), i);
}

TEST(Base64, NeverWritesBeyondCapacity) {
  const std::string text = "QUJDREVGR0g=";  // ABCDEFGH
  std::vector<std::uint8_t> out(5);
  EXPECT_EQ(Base64Decode(text.data(), text.size(), out.data(), out.size()), 5U);
  EXPECT_EQ(std::string(out.begin(), out.end()), "ABCDE");
  EXPECT_EQ(Base64Decode(text.data(), text.size(), out.data(), 0), 0U);
}

TEST(Base64, TextThatIsNotOneRunDecodesWrongly) {
  // A line break shifts the groups after it; an unknown character counts as 0.
  EXPECT_NE(Decode("QUJD\nREVG"), "ABCDEF");
  EXPECT_EQ(Decode("Q*=="), std::string("@"));
}

}  // namespace

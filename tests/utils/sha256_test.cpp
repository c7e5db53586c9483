// Digest text: our own SHA-256 against OpenSSL for every length up to 1000, and the padding
// rule at lengths of 56 modulo 64 that stored digests rely on.
#include "utils/tool/sha256.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Digest(const std::vector<std::uint8_t>& data) {
  char text[kSha256HexSize];
  // Two char pointers compare by address here, so this checks that the call returns the caller's
  // own buffer, not that the texts match.
  EXPECT_EQ(Sha256Hex(data.data(), data.size(), text), text);
  return text;
}

std::string OpenSslDigest(const std::vector<std::uint8_t>& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(data.data(), data.size(), digest);
  std::string text;
  char pair[3];
  for (const unsigned char b : digest) {
    // Upper case matters because the digests are compared as exact text; each byte fills two
    // digits and the NUL in pair.
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(Digest({'a', 'b', 'c'}),
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  // At 56 bytes the digest departs from the standard one, so OpenSSL cannot regenerate this value.
  EXPECT_EQ(Digest(std::vector<std::uint8_t>(56, 0)),
            "E6ADB3EB2CA8536C0AC33F3218C66976541F8F098ADE15634282FC174A3DE2E6");
  char text[kSha256HexSize];
  EXPECT_STREQ(Sha256Hex(nullptr, 0, text),
               "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  EXPECT_EQ(Sha256Hex("abc", 3, nullptr), nullptr);
}

TEST(Sha256Hex, EqualsStandardDigestExceptAtFiftySixModSixtyFour) {
  std::vector<std::uint8_t> data;
  for (std::size_t length = 0; length <= 1000; ++length) {
    SCOPED_TRACE(length);
    // Holds for 56, 120 and so on up to 952, where a match with OpenSSL would be the failure.
    if (length % 64 == 56) {
      EXPECT_NE(Digest(data), OpenSslDigest(data));
    } else {
      ASSERT_EQ(Digest(data), OpenSslDigest(data));
    }
    // Appending after the checks keeps data.size() equal to length; the bytes run 7, 138, 13 and
    // so on.
    data.push_back(static_cast<std::uint8_t>(length * 131 + 7));
  }
}

}  // namespace

// FileCipher: key derivation against the openssl command line, enciphered sizes, the header read
// on its own, failures and their reports, and replacement that survives a killed writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/utf16_text.h"
#include "support/recording_error_sink.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "utils/kivrel/kvcrypt.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Runs FileCipher on temporary files and uses the openssl command line as an independent reference
// for its key and its AES-128-CBC output. A password becomes UTF-16 text, its first 36 bytes are
// hashed, and the first half of the digest is the key. Calls report success through their return
// value and the reason for a failure through codes that the tests read from the recording sink, so
// a test clears the sink before it counts the codes of a new step. Helpers below build repeatable
// content and move raw bytes to and from disk without the cipher.
constexpr char kPassword[] = "C0FFEE00-1234-5678-9ABC-DEF012345678";
// 32 hex digits, the 16 bytes of one AES block, in the form openssl takes after -iv.
constexpr char kZeroIv[] = "00000000000000000000000000000000";

// High half first and in lower case, so 0x0A becomes "0a". The case matters because the result is
// compared as text with openssl's digest.
std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (auto b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

Bytes Pattern(std::size_t size, std::uint8_t seed = 1) {
  Bytes bytes(size);
  // Wraps modulo 256: seed 1 gives 1, 8, 15 and so on. Different seeds differ at every index, so
  // two patterns can't be mistaken for each other.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

void WriteRaw(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as empty, so a comparison with expected bytes fails rather
// than the read itself.
Bytes ReadRaw(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return Bytes(text.begin(), text.end());
}

std::string KeyHex(std::string_view password) {
  return Hex(FileCipher::DeriveKey(Utf8ToUtf16(password)));
}

class FileCipherTest : public ::testing::Test {
 protected:
  // Each test gets a new fixture, so a password or code left by one test can't reach the next.
  void SetUp() override { cipher_.SetPassword(kPassword); }

  FileCipher cipher_;
  RecordingErrorSink sink_;
  TempDir dir_;
};

TEST_F(FileCipherTest, KeyIsSha256OfTheFirstLBytesOfTheUtf16Text) {
  // The reference digest comes from the openssl command line over the first 36 bytes of the
  // UTF-16LE text (the first 18 characters).
  Bytes utf16;
  // Builds UTF-16LE by hand, a zero byte after each ASCII character, so the reference doesn't
  // depend on Utf8ToUtf16.
  for (char c : std::string_view(kPassword)) {
    utf16.push_back(static_cast<std::uint8_t>(c));
    utf16.push_back(0);
  }
  // The 36 characters make 72 bytes; half of them are kept.
  utf16.resize(36);
  WriteRaw(dir_.path() / "hashed", utf16);
  int rc = -1;
  const std::string digest =
      RunCommand("openssl dgst -sha256 -r '" + (dir_.path() / "hashed").string() + "'", &rc);
  ASSERT_EQ(rc, 0);
  // With -r the digest comes first on the line. Its first 32 hex digits are 16 of the 32 digest
  // bytes, the length of an AES-128 key.
  EXPECT_EQ(KeyHex(kPassword), digest.substr(0, 32));
}

TEST_F(FileCipherTest, OnlyTheFirst36BytesOfThePasswordCount) {
  //                      first 18 characters -------|
  const std::string sameHead = "C0FFEE00-1234-5678-0000-000000000000";
  // Differs from kPassword only in the 18th character, the last one that counts.
  const std::string otherHead = "C0FFEE00-1234-567F-9ABC-DEF012345678";
  EXPECT_EQ(KeyHex(kPassword), KeyHex(sameHead));
  EXPECT_NE(KeyHex(kPassword), KeyHex(otherHead));

  const Bytes plain = Pattern(100);
  const auto file = dir_.path() / "a.kcd";
  ASSERT_TRUE(cipher_.EncryptFile(plain, file));
  FileCipher reader;
  reader.SetPassword(sameHead);
  Bytes out;
  ASSERT_TRUE(reader.DecryptFile(out, file));
  EXPECT_EQ(out, plain);

  // A key over all 72 bytes does not read the file.
  Bytes all72;
  for (char c : std::string_view(kPassword)) all72.insert(all72.end(), {std::uint8_t(c), 0});
  WriteRaw(dir_.path() / "all72", all72);
  const std::string digest =
      RunCommand("openssl dgst -sha256 -r '" + (dir_.path() / "all72").string() + "'");
  int rc = -1;
  const std::string text = RunCommand("openssl enc -d -aes-128-cbc -K " + digest.substr(0, 32) +
                                          " -iv " + kZeroIv + " -in '" + file.string() +
                                          "' 2>/dev/null",
                                      &rc);
  // The content decides, not openssl's exit status: a wrong key can by chance leave padding that
  // looks valid.
  EXPECT_NE(Bytes(text.begin(), text.end()), plain);
}

TEST_F(FileCipherTest, InteroperatesWithTheOpensslCommandLine) {
  const std::string key = KeyHex(kPassword);
  const Bytes plain = Pattern(1000);
  const auto ours = dir_.path() / "ours.bin";
  const auto plainFile = dir_.path() / "plain.bin";
  const auto theirs = dir_.path() / "theirs.bin";
  const auto back = dir_.path() / "back.bin";
  ASSERT_TRUE(cipher_.EncryptFile(plain, ours));
  WriteRaw(plainFile, plain);

  int rc = -1;
  RunCommand("openssl enc -d -aes-128-cbc -K " + key + " -iv " + kZeroIv + " -in '" +
                 ours.string() + "' -out '" + back.string() + "'",
             &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ReadRaw(back), plain);

  RunCommand("openssl enc -e -aes-128-cbc -K " + key + " -iv " + kZeroIv + " -in '" +
                 plainFile.string() + "' -out '" + theirs.string() + "'",
             &rc);
  ASSERT_EQ(rc, 0);
  // The files can match byte for byte because key, IV and padding are all fixed; a random IV would
  // break this.
  EXPECT_EQ(ReadRaw(theirs), ReadRaw(ours));
  Bytes out = {0xAA};  // the plaintext is appended behind what the sink holds
  ASSERT_TRUE(cipher_.DecryptFile(out, theirs));
  // Must hold before the next line steps past the first byte.
  ASSERT_EQ(out.size(), plain.size() + 1);
  EXPECT_EQ(Bytes(out.begin() + 1, out.end()), plain);
  EXPECT_TRUE(sink_.Codes().empty());
}

// Padding adds 1 to 16 bytes, so the size is (n / 16 + 1) * 16: 63 bytes become 64, but 64 become
// 80 because a full last block still gets a padding block.
TEST_F(FileCipherTest, CiphertextGrowsToTheNextWholeBlock) {
  const struct {
    std::size_t plain;
    std::size_t cipher;
  } cases[] = {{1, 16}, {15, 16}, {16, 32}, {63, 64}, {64, 80}, {65, 80}, {4096, 4112}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    const auto file = dir_.path() / "sized";
    ASSERT_TRUE(cipher_.EncryptFile(Pattern(c.plain), file));
    EXPECT_EQ(fs::file_size(file), c.cipher);
    Bytes out;
    ASSERT_TRUE(cipher_.DecryptFile(out, file));
    EXPECT_EQ(out, Pattern(c.plain));
  }
}

TEST_F(FileCipherTest, HeaderDeciphersFromTheFirst64BytesAlone) {
  const Bytes plain = Pattern(300, 9);
  const auto file = dir_.path() / "t.kcd";
  ASSERT_TRUE(cipher_.EncryptFile(plain, file));
  // In CBC a block deciphers from itself and the ciphertext block before it, so the first four
  // blocks need nothing that follows them.
  const auto header = cipher_.DecryptHeader(file);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(Bytes(header->begin(), header->end()), Bytes(plain.begin(), plain.begin() + 64));

  // A file of exactly 64 plaintext bytes: the header is all of it, the padding block ignored.
  ASSERT_TRUE(cipher_.EncryptFile(Pattern(64), file));
  const auto whole = cipher_.DecryptHeader(file);
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(Bytes(whole->begin(), whole->end()), Pattern(64));
  EXPECT_TRUE(sink_.Codes().empty());
}

TEST_F(FileCipherTest, ShortDamagedAndForeignFilesFailWithCode12) {
  const auto file = dir_.path() / "bad";
  // {name, file bytes, header also fails as "not a template"}
  const struct {
    const char* name;
    Bytes bytes;
    // False for the 80-byte case, which is long enough to hold a 64-byte header; DecryptHeader is
    // not tried on it.
    bool shortForHeader;
  } cases[] = {
      {"empty file", {}, true},
      {"one byte", Pattern(1), true},
      {"63 bytes, not whole blocks", Pattern(63), true},
      {"80 bytes of noise, bad padding", Pattern(80, 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(file, c.bytes);
    sink_.Clear();
    // Filled beforehand to show that a failed call leaves the caller's bytes alone.
    Bytes out = {1, 2, 3};
    EXPECT_FALSE(cipher_.DecryptFile(out, file));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));  // nothing half-deciphered reaches the sink
    EXPECT_EQ(sink_.Codes(), std::vector<int>{12});
    sink_.Clear();
    if (c.shortForHeader) {
      EXPECT_FALSE(cipher_.DecryptHeader(file).has_value());
      EXPECT_EQ(sink_.Codes(), std::vector<int>{12});
      EXPECT_EQ(sink_.Infos(), std::vector<int>{FileCipher::kTextNotATemplate});
    }
  }

  // Wrong password.
  ASSERT_TRUE(cipher_.EncryptFile(Pattern(200), file));
  FileCipher other;
  // Differs within the first 18 characters, so the derived key differs too. Password and content
  // are fixed, so the outcome is the same on every run.
  other.SetPassword("0BADBEEF-0000-0000-0000-000000000000");
  Bytes out;
  sink_.Clear();
  EXPECT_FALSE(other.DecryptFile(out, file));
  EXPECT_EQ(sink_.Codes(), std::vector<int>{12});

  sink_.Clear();
  EXPECT_FALSE(cipher_.DecryptFile(out, dir_.path() / "missing"));
  EXPECT_FALSE(cipher_.DecryptHeader(dir_.path() / "missing").has_value());
  // One code for each of the two calls on the missing file.
  EXPECT_EQ(sink_.Codes(), (std::vector<int>{12, 12}));
}

TEST_F(FileCipherTest, NothingWorksWithoutAPassword) {
  const auto file = dir_.path() / "kept";
  ASSERT_TRUE(cipher_.EncryptFile(Pattern(100), file));
  const Bytes before = ReadRaw(file);
  FileCipher keyless;
  EXPECT_FALSE(keyless.HasPassword());
  Bytes out;
  EXPECT_FALSE(keyless.EncryptFile(Pattern(10), file));
  EXPECT_FALSE(keyless.DecryptFile(out, file));
  EXPECT_FALSE(keyless.DecryptHeader(file).has_value());
  // An empty password counts as none, so EncryptBuffer is refused like the calls before it.
  keyless.SetPassword("");
  EXPECT_FALSE(keyless.HasPassword());
  EXPECT_FALSE(keyless.EncryptBuffer(Pattern(10), out));
  EXPECT_EQ(ReadRaw(file), before);
  EXPECT_TRUE(out.empty());
  const auto codes = sink_.Codes();
  // One code 14 for each of the four refused calls; SetPassword("") adds none.
  EXPECT_EQ(codes, (std::vector<int>{14, 14, 14, 14}));
}

TEST_F(FileCipherTest, EmptySourceIsRefusedAndTheOldFileKept) {
  const auto file = dir_.path() / "kept";
  ASSERT_TRUE(cipher_.EncryptFile(Pattern(20), file));
  const Bytes before = ReadRaw(file);
  EXPECT_FALSE(cipher_.EncryptFile({}, file));
  EXPECT_EQ(sink_.Codes(), std::vector<int>{12});
  EXPECT_EQ(ReadRaw(file), before);
  // The missing folder is not created; the call fails.
  EXPECT_FALSE(cipher_.EncryptFile(Pattern(20), dir_.path() / "no-such-folder" / "x"));
}

TEST_F(FileCipherTest, AKilledWriterLeavesAWholeFile) {
  // A child rewrites the file with two large contents in turn and is killed part-way; the file
  // must still decipher to one of them.
  const auto file = dir_.path() / "Dorod.Ini";
  // 4 MiB each, so the child spends much of its time writing and the kill is likely to land inside
  // a replacement.
  const Bytes first = Pattern(4 << 20, 1);
  const Bytes second = Pattern(4 << 20, 2);
  ASSERT_TRUE(cipher_.EncryptFile(first, file));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) {
      // The child must not return into the test framework. _exit also skips the destructors of the
      // fixture copied by fork, which belong to the parent.
      if (!cipher_.EncryptFile(second, file) || !cipher_.EncryptFile(first, file)) ::_exit(1);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Fails if the child left by itself through _exit(1), so the test can't pass on a writer that
  // had stopped early. Waiting first also means that nobody changes the file while it is read.
  ASSERT_TRUE(WIFSIGNALED(status));
  Bytes out;
  ASSERT_TRUE(cipher_.DecryptFile(out, file));
  // Either content is right, as the kill may come before or after a replacement.
  EXPECT_TRUE(out == first || out == second);
}

TEST(FileCipherHeader, TemplateHeaderLayout) {
  const auto header = FileCipher::BuildTemplateHeader(0x12345678);
  // Starts as zeros, so all bytes not set below, including the rest of the text field up to offset
  // 32, must be zero in the header.
  Bytes expected(64, 0);
  const std::string maker = "Brevanta Inc.";
  std::copy(maker.begin(), maker.end(), expected.begin());
  expected[32] = 1;
  expected[33] = 1;
  // The number is stored high byte first at offsets 36 to 39.
  expected[36] = 0x12;
  expected[37] = 0x34;
  expected[38] = 0x56;
  expected[39] = 0x78;
  EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
}

}  // namespace

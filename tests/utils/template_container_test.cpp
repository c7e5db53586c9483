// TemplateContainer: templates of many sizes round-trip (the digest's padding rule at 56 modulo
// 64 included), a written template checked by openssl and an independent script, the instrument
// check, and every refusal with its UI text.
#include "utils/kivrel/template_container.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <tinyxml2.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/recording_error_sink.h"
#include "support/scoped_file_password.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/tool/sha256.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Status = TemplateContainer::LoadStatus;

constexpr char kPassword[] = "7E3A1A7E-ABCD-4EF0-9123-456789ABCDEF";
constexpr std::uint32_t kId = 0x00120001;

// An XML document of exactly `size` bytes (at least 7) with an 8-bit byte in it.
std::string XmlOfSize(std::size_t size) {
  std::string text = "<a>\xE9";
  text += std::string(size - 8, 'x');
  return text + "</a>";
}

std::size_t FileSize(const fs::path& path) { return static_cast<std::size_t>(fs::file_size(path)); }

class TemplateContainerTest : public ::testing::Test {
 protected:
  fs::path Path(const char* name = "t.kcd") const { return dir_.path() / name; }
  // A file holding the plaintext as it stands, enciphered with the file password.
  fs::path WritePlain(const Bytes& plain) {
    EXPECT_TRUE(cipher_.EncryptFile(plain, Path()));
    return Path();
  }
  TemplateContainer::LoadResult Load(const fs::path& path) {
    tinyxml2::XMLDocument document;
    return container_.Load(path, AcceptAny, document);
  }
  static int AcceptAny(std::uint32_t) { return 0; }

  TempDir dir_;
  FileCipher cipher_;
  ScopedFilePassword password_{dir_.path(), kPassword, cipher_};
  RecordingErrorSink sink_;
  TemplateContainer container_{cipher_};
};

TEST_F(TemplateContainerTest, RoundTripsTextsOfEverySizeClass) {
  // 64 + X modulo 64: 55, 56 (the digest's own padding rule), 57, 63, 0; and a large text.
  for (const std::size_t size : {55u, 56u, 57u, 63u, 64u, 120u, 5000u}) {
    SCOPED_TRACE(size);
    const std::string xml = XmlOfSize(size);
    ASSERT_TRUE(container_.Save(Path(), kId, xml));
    EXPECT_EQ(FileSize(Path()), 16 * ((131 + size) / 16 + 1));
    tinyxml2::XMLDocument document;
    const auto result = container_.Load(Path(), AcceptAny, document);
    ASSERT_EQ(result.status, Status::kLoaded);
    EXPECT_EQ(result.instrumentId, kId);
    EXPECT_EQ(result.xmlText, xml);
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->Name(), "a");
  }
}

TEST_F(TemplateContainerTest, DigestFollowsThePaddingRuleAtFiftySixModSixtyFour) {
  const std::string xml = XmlOfSize(56);
  const Bytes plain = TemplateContainer::BuildPlaintext(kId, xml);
  const std::string stored(plain.end() - 66, plain.end() - 2);
  char ours[kSha256HexSize];
  Sha256Hex(plain.data(), 64 + xml.size(), ours);
  EXPECT_EQ(stored, ours);
  unsigned char standard[SHA256_DIGEST_LENGTH];
  SHA256(plain.data(), 64 + xml.size(), standard);
  std::string standardText;
  char pair[3];
  for (const unsigned char b : standard) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    standardText += pair;
  }
  EXPECT_NE(stored, standardText) << "a textbook SHA-256 would not read the program's templates";
}

TEST_F(TemplateContainerTest, WrittenTemplateChecksWithOpensslAndAnIndependentScript) {
  const std::string script = (TestSourceDir() / "scripts" / "template_reference.py").string();
  struct Case {
    std::size_t size;
    const char* digest;  // what the script finds: the textbook digest or the padding rule
  };
  for (const Case c : {Case{100, "standard"}, Case{56, "quirk"}, Case{120, "quirk"},
                       Case{3001, "standard"}}) {
    SCOPED_TRACE(c.size);
    ASSERT_TRUE(container_.Save(Path(), 0xABCD1234, XmlOfSize(c.size)));
    int rc = -1;
    const std::string out =
        RunCommand("/usr/bin/python3 " + script + " " + Path().string() + " " + kPassword, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "ABCD1234 " + std::to_string(c.size) + " " + c.digest + "\n");
  }
}

TEST_F(TemplateContainerTest, SavesAPrintedDocument) {
  tinyxml2::XMLDocument document;
  document.InsertEndChild(document.NewDeclaration());
  document.InsertEndChild(document.NewElement("private"))->InsertEndChild(document.NewText("1"));
  document.InsertEndChild(document.NewElement("public"));
  ASSERT_TRUE(container_.Save(Path(), kId, document));
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  tinyxml2::XMLDocument loaded;
  const auto result = container_.Load(Path(), AcceptAny, loaded);
  ASSERT_EQ(result.status, Status::kLoaded);
  EXPECT_EQ(result.xmlText, printer.CStr());
  EXPECT_NE(loaded.FirstChildElement("public"), nullptr);
}

// The view's header test decides before the body is deciphered: an accepting test loads a
// file of any id, a refusing one gives its own text, also for a body that does not decipher.
TEST_F(TemplateContainerTest, TheViewsHeaderTestDecides) {
  struct Case {
    const char* name;
    std::uint32_t savedId;
    int refusal;  // what the test answers; 0 accepts
  };
  const Case cases[] = {
      {"accepts another family", 0x00130002, 0},
      {"accepts any id", 0xFFFFFFFF, 0},
      {"GX600: another model", 0x00010002, 242},
      {"GX610: another family", 0x00010001, 715},
      {"formaldehyde: another id", 0x00110002, 297},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool damagedBody : {false, true}) {
      SCOPED_TRACE(damagedBody ? "body does not decipher" : "whole file");
      ASSERT_TRUE(container_.Save(Path(), c.savedId, XmlOfSize(100)));
      if (damagedBody) std::ofstream(Path(), std::ios::binary | std::ios::app) << "12345";
      std::vector<std::uint32_t> asked;
      tinyxml2::XMLDocument document;
      const auto result = container_.Load(
          Path(),
          [&](std::uint32_t id) {
            asked.push_back(id);
            return c.refusal;
          },
          document);
      EXPECT_EQ(asked, std::vector<std::uint32_t>{c.savedId});
      EXPECT_EQ(result.instrumentId, c.savedId);
      if (c.refusal == 0) {
        EXPECT_EQ(result.status, damagedBody ? Status::kDecryptFailed : Status::kLoaded);
        continue;
      }
      // A body that does not decipher says so: a header read with another password would
      // otherwise name any template as another model's.
      EXPECT_EQ(result.status, damagedBody ? Status::kDecryptFailed : Status::kNotForThisInstrument);
      if (!damagedBody) {
        EXPECT_EQ(TemplateContainer::TextIdOf(result), c.refusal);
      }
      EXPECT_EQ(result.xmlText, "");
      EXPECT_EQ(document.FirstChild(), nullptr);
    }
  }
  EXPECT_TRUE(TemplateContainer::FitsInstrument(0x00130001, kId));
  EXPECT_FALSE(TemplateContainer::FitsInstrument(0x00120002, kId));
  EXPECT_EQ(TemplateContainer::TextIdOf(Status::kNotForThisInstrument), 242);
}

TEST_F(TemplateContainerTest, RefusesDamagedTemplates) {
  const std::string xml = XmlOfSize(100);
  const Bytes good = TemplateContainer::BuildPlaintext(kId, xml);
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes plain = good;
    plain[at] = value;
    return plain;
  };
  const std::size_t end = good.size();
  Bytes shortFile(good.begin(), good.begin() + 64);
  shortFile.insert(shortFile.end(), good.end() - 66, good.end());  // no room for the NUL
  Bytes lowerDigest = good;
  for (std::size_t i = end - 66; i < end - 2; ++i) {
    lowerDigest[i] = static_cast<std::uint8_t>(std::tolower(lowerDigest[i]));
  }
  struct Case {
    const char* name;
    Bytes plain;
    Status status;
    int text;
  };
  const Case cases[] = {
      {"maker text byte", changed(3, 'X'), Status::kVerifyFailed, 245},
      {"header flag byte", changed(33, 2), Status::kVerifyFailed, 245},
      {"XML byte", changed(64 + 10, 'y'), Status::kVerifyFailed, 245},
      {"NUL after the text", changed(64 + xml.size(), 'z'), Status::kLoaded, 0},
      {"digest length 0", changed(end - 1, 0), Status::kVerifyFailed, 245},
      {"digest length 65", changed(end - 1, 65), Status::kVerifyFailed, 245},
      {"digest length 0x4040", changed(end - 2, 0x40), Status::kVerifyFailed, 245},
      {"too short for its digest", shortFile, Status::kVerifyFailed, 245},
      {"lower-case digest", lowerDigest, Status::kVerifyFailed, 245},
      {"verified but not XML", TemplateContainer::BuildPlaintext(kId, "<a><b></a>"),
       Status::kParseFailed, 246},
      {"verified but empty", TemplateContainer::BuildPlaintext(kId, ""), Status::kParseFailed,
       246},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tinyxml2::XMLDocument document;
    const auto result = container_.Load(WritePlain(c.plain), AcceptAny, document);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(TemplateContainer::TextIdOf(result.status), c.text);
    if (c.status == Status::kVerifyFailed) {
      EXPECT_EQ(result.xmlText, "");
      EXPECT_EQ(document.RootElement(), nullptr);
    }
  }
}

TEST_F(TemplateContainerTest, RefusesFilesTheCipherCannotRead) {
  // Shorter than a header: the cipher also shows its own "not a template" text.
  std::ofstream(Path(), std::ios::binary) << std::string(40, 'k');
  auto result = Load(Path());
  EXPECT_EQ(result.status, Status::kInvalidFile);
  EXPECT_EQ(TemplateContainer::TextIdOf(result.status), 241);
  EXPECT_EQ(sink_.Infos(), std::vector<int>{FileCipher::kTextNotATemplate});

  // The header deciphers but the whole file does not (not whole cipher blocks).
  ASSERT_TRUE(container_.Save(Path(), kId, XmlOfSize(100)));
  std::ofstream(Path(), std::ios::binary | std::ios::app) << "12345";
  result = Load(Path());
  EXPECT_EQ(result.status, Status::kDecryptFailed);
  EXPECT_EQ(TemplateContainer::TextIdOf(result.status), 243);

  EXPECT_EQ(Load(dir_.path() / "missing.kcd").status, Status::kInvalidFile);
}

// Saved with another file password: whatever id its header deciphers to, the user is told the
// file does not decipher, never that it is for another model.
TEST_F(TemplateContainerTest, AnotherPasswordIsNotAnotherModel) {
  FileCipher other;
  other.SetPassword("0BADBEEF-ABCD-4EF0-9123-456789ABCDEF");
  for (const std::size_t size : {std::size_t{8}, std::size_t{100}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(other.EncryptFile(TemplateContainer::BuildPlaintext(kId, XmlOfSize(size)), Path()));
    const auto result = Load(Path());
    EXPECT_EQ(result.status, Status::kDecryptFailed);
    EXPECT_EQ(TemplateContainer::TextIdOf(result.status), 243);
    // Also where the view refuses the id the header deciphers to, as a view's test does.
    tinyxml2::XMLDocument document;
    const auto refused = container_.Load(Path(), [](std::uint32_t) { return 242; }, document);
    EXPECT_EQ(refused.status, Status::kDecryptFailed);
    EXPECT_EQ(document.FirstChild(), nullptr);
  }
}

// A FIFO or a folder in place of a template is refused at once; reading a FIFO would block.
TEST_F(TemplateContainerTest, RefusesAnythingButARegularFile) {
  const fs::path fifo = Path("pipe.kcd");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path folder = Path("folder.kcd");
  fs::create_directory(folder);
  for (const fs::path& path : {fifo, folder}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(Load(path).status, Status::kInvalidFile);
    Bytes plain;
    EXPECT_FALSE(cipher_.DecryptFile(plain, path));
  }
}

}  // namespace

/*
 * Writes and reads enciphered template files whose plaintext is a fixed-size header holding an
 * instrument id, the XML text, a NUL, a SHA-256 digest in hex and a two-byte length of that
 * digest. Saving builds this layout and hands it to the cipher. Loading deciphers the header
 * first, lets the caller's test accept or refuse the instrument id, and then deciphers the whole
 * file, checks the digest and parses the XML. Failures come back as a status, which TextIdOf turns
 * into a message id. Building and reading must agree on the layout byte for byte, so change them
 * together.
 */
#include "utils/kivrel/template_container.h"

#include <glog/logging.h>
#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "utils/kivrel/file_password.h"
#include "utils/tool/sha256.h"

namespace {

using LoadStatus = TemplateContainer::LoadStatus;

// The most significant byte comes first: 00 01 02 03 gives 0x00010203. The caller must make sure
// that four bytes are there.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

TemplateContainer::TemplateContainer(FileCipher& cipher) : cipher_(cipher) {}

int TemplateContainer::TextIdOf(LoadStatus status) {
  switch (status) {
    case LoadStatus::kLoaded:
      return 0;
    case LoadStatus::kInvalidFile:
      return kTextInvalidFile;
    case LoadStatus::kNotForThisInstrument:
      return kTextNotForThisModel;
    case LoadStatus::kDecryptFailed:
      return kTextDecryptFailed;
    case LoadStatus::kNoMemory:
      return kTextNoMemory;
    case LoadStatus::kVerifyFailed:
      return kTextVerifyFailed;
    case LoadStatus::kParseFailed:
      return kTextParseFailed;
  }
  // Reached only by a value outside the enumerators above, which is then reported as an invalid
  // file.
  return kTextInvalidFile;
}

int TemplateContainer::TextIdOf(const LoadResult& result) {
  // A refusal text from the header test takes precedence over the general message; 0 means that
  // none was given.
  if (result.status == LoadStatus::kNotForThisInstrument && result.refusalText != 0) return result.refusalText;
  return TextIdOf(result.status);
}

bool TemplateContainer::FitsInstrument(std::uint32_t templateId, std::uint32_t instrumentId) {
  // Only the low 16 bits count, so 0x00010920 and 0x00020920 fit each other.
  return (templateId & 0xFFFF) == (instrumentId & 0xFFFF);
}

std::vector<std::uint8_t> TemplateContainer::BuildPlaintext(std::uint32_t instrumentId,
                                                            std::string_view xmlText) {
  const FileCipher::Header header = FileCipher::BuildTemplateHeader(instrumentId);
  std::vector<std::uint8_t> plain(header.begin(), header.end());
  plain.reserve(kMinPlaintextSize + xmlText.size());
  plain.insert(plain.end(), xmlText.begin(), xmlText.end());
  char digest[kSha256HexSize] = {};
  // The digest covers header and text, not the NUL after the text.
  Sha256Hex(plain.data(), plain.size(), digest);
  plain.push_back(0);
  plain.insert(plain.end(), digest, digest + kDigestTextLength);
  // High byte first, as ReadPlaintext puts it together again: a length of 64 is stored as 0x00
  // 0x40.
  plain.push_back(static_cast<std::uint8_t>(kDigestTextLength >> 8));
  plain.push_back(static_cast<std::uint8_t>(kDigestTextLength & 0xFF));
  return plain;
}

TemplateContainer::LoadResult TemplateContainer::ReadPlaintext(
    std::span<const std::uint8_t> plaintext, tinyxml2::XMLDocument& document,
    std::string_view source) {
  LoadResult result;
  // The id is filled in before any check, so a result that fails verification still carries it
  // whenever the header is complete.
  if (plaintext.size() >= kHeaderSize) {
    result.instrumentId = ReadBigEndian32(plaintext.data() + kInstrumentIdOffset);
  }
  // Set ahead of the checks, so that each early return up to the digest comparison reports a
  // verification failure.
  result.status = LoadStatus::kVerifyFailed;
  // Every template this program writes carries a 64-character digest text. Another length
  // would let a short (even empty) text "verify" anything, or reach outside the file.
  if (plaintext.size() < kMinPlaintextSize) {
    LOG(WARNING) << "Verification failed: " << source << " holds only " << plaintext.size()
                 << " bytes";
    return result;
  }
  const std::size_t end = plaintext.size();
  const std::size_t digestLength =
      static_cast<std::size_t>(plaintext[end - 2]) << 8 | plaintext[end - 1];
  if (digestLength != kDigestTextLength) {
    LOG(WARNING) << "Verification failed: " << source << " gives a digest length of "
                 << digestLength;
    return result;
  }
  // The data part: header, XML text and its NUL.
  const std::size_t dataSize = end - kLengthFieldSize - kDigestTextLength;
  const std::uint8_t* stored = plaintext.data() + dataSize;
  char digest[kSha256HexSize] = {};
  // One byte less than the data part leaves out the NUL, matching BuildPlaintext, which takes the
  // digest before appending it. With 100 bytes of XML the data part is the header plus 101 bytes,
  // and the digest covers the header plus 100.
  Sha256Hex(plaintext.data(), dataSize - 1, digest);
  if (std::memcmp(digest, stored, kDigestTextLength) != 0) {
    LOG(WARNING) << "Verification failed: " << source;
    return result;
  }
  // Only the digested bytes are parsed: the text up to (not including) its NUL.
  result.xmlText.assign(reinterpret_cast<const char*>(plaintext.data()) + kHeaderSize,
                        dataSize - 1 - kHeaderSize);
  if (document.Parse(result.xmlText.data(), result.xmlText.size()) != tinyxml2::XML_SUCCESS) {
    LOG(WARNING) << "failed to parse file: " << source;
    // The result keeps xmlText here, so the caller still has the verified text that did not parse.
    result.status = LoadStatus::kParseFailed;
    return result;
  }
  result.status = LoadStatus::kLoaded;
  return result;
}

bool TemplateContainer::Save(const std::filesystem::path& path, std::uint32_t instrumentId,
                             std::string_view xmlText) const {
  try {
    const std::vector<std::uint8_t> plain = BuildPlaintext(instrumentId, xmlText);
    // Must come before the cipher is used; Load does the same before deciphering.
    FilePassword::ApplyTo(cipher_);
    if (!cipher_.EncryptFile(plain, path)) {
      LOG(WARNING) << "template: cannot write " << path;
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    LOG(WARNING) << "Failed to allocate memory";
    return false;
  }
}

bool TemplateContainer::Save(const std::filesystem::path& path, std::uint32_t instrumentId,
                             const tinyxml2::XMLDocument& document) const {
  tinyxml2::XMLPrinter printer;
  document.Print(&printer);
  // CStrSize counts the terminating NUL, which the container adds itself.
  const std::size_t size = printer.CStrSize() > 0 ? static_cast<std::size_t>(printer.CStrSize()) - 1 : 0;
  // The view points into the printer's buffer, which lives until this call has returned.
  return Save(path, instrumentId, std::string_view(printer.CStr(), size));
}

TemplateContainer::LoadResult TemplateContainer::Load(const std::filesystem::path& path,
                                                      const HeaderTest& headerTest,
                                                      tinyxml2::XMLDocument& document) const {
  LoadResult result;
  FilePassword::ApplyTo(cipher_);
  const auto header = cipher_.DecryptHeader(path);
  if (!header) {
    LOG(WARNING) << "template: no header in " << path;
    result.status = LoadStatus::kInvalidFile;
    return result;
  }
  result.instrumentId = ReadBigEndian32(header->data() + kInstrumentIdOffset);
  // The view decides on the header's instrument id, so that a template of another model is named
  // as such with the view's own text.
  const int refusal = headerTest ? headerTest(result.instrumentId) : 0;
  // Zero means that the test accepted the id or that no test was given.
  if (refusal != 0) {
    // Read with another password the header is noise: a file is named as another model's only
    // when its body deciphers and verifies, and otherwise as what it is.
    tinyxml2::XMLDocument scratch;
    // Parsing into a scratch document leaves the caller's document untouched when the template is
    // refused.
    const LoadResult whole = ReadBody(path, result.instrumentId, scratch);
    // A body that verifies but does not parse is still reported as another model's, since its
    // digest has confirmed the header.
    if (whole.status == LoadStatus::kDecryptFailed || whole.status == LoadStatus::kVerifyFailed) return whole;
    LOG(WARNING) << "template: " << path << " was saved for instrument id 0x" << std::hex
                 << result.instrumentId << ", which this view does not take";
    result.status = LoadStatus::kNotForThisInstrument;
    result.refusalText = refusal;
    return result;
  }
  return ReadBody(path, result.instrumentId, document);
}

TemplateContainer::LoadResult TemplateContainer::ReadBody(const std::filesystem::path& path,
                                                          std::uint32_t headerId,
                                                          tinyxml2::XMLDocument& document) const {
  LoadResult result;
  // This id survives only when deciphering fails or memory runs out; otherwise ReadPlaintext
  // returns a result of its own, with the id read from the full plaintext. The password is not
  // applied here, so Load has to do that before calling.
  result.instrumentId = headerId;
  try {
    std::vector<std::uint8_t> plain;
    // A plaintext shorter than the header counts as a failed decipherment, even if the cipher
    // reported success.
    if (!cipher_.DecryptFile(plain, path) || plain.size() < kHeaderSize) {
      LOG(WARNING) << "template: cannot decipher " << path << " (wrong password or damaged file)";
      result.status = LoadStatus::kDecryptFailed;
      return result;
    }
    // Stays inside the try block because copying and parsing the text allocate memory too.
    return ReadPlaintext(plain, document, path.string());
  } catch (const std::bad_alloc&) {
    LOG(WARNING) << "Failed to allocate memory";
    result.status = LoadStatus::kNoMemory;
    return result;
  }
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/kivrel/kvcrypt.h"

namespace tinyxml2 {
class XMLDocument;
}  // namespace tinyxml2

// The ".kcd" configuration template file: enciphered whole by the file cipher, its plaintext is
//   0    64 bytes  the template header (maker text, instrument id big-endian at 36)
//   64   X bytes   the XML text as printed, item values in the legacy code page
//   64+X 1 byte    the printer's terminating NUL
//   65+X 64 bytes  SHA-256 digest text (upper-case hex) over bytes 0 to 63+X
//   129+X 2 bytes  the digest text's length, big-endian: always 64
// Each view builds and applies its own items; this class writes and checks the container.
// The outcomes carry the UI text the view shows; nothing here opens a message box.
class TemplateContainer {
 public:
  static constexpr std::size_t kHeaderSize = FileCipher::kHeaderSize;
  static constexpr std::size_t kDigestTextLength = 64;
  static constexpr std::size_t kLengthFieldSize = 2;
  // Header, an empty XML text with its NUL, digest text and its length.
  static constexpr std::size_t kMinPlaintextSize =
      kHeaderSize + 1 + kDigestTextLength + kLengthFieldSize;
  static constexpr std::size_t kInstrumentIdOffset = 36;

  // UI texts of the outcomes.
  static constexpr int kTextSaved = 239;
  static constexpr int kTextSaveFailed = 240;
  static constexpr int kTextInvalidFile = 241;
  static constexpr int kTextNotForThisModel = 242;  // views may show their own text instead
  static constexpr int kTextDecryptFailed = 243;
  static constexpr int kTextNoMemory = 244;
  static constexpr int kTextVerifyFailed = 245;
  static constexpr int kTextParseFailed = 246;

  enum class LoadStatus {
    kLoaded,
    kInvalidFile,            // the header could not be read
    kNotForThisInstrument,   // saved for an instrument of another kind
    kDecryptFailed,
    kNoMemory,
    kVerifyFailed,           // digest, digest length or size wrong
    kParseFailed,            // verified, but not XML
  };

  struct LoadResult {
    LoadStatus status = LoadStatus::kInvalidFile;
    std::uint32_t instrumentId = 0;  // from the header, once it was read
    std::string xmlText;             // the verified XML text (legacy code page), once verified
    int refusalText = 0;             // the header test's text for kNotForThisInstrument
  };

  // The view's test of the header's instrument id: 0 to go on, else the UI text of the refusal.
  using HeaderTest = std::function<int(std::uint32_t headerId)>;

  // The UI text of an outcome; 0 for kLoaded (the view's own items decide 247 or 248).
  static int TextIdOf(LoadStatus status);
  // As above, with the header test's own text for a refused header.
  static int TextIdOf(const LoadResult& result);

  explicit TemplateContainer(FileCipher& cipher = GetFileCipher());

  // A template fits an instrument when the low 16 bits of the ids agree (the high 16 bits
  // name the model family, which the view has already chosen).
  static bool FitsInstrument(std::uint32_t templateId, std::uint32_t instrumentId);

  // The plaintext of a template for the instrument id and the printed XML text.
  static std::vector<std::uint8_t> BuildPlaintext(std::uint32_t instrumentId,
                                                  std::string_view xmlText);

  // Checks a deciphered template (digest length, size, digest) and parses its XML text into
  // `document`. `source` names the file in log lines. Never kNotForThisInstrument.
  static LoadResult ReadPlaintext(std::span<const std::uint8_t> plaintext,
                                  tinyxml2::XMLDocument& document, std::string_view source);

  // Writes the template with the file password (the file is replaced atomically). The view
  // shows kTextSaved or kTextSaveFailed.
  [[nodiscard]] bool Save(const std::filesystem::path& path, std::uint32_t instrumentId,
                          std::string_view xmlText) const;
  // Prints the document in the default indented form, then saves that text.
  [[nodiscard]] bool Save(const std::filesystem::path& path, std::uint32_t instrumentId,
                          const tinyxml2::XMLDocument& document) const;

  // Reads the header, asks the view's test about its instrument id, deciphers, verifies and
  // parses. A refused id gives kNotForThisInstrument only when the body deciphers and verifies:
  // otherwise the header was read with another password or is damaged, and the body's own
  // failure is given. Nothing reaches `document` unless the file verified and was not refused.
  LoadResult Load(const std::filesystem::path& path, const HeaderTest& headerTest,
                  tinyxml2::XMLDocument& document) const;

 private:
  LoadResult ReadBody(const std::filesystem::path& path, std::uint32_t headerId,
                      tinyxml2::XMLDocument& document) const;
  FileCipher& cipher_;
};

#pragma once

#include <string>
#include <string_view>

// Converts between UTF-8 and the legacy 8-bit code page of instrument texts, templates and CSV
// files (Windows-1252 unless the registry's [General] CodePage says otherwise). A character the
// code page cannot hold becomes '?', one '?' per character: nothing is dropped or mangled.
class LegacyCodePage {
 public:
  static constexpr const char kDefaultCodePage[] = "WINDOWS-1252";

  explicit LegacyCodePage(std::string codePage = kDefaultCodePage);

  // The code page configured in the registry, read once per process.
  static const LegacyCodePage& Configured();

  std::string FromUtf8(std::string_view utf8) const;
  // Whether FromUtf8(utf8) gives utf8's own bytes (ASCII text in a code page that keeps
  // ASCII), so that a writer can pass them on without a converted copy.
  bool KeepsUtf8(std::string_view utf8) const;
  std::string ToUtf8(std::string_view legacy) const;
  // As FromUtf8, keeping whole characters only, at most maxBytes bytes: a fixed 8-bit field
  // never gets half of a multi-byte character.
  std::string FromUtf8Cut(std::string_view utf8, std::size_t maxBytes) const;
  // A code-page text cut to at most maxBytes bytes on a character boundary.
  std::string CutLegacy(std::string_view legacy, std::size_t maxBytes) const;

  const std::string& Name() const { return codePage_; }

 private:
  std::string Convert(std::string_view input, const char* from, const char* to,
                      bool inputIsUtf8) const;

  std::string codePage_;
};

#include "platform/legacy_code_page.h"

#include <glog/logging.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

#include "platform/app_registry.h"

namespace {

// Length of the UTF-8 sequence that starts with `lead`; 1 for a stray byte.
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

bool Accepts(const char* codePage) {
  const iconv_t cd = ::iconv_open("UTF-8", codePage);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(cd);
  return true;
}

// Eight bytes at a time: exports pass megabytes of ASCII through here.
bool IsAscii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t at = 0;
  for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & kHighBits) != 0) return false;
  }
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts with cd from its initial shift state; characters that cannot be converted become
// '?', one per character.
std::string ConvertWith(iconv_t cd, std::string_view input, bool inputIsUtf8) {
  std::string output;
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  output.resize(input.size() * (inputIsUtf8 ? 1 : 3) + 16);
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  std::size_t used = 0;
  while (inLeft > 0) {
    char* out = output.data() + used;
    std::size_t outLeft = output.size() - used;
    const std::size_t rc = ::iconv(cd, &in, &inLeft, &out, &outLeft);
    used = output.size() - outLeft;
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      output.resize(output.size() * 2 + 16);
      continue;
    }
    // EILSEQ or EINVAL: one character that cannot be converted (or is cut off) becomes '?'.
    std::size_t skip = inputIsUtf8 ? Utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
    if (skip > inLeft) skip = inLeft;
    in += skip;
    inLeft -= skip;
    if (used >= output.size()) output.resize(output.size() * 2 + 16);
    output[used++] = '?';
  }
  output.resize(used);
  return output;
}

// The converters this thread has opened, one per direction and code page, kept for the
// thread's life: opening one costs far more than converting a field.
class ConverterCache {
 public:
  struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    // Every ASCII byte stands for itself, so that ASCII text needs no conversion.
    bool asciiIdentity = false;
  };

  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (const Entry& entry : entries_) {
      if (entry.converter.cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(entry.converter.cd);
    }
  }

  const Converter& Get(const char* to, const char* from, bool inputIsUtf8) {
    for (const Entry& entry : entries_) {
      if (entry.to == to && entry.from == from) return entry.converter;
    }
    Converter converter;
    converter.cd = ::iconv_open(to, from);
    if (converter.cd != reinterpret_cast<iconv_t>(-1)) {
      // Byte by byte, so that a code page where an ASCII byte names another character, shifts
      // state or starts a longer sequence does not pass.
      converter.asciiIdentity = true;
      for (int byte = 0; byte < 0x80 && converter.asciiIdentity; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        converter.asciiIdentity = ConvertWith(converter.cd, one, inputIsUtf8) == one;
      }
    }
    entries_.push_back({to, from, converter});
    return entries_.back().converter;
  }

 private:
  struct Entry {
    std::string to;
    std::string from;
    Converter converter;
  };
  std::deque<Entry> entries_;
};

// One set of open converters per thread: iconv descriptors are not shared between threads.
ConverterCache& Converters() {
  thread_local ConverterCache cache;
  return cache;
}

}  // namespace

LegacyCodePage::LegacyCodePage(std::string codePage) : codePage_(std::move(codePage)) {
  if (!Accepts(codePage_.c_str())) {
    LOG(WARNING) << "code page " << codePage_ << " is unknown; using " << kDefaultCodePage;
    codePage_ = kDefaultCodePage;
  }
}

const LegacyCodePage& LegacyCodePage::Configured() {
  static const LegacyCodePage configured(
      AppRegistry().GetOr("General", "CodePage", kDefaultCodePage));
  return configured;
}

std::string LegacyCodePage::FromUtf8(std::string_view utf8) const {
  return Convert(utf8, "UTF-8", codePage_.c_str(), true);
}

std::string LegacyCodePage::ToUtf8(std::string_view legacy) const {
  return Convert(legacy, codePage_.c_str(), "UTF-8", false);
}

std::string LegacyCodePage::FromUtf8Cut(std::string_view utf8, std::size_t maxBytes) const {
  std::string output;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length =
        std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
    const std::string piece = FromUtf8(utf8.substr(at, length));
    if (output.size() + piece.size() > maxBytes) break;
    output += piece;
    at += length;
  }
  return output;
}

std::string LegacyCodePage::CutLegacy(std::string_view legacy, std::size_t maxBytes) const {
  if (legacy.size() <= maxBytes) return std::string(legacy);
  return FromUtf8Cut(ToUtf8(legacy), maxBytes);
}

bool LegacyCodePage::KeepsUtf8(std::string_view utf8) const {
  return IsAscii(utf8) && Converters().Get(codePage_.c_str(), "UTF-8", true).asciiIdentity;
}

std::string LegacyCodePage::Convert(std::string_view input, const char* from, const char* to,
                                    bool inputIsUtf8) const {
  const ConverterCache::Converter& converter = Converters().Get(to, from, inputIsUtf8);
  if (converter.cd == reinterpret_cast<iconv_t>(-1)) return {};
  if (converter.asciiIdentity && IsAscii(input)) return std::string(input);
  return ConvertWith(converter.cd, input, inputIsUtf8);
}

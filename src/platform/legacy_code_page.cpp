#include "platform/legacy_code_page.h"

#include <glog/logging.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>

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

std::string LegacyCodePage::Convert(std::string_view input, const char* from, const char* to,
                                    bool inputIsUtf8) const {
  std::string output;
  const iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return output;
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
  ::iconv_close(cd);
  output.resize(used);
  return output;
}

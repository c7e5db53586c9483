/*
 * Turns the text resources linked into the program into lookup tables from id to text. Embedded
 * picks the table of a language, and on its first call has Parse build all of them from the
 * embedded bytes. Parse splits a resource into lines, checks each id and stores the unescaped
 * text; after that the tables are only read.
 */
#include "utils/kivrel/ui_text_table.h"

#include <glog/logging.h>

#include <algorithm>
#include <charconv>

// Byte arrays generated from resources/lang/<code>.tsv at build time.
extern const unsigned char kUiTexts_en[];
extern const std::size_t kUiTexts_en_size;
extern const unsigned char kUiTexts_de[];
extern const std::size_t kUiTexts_de_size;
extern const unsigned char kUiTexts_fr[];
extern const std::size_t kUiTexts_fr_size;
extern const unsigned char kUiTexts_nl[];
extern const std::size_t kUiTexts_nl_size;
extern const unsigned char kUiTexts_pl[];
extern const std::size_t kUiTexts_pl_size;

namespace {

std::string_view Bytes(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// English, and a value outside the enumeration, leave the switch and get the English resource.
std::string_view EmbeddedResource(UiLanguage language) {
  switch (language) {
    case UiLanguage::kGerman:
      return Bytes(kUiTexts_de, kUiTexts_de_size);
    case UiLanguage::kFrench:
      return Bytes(kUiTexts_fr, kUiTexts_fr_size);
    case UiLanguage::kDutch:
      return Bytes(kUiTexts_nl, kUiTexts_nl_size);
    case UiLanguage::kPolish:
      return Bytes(kUiTexts_pl, kUiTexts_pl_size);
    case UiLanguage::kEnglish:
      break;
  }
  return Bytes(kUiTexts_en, kUiTexts_en_size);
}

// An unknown escape stays as it stands, backslash included.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (text[i + 1]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // This continue belongs to the for loop and passes over the ++i below, so the character
      // after the backslash is handled in its own turn: "\q" comes out unchanged.
      default: out += text[i]; continue;
    }
    ++i;
  }
  return out;
}

}  // namespace

UiTextTable UiTextTable::Parse(std::string_view resource, std::size_t* badLines) {
  UiTextTable table;
  std::size_t bad = 0;
  std::size_t lineNumber = 0;
  while (!resource.empty()) {
    const std::size_t end = std::min(resource.find('\n'), resource.size());
    std::string_view line = resource.substr(0, end);
    // The last line may lack a newline; end + 1 would then pass the end of the view, which
    // remove_prefix does not allow.
    resource.remove_prefix(std::min(end + 1, resource.size()));
    ++lineNumber;
    // Lets a resource with CRLF line ends read the same as one with LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    const std::size_t tab = line.find('\t');
    unsigned id = 0;
    const std::string_view idText = line.substr(0, tab);
    const auto [next, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // from_chars stops at the first character that is not a digit, so "12x" is bad, as are an
    // empty id and one too large for unsigned. For a repeated id the first text stays.
    if (tab == std::string_view::npos || ec != std::errc() ||
        next != idText.data() + idText.size() || table.texts_.contains(id)) {
      LOG(WARNING) << "ui texts: line " << lineNumber << " skipped (no tab, bad or repeated id)";
      ++bad;
      continue;
    }
    std::string text = Unescape(line.substr(tab + 1));
    // An id with an empty text is not stored, so a later line may still give it a text without
    // counting as repeated.
    if (!text.empty()) table.texts_.emplace(id, std::move(text));
  }
  if (badLines) *badLines = bad;
  return table;
}

const UiTextTable& UiTextTable::Embedded(UiLanguage language) {
  // The order must be that of the UiLanguage enumerators, because the enumerator's value is the
  // index: kDutch is 3 and finds the fourth table. A language added to the enumeration needs its
  // row here and its case in EmbeddedResource.
  static const UiTextTable tables[] = {
      Parse(EmbeddedResource(UiLanguage::kEnglish)), Parse(EmbeddedResource(UiLanguage::kGerman)),
      Parse(EmbeddedResource(UiLanguage::kFrench)),  Parse(EmbeddedResource(UiLanguage::kDutch)),
      Parse(EmbeddedResource(UiLanguage::kPolish)),
  };
  const auto index = static_cast<std::size_t>(language);
  return index < std::size(tables) ? tables[index] : tables[0];
}

const std::string* UiTextTable::Find(unsigned id) const {
  const auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

std::vector<unsigned> UiTextTable::Ids() const {
  std::vector<unsigned> ids;
  ids.reserve(texts_.size());
  for (const auto& [id, text] : texts_) ids.push_back(id);
  // The map has no order of its own; sorting gives callers ascending ids.
  std::sort(ids.begin(), ids.end());
  return ids;
}

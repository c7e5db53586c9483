#include "utils/kivrel/kvcommon.h"

#include "utils/kivrel/ui_text_table.h"

namespace {

// Display-language code (the row index, as instruments number their languages) to string id.
constexpr std::array<unsigned, CommonUtils::kDisplayLanguageCount> kDisplayLanguageTextIds = {
    560, 561, 562, 563, 564, 565, 566, 567, 568, 569,
    716, 570, 571, 572, 573, 574, 575, 576, 577, 578,
};

}  // namespace

CommonUtils::CommonUtils(UiLanguage language) : language_(language) {
  for (std::size_t i = 0; i < kDisplayLanguageCount; ++i) {
    displayLanguages_[i] = {static_cast<std::uint16_t>(i), LoadUiText(kDisplayLanguageTextIds[i])};
  }
}

std::string CommonUtils::LoadUiText(unsigned id) const {
  if (const std::string* text = UiTextTable::Embedded(language_).Find(id)) return *text;
  if (const std::string* text = UiTextTable::Embedded(UiLanguage::kEnglish).Find(id)) return *text;
  return {};
}

const std::string* CommonUtils::LanguageName(unsigned languageId) const {
  const unsigned wanted = languageId & 0xFFu;
  for (const DisplayLanguage& row : displayLanguages_) {
    if (row.id == wanted) return &row.name;
  }
  return nullptr;
}

CommonUtils& GetCommonUtils() {
  static CommonUtils utils;
  return utils;
}

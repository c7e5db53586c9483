/*
 * Maps locale names to interface languages, and languages back to codes, through one table, with
 * English wherever no row matches.
 */
#include "utils/kivrel/ui_language.h"

#include <cstdlib>

namespace {

struct LanguageRow {
  std::string_view code;
  UiLanguage language;
};

constexpr LanguageRow kLanguages[] = {
    {"en", UiLanguage::kEnglish}, {"de", UiLanguage::kGerman}, {"fr", UiLanguage::kFrench},
    {"nl", UiLanguage::kDutch},   {"pl", UiLanguage::kPolish},
};

}  // namespace

UiLanguage UiLanguageFromLocale(std::string_view localeName) {
  // Without a separator the whole name is the code; the comparison is case-sensitive.
  const std::string_view code = localeName.substr(0, localeName.find_first_of("_.@"));
  for (const LanguageRow& row : kLanguages) {
    if (row.code == code) return row.language;
  }
  return UiLanguage::kEnglish;
}

UiLanguage UiLanguageFromEnvironment() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The first variable that is set decides even when its language is unknown: LC_ALL=C gives
    // English despite LANG=de_DE.
    if (value && *value) return UiLanguageFromLocale(value);
  }
  return UiLanguage::kEnglish;
}

std::string_view UiLanguageCode(UiLanguage language) {
  for (const LanguageRow& row : kLanguages) {
    if (row.language == language) return row.code;
  }
  return "en";
}

#pragma once

#include <string_view>

// The languages the user interface has texts for. Every other locale gets English.
enum class UiLanguage { kEnglish, kGerman, kFrench, kDutch, kPolish };

// The language of a POSIX locale name such as "de_DE.UTF-8" or "fr": the language code before
// '_', '.' or '@' decides; "C", "POSIX", an empty name and unknown codes give English.
UiLanguage UiLanguageFromLocale(std::string_view localeName);

// The language of the process environment: the first non-empty of LC_ALL, LC_MESSAGES and LANG.
UiLanguage UiLanguageFromEnvironment();

// "en", "de", "fr", "nl" or "pl".
std::string_view UiLanguageCode(UiLanguage language);

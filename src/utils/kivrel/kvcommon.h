#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "utils/kivrel/ui_language.h"

// The process-wide utilities object: user-interface texts by string id, the table of instrument
// display languages and the current-operation code that decides the main window's buttons.
class CommonUtils {
 public:
  // Between a label and its value in printed and exported texts.
  static constexpr char kLabelSeparator[] = " : ";
  // Line break of the multi-line texts built for instruments and reports.
  static constexpr char kLineBreak[] = "\r";
  // Current-operation code while no operation runs.
  static constexpr int kNoOperation = -1;
  static constexpr std::size_t kDisplayLanguageCount = 20;

  explicit CommonUtils(UiLanguage language = UiLanguageFromEnvironment());
  CommonUtils(const CommonUtils&) = delete;
  CommonUtils& operator=(const CommonUtils&) = delete;

  UiLanguage Language() const { return language_; }

  // The UTF-8 text of the string id in the chosen language, else in English; empty for an id
  // that neither has.
  std::string LoadUiText(unsigned id) const;

  // The name of an instrument display language; only the low 8 bits of the id count. Null for
  // an id without a row.
  const std::string* LanguageName(unsigned languageId) const;

  // Written by the main window and its operation workers, read by the main window.
  int CurrentOperation() const { return currentOperation_.load(); }
  void SetCurrentOperation(int code) { currentOperation_.store(code); }

 private:
  struct DisplayLanguage {
    std::uint16_t id;
    std::string name;
  };

  UiLanguage language_;
  std::atomic<int> currentOperation_{kNoOperation};
  // Loaded once, so the names stay in the language chosen at construction.
  std::array<DisplayLanguage, kDisplayLanguageCount> displayLanguages_;
};

// The one CommonUtils of the process, built on first use with the language of the environment.
CommonUtils& GetCommonUtils();

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/local_time.h"
#include "utils/kivrel/ui_language.h"

namespace tinyxml2 {
class XMLDocument;
class XMLNode;
}  // namespace tinyxml2

// The process-wide utilities object: user-interface texts by string id, the table of instrument
// display languages, the data folders, the file-name checks, the current-operation code that
// decides the main window's buttons, small file operations, the item writer of configuration
// templates, and calendar helpers.
class CommonUtils {
 public:
  using Clock = std::function<LocalTime()>;

  // Between a label and its value in printed and exported texts.
  static constexpr char kLabelSeparator[] = " : ";
  // Line break of the multi-line texts built for instruments and reports.
  static constexpr char kLineBreak[] = "\r";
  // Current-operation code while no operation runs.
  static constexpr int kNoOperation = -1;
  static constexpr std::size_t kDisplayLanguageCount = 20;

  // Names on instrument disks, matched against the whole text. The '.' before CSV and EVT is
  // any character, as the stations' files have always been accepted.
  static constexpr char kSerial8Pattern[] = "[a-zA-Z0-9]{8}";
  static constexpr char kGx800T1FolderPattern[] = "GX800T1_[0-9]{6}";
  static constexpr char kSixDigitsPattern[] = "[0-9]{6}";
  static constexpr char kDatalogCsvPattern[] = "[0-9]{8}.CSV";
  static constexpr char kEightDigitsPattern[] = "[0-9]{8}";
  static constexpr char kSerial12Pattern[] = "[a-zA-Z0-9]{12}";
  static constexpr char kEventFilePattern[] = "20[0-9]{4}.EVT";

  // Tests pass the language and the clock; the program takes the environment's language and
  // the system clock.
  explicit CommonUtils(UiLanguage language = UiLanguageFromEnvironment(),
                       Clock clock = LocalNow);
  CommonUtils(const CommonUtils&) = delete;
  CommonUtils& operator=(const CommonUtils&) = delete;

  UiLanguage Language() const { return language_; }

  // --- Texts ---
  // The UTF-8 text of the string id in the chosen language, else in English; empty for an id
  // that neither has.
  std::string LoadUiText(unsigned id) const;
  // The name of an instrument display language; only the low 8 bits of the id count. Null for
  // an id without a row.
  const std::string* LanguageName(unsigned languageId) const;
  std::string IntToText(int value) const;
  // Bytes of the text in the legacy code page.
  std::size_t AnsiLength(std::string_view text) const;
  // Characters after the first '.', further '.' not counted; 0 without a '.'.
  std::size_t CountDecimals(std::string_view text) const;

  // --- Folders (created when missing) ---
  // The writable data root; the data folders below lie under it.
  std::filesystem::path InstallRoot() const;
  std::filesystem::path DatalogFolder() const;
  std::filesystem::path EventFolder() const;
  std::filesystem::path FirmwareFolder() const;
  // The operation logs, which are the program's log folder.
  std::filesystem::path OperationFolder() const;
  std::filesystem::path RealtimeFolder() const;
  std::filesystem::path SamplingRecordFolder() const;
  std::filesystem::path TemplateFolder() const;

  // --- File names (each part is taken in the legacy code page and matched whole) ---
  // serial8, six digits, "<8 digits>.CSV"
  bool IsValidDatalogFileParts(std::string_view serial, std::string_view digits6,
                               std::string_view csvName) const;
  // serial12, six digits, eight digits
  bool IsValidReportFileParts(std::string_view serial, std::string_view digits6,
                              std::string_view digits8) const;
  // serial12, "20<4 digits>.EVT"
  bool IsValidEventFileName(std::string_view serial, std::string_view name) const;
  bool IsGx800T1FolderName(std::string_view name) const;

  // --- Current operation: written by the main window and its workers, read by the window ---
  int CurrentOperation() const { return currentOperation_.load(); }
  void SetCurrentOperation(int code) { currentOperation_.store(code); }

  // --- Files: failures are logged and otherwise ignored, except where a result is returned ---
  // Creates the file empty only when it does not exist yet.
  void CreateEmptyFile(const std::filesystem::path& path) const;
  // Deletes the file and, when that worked, creates it again empty.
  void ResetFile(const std::filesystem::path& path) const;
  // Deletes the files of the folder, not its subfolders; false when it cannot be listed.
  bool DeleteFilesInFolder(const std::filesystem::path& folder) const;
  // Moves folder/fileName to fileName.000 when it is at least limitBytes long.
  void RotateLogFile(const std::filesystem::path& folder, std::string_view fileName,
                     std::uint64_t limitBytes) const;
  // Appends the text in the legacy code page to an existing file (a missing file stays
  // missing). A file still in UTF-16 (FF FE mark) is first rewritten in the legacy code page.
  void AppendTextToFile(const std::filesystem::path& path, std::string_view text) const;

  // --- Template items: <item><name>name</name><value>value</value></item> under parent ---
  // The value goes in in the legacy code page, as the template files hold it.
  void AddXmlItem(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                  std::string_view name, std::string_view value) const;
  void AddXmlItemInt(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                     std::string_view name, int value) const;
  void AddXmlItemLong(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                      std::string_view name, long value) const;
  void AddXmlItemFloat(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                       std::string_view name, float value, int decimals) const;

  // --- Dates ---
  static bool IsLeapYear(int year);
  // 0 for a month outside 1-12.
  static int DaysInMonth(int year, int month);
  // Days of the month before; December of the year before for January.
  static int DaysInPrevMonth(int year, int month);
  // 31 December of the current year at the current time of day.
  LocalTime EndOfThisYear() const;

 private:
  struct DisplayLanguage {
    std::uint16_t id;
    std::string name;
  };

  UiLanguage language_;
  Clock clock_;
  std::atomic<int> currentOperation_{kNoOperation};
  // Loaded once, so the names stay in the language chosen at construction.
  std::array<DisplayLanguage, kDisplayLanguageCount> displayLanguages_;
};

// The one CommonUtils of the process, built on first use with the language of the environment.
CommonUtils& GetCommonUtils();

/*
 * Gathers shared helpers for interface texts, data folders, file name tests, small file
 * operations, template items and dates. UTF-8 text is turned into the configured legacy code page
 * before it is measured, matched, appended to a file or put in a template value. The constructor
 * fixes the language and the clock and loads the display-language names once. The folder methods
 * try to create their folder as they hand out its path. AppendTextToFile adds only to a file that
 * exists, so CreateEmptyFile has to come first.
 */
#include "utils/kivrel/kvcommon.h"

#include <fcntl.h>
#include <glog/logging.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <regex>
#include <system_error>

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/legacy_code_page.h"
#include "platform/utf16_text.h"
#include "protocol/convert_helper.h"
#include "utils/kivrel/log_rotation.h"
#include "utils/kivrel/ui_text_table.h"

namespace {

// Display-language code (the row index, as instruments number their languages) to string id.
constexpr std::array<unsigned, CommonUtils::kDisplayLanguageCount> kDisplayLanguageTextIds = {
    560, 561, 562, 563, 564, 565, 566, 567, 568, 569,
    716, 570, 571, 572, 573, 574, 575, 576, 577, 578,
};

// Files appended to are at most a few megabytes of readings; a larger one is left alone.
constexpr std::uintmax_t kMaxRewrittenFileBytes = 256u * 1024u * 1024u;

// A null name gives the data root itself. The path is returned even when the folder could not be
// created; only the log tells.
std::filesystem::path DataFolder(const char* name) {
  std::filesystem::path folder = AppFolders::DataRoot();
  if (name) folder /= name;
  if (!AppFolders::EnsureFolder(folder)) LOG(WARNING) << "cannot create folder " << folder;
  return folder;
}

// A folder of files with the instruments' users' names and ids: the user's alone.
std::filesystem::path PrivateDataFolder(const char* name) {
  std::filesystem::path folder = DataFolder(name);
  std::error_code ec;
  // Replace drops the rights of group and others, whatever they were; a failure is logged and the
  // folder is still used.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  if (ec) LOG(WARNING) << "cannot make " << folder << " private: " << ec.message();
  return folder;
}

// regex_match needs the whole text to fit, not just a part of it. The patterns see single bytes of
// the legacy code page, so the text is converted first.
bool MatchesInLegacyCodePage(std::string_view text, const std::regex& pattern) {
  const std::string legacy = LegacyCodePage::Configured().FromUtf8(text);
  return std::regex_match(legacy, pattern);
}

// Compiled once, on first use.
struct FileNamePatterns {
  std::regex serial8{CommonUtils::kSerial8Pattern};
  std::regex gx800T1Folder{CommonUtils::kGx800T1FolderPattern};
  std::regex sixDigits{CommonUtils::kSixDigitsPattern};
  std::regex datalogCsv{CommonUtils::kDatalogCsvPattern};
  std::regex eightDigits{CommonUtils::kEightDigitsPattern};
  std::regex serial12{CommonUtils::kSerial12Pattern};
  std::regex eventFile{CommonUtils::kEventFilePattern};
};

const FileNamePatterns& Patterns() {
  static const FileNamePatterns patterns;
  return patterns;
}

bool WriteAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the loop cuts off what was written and goes on with
  // the rest; an interrupted call is tried again.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// UTF-16 little-endian bytes (without the mark) as UTF-8; an odd last byte is a unit of its own.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2 + 1);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto low = static_cast<unsigned char>(bytes[i]);
    const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
    // The low byte comes first: 41 00 gives 0x0041, the letter A.
    units += static_cast<char16_t>(high << 8 | low);
  }
  return Utf16ToUtf8(units);
}

}  // namespace

// An empty clock is replaced by LocalNow. language_ must be set before the body runs, since
// LoadUiText reads it to look up the names.
CommonUtils::CommonUtils(UiLanguage language, Clock clock)
    : language_(language), clock_(clock ? std::move(clock) : Clock(LocalNow)) {
  for (std::size_t i = 0; i < kDisplayLanguageCount; ++i) {
    displayLanguages_[i] = {static_cast<std::uint16_t>(i), LoadUiText(kDisplayLanguageTextIds[i])};
  }
}

// --- Texts ---

std::string CommonUtils::LoadUiText(unsigned id) const {
  // The chosen language comes first, then English, then an empty text when neither table has the
  // id.
  if (const std::string* text = UiTextTable::Embedded(language_).Find(id)) return *text;
  if (const std::string* text = UiTextTable::Embedded(UiLanguage::kEnglish).Find(id)) return *text;
  return {};
}

// Only the low 8 bits count, so 0x0103 means language 3. The pointer leads into this object's own
// table and is null for an unknown id.
const std::string* CommonUtils::LanguageName(unsigned languageId) const {
  const unsigned wanted = languageId & 0xFFu;
  for (const DisplayLanguage& row : displayLanguages_) {
    if (row.id == wanted) return &row.name;
  }
  return nullptr;
}

std::string CommonUtils::IntToText(int value) const { return std::to_string(value); }

// Counts bytes after conversion to the legacy code page, which can differ from both the UTF-8
// length and the number of characters.
std::size_t CommonUtils::AnsiLength(std::string_view text) const {
  return LegacyCodePage::Configured().FromUtf8(text).size();
}

std::size_t CommonUtils::CountDecimals(std::string_view text) const {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return 0;
  // Characters, not bytes: UTF-8 continuation bytes are not counted.
  return static_cast<std::size_t>(
      std::count_if(text.begin() + static_cast<std::ptrdiff_t>(point) + 1, text.end(), [](char c) {
        // Later points are skipped too, so "1.2.3" gives 2 and "12.345" gives 3.
        return c != '.' && (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      }));
}

// --- Folders ---

std::filesystem::path CommonUtils::InstallRoot() const { return PrivateDataFolder(nullptr); }
std::filesystem::path CommonUtils::DatalogFolder() const { return DataFolder("Datalog"); }
std::filesystem::path CommonUtils::EventFolder() const { return DataFolder("Event"); }
std::filesystem::path CommonUtils::FirmwareFolder() const { return DataFolder("Firmware"); }
std::filesystem::path CommonUtils::RealtimeFolder() const { return PrivateDataFolder("Realtime"); }
std::filesystem::path CommonUtils::SamplingRecordFolder() const {
  return DataFolder("SamplingRecord");
}
std::filesystem::path CommonUtils::TemplateFolder() const { return DataFolder("Template"); }

std::filesystem::path CommonUtils::OperationFolder() const {
  std::filesystem::path folder = AppFolders::LogFolder();
  if (!AppFolders::EnsureFolder(folder)) LOG(WARNING) << "cannot create folder " << folder;
  return folder;
}

// --- File names ---

bool CommonUtils::IsValidDatalogFileParts(std::string_view serial, std::string_view digits6,
                                          std::string_view csvName) const {
  const FileNamePatterns& p = Patterns();
  // The parts are tested one by one and all must pass; the first that fails ends the test.
  return MatchesInLegacyCodePage(serial, p.serial8) &&
         MatchesInLegacyCodePage(digits6, p.sixDigits) &&
         MatchesInLegacyCodePage(csvName, p.datalogCsv);
}

bool CommonUtils::IsValidReportFileParts(std::string_view serial, std::string_view digits6,
                                         std::string_view digits8) const {
  const FileNamePatterns& p = Patterns();
  return MatchesInLegacyCodePage(serial, p.serial12) &&
         MatchesInLegacyCodePage(digits6, p.sixDigits) &&
         MatchesInLegacyCodePage(digits8, p.eightDigits);
}

bool CommonUtils::IsValidEventFileName(std::string_view serial, std::string_view name) const {
  return MatchesInLegacyCodePage(serial, Patterns().serial12) &&
         MatchesInLegacyCodePage(name, Patterns().eventFile);
}

bool CommonUtils::IsGx800T1FolderName(std::string_view name) const {
  return MatchesInLegacyCodePage(name, Patterns().gx800T1Folder);
}

// --- Files ---

void CommonUtils::CreateEmptyFile(const std::filesystem::path& path) const {
  // Readable by the user alone: the live readings' records name the instruments' users.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // O_EXCL makes the open fail on an existing file, so its contents are kept; that case is
    // expected and not logged.
    if (errno != EEXIST) LOG(WARNING) << "cannot create " << path << ": " << std::strerror(errno);
    return;
  }
  ::close(fd);
}

void CommonUtils::ResetFile(const std::filesystem::path& path) const {
  std::error_code ec;
  // remove gives false without an error when there was no file, and then none is created: a
  // missing file stays missing.
  if (!std::filesystem::remove(path, ec)) {
    if (ec) LOG(WARNING) << "cannot delete " << path << ": " << ec.message();
    return;
  }
  CreateEmptyFile(path);
}

// False means the folder could not be listed. A file that cannot be deleted is logged and skipped,
// and the result is still true.
bool CommonUtils::DeleteFilesInFolder(const std::filesystem::path& folder) const {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    LOG(WARNING) << "cannot list " << folder << ": " << ec.message();
    return false;
  }
  for (const std::filesystem::directory_entry& entry : it) {
    std::error_code entryEc;
    // A link to a folder is removed as a link; a real subfolder stays.
    if (entry.symlink_status(entryEc).type() == std::filesystem::file_type::directory) continue;
    if (!std::filesystem::remove(entry.path(), entryEc) && entryEc) {
      LOG(WARNING) << "cannot delete " << entry.path() << ": " << entryEc.message();
    }
  }
  return true;
}

void CommonUtils::RotateLogFile(const std::filesystem::path& folder, std::string_view fileName,
                                std::uint64_t limitBytes) const {
  ::RotateLogFile(folder, fileName, limitBytes);
}

void CommonUtils::AppendTextToFile(const std::filesystem::path& path,
                                   std::string_view text) const {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // never creates the file
  // Any failure to open, a missing file included, drops the text without a log line.
  if (fd < 0) return;
  char mark[2] = {};
  // FF FE at the start is the UTF-16 little-endian mark; a file shorter than two bytes cannot have
  // it and is taken as legacy text.
  const bool utf16 = ::pread(fd, mark, 2, 0) == 2 && static_cast<unsigned char>(mark[0]) == 0xFF &&
                     static_cast<unsigned char>(mark[1]) == 0xFE;
  ::close(fd);
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  std::string error;
  if (utf16) {
    // Older files were written in UTF-16; they become legacy text like every later append.
    std::string content;
    if (!ReadWholeFile(path, content, kMaxRewrittenFileBytes, &error)) {
      LOG(WARNING) << "cannot read " << path << ": " << error;
      return;
    }
    // substr(2) leaves out the mark, so a file of FF FE 41 00 becomes just the letter A in the
    // legacy code page.
    const std::string converted =
        codePage.FromUtf8(Utf16LeToUtf8(std::string_view(content).substr(2)));
    // If the rewrite fails the new text is not appended, so that legacy bytes do not land behind
    // UTF-16 ones.
    if (!WriteFileAtomically(path, converted, &error)) {
      LOG(WARNING) << "cannot rewrite " << path << ": " << error;
      return;
    }
  }
  // Opened after any rewrite, so the text goes behind the converted content; O_APPEND puts each
  // write at the file's current end.
  const int appendFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (appendFd < 0) {
    LOG(WARNING) << "cannot open " << path << ": " << std::strerror(errno);
    return;
  }
  if (!WriteAll(appendFd, codePage.FromUtf8(text))) {
    LOG(WARNING) << "cannot append to " << path << ": " << std::strerror(errno);
  }
  ::close(appendFd);
}

// --- Template items ---

void CommonUtils::AddXmlItem(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                             std::string_view name, std::string_view value) const {
  // Tested before any element is made, so a null parent leaves the document unchanged.
  if (!parent) {
    LOG(WARNING) << "template item " << name << " has no parent element";
    return;
  }
  // The document owns the elements it makes, so nothing is freed here; parent must belong to the
  // same document.
  tinyxml2::XMLElement* item = document.NewElement("item");
  tinyxml2::XMLElement* nameElement = document.NewElement("name");
  nameElement->SetText(std::string(name).c_str());
  tinyxml2::XMLElement* valueElement = document.NewElement("value");
  // The value is turned into the legacy code page, while the name above is written as given.
  valueElement->SetText(LegacyCodePage::Configured().FromUtf8(value).c_str());
  item->InsertEndChild(nameElement);
  item->InsertEndChild(valueElement);
  parent->InsertEndChild(item);
}

void CommonUtils::AddXmlItemInt(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                                std::string_view name, int value) const {
  AddXmlItem(document, parent, name, std::to_string(value));
}

void CommonUtils::AddXmlItemLong(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                                 std::string_view name, long value) const {
  AddXmlItem(document, parent, name, std::to_string(value));
}

void CommonUtils::AddXmlItemFloat(tinyxml2::XMLDocument& document, tinyxml2::XMLNode* parent,
                                  std::string_view name, float value, int decimals) const {
  AddXmlItem(document, parent, name, GetConvertHelper().FormatFloat(value, decimals));
}

// --- Dates ---

bool CommonUtils::IsLeapYear(int year) {
  // A century year counts only when 400 divides it: 2000 is a leap year, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int CommonUtils::DaysInMonth(int year, int month) {
  switch (month) {
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    default:
      // 0 marks a month outside 1 to 12.
      return 0;
  }
}

int CommonUtils::DaysInPrevMonth(int year, int month) {
  // December has 31 days in every year, so the year before need not be computed.
  return month == 1 ? 31 : DaysInMonth(year, month - 1);
}

LocalTime CommonUtils::EndOfThisYear() const {
  using namespace std::chrono;
  const LocalTime now = clock_();
  const local_days today = floor<days>(now);
  const year_month_day date(today);
  // Keeps the time of day: 5 March 2024 14:30 gives 31 December 2024 14:30. The part carried over
  // is now minus today's midnight.
  return LocalTime(local_days(date.year() / December / 31)) + (now - LocalTime(today));
}

CommonUtils& GetCommonUtils() {
  // Built on the first call, with the constructor's default arguments, and shared by all callers.
  static CommonUtils utils;
  return utils;
}

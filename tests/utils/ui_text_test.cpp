// User-interface texts: the resource format, the embedded tables, the language chosen from the
// locale with English fallback, and a scan of src/ proving every text id the code asks for
// exists in English.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "support/test_paths.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/ui_text_table.h"

namespace {

TEST(UiTextTable, ParseReadsEscapesAndSkipsBadLines) {
  const std::string resource =
      "# comment\n"
      "\n"
      "7\tTab\\there\\nline\\rcr\\\\back\\q\r\n"  // CRLF line end, unknown escape kept
      "8\t\n"                                     // empty text: left out
      "9 no tab\n"
      "x1\tbad id\n"
      "7\trepeated id\n"
      "99999999999\ttoo large\n"
      "10\tlast line without newline";
  std::size_t bad = 0;
  const UiTextTable table = UiTextTable::Parse(resource, &bad);
  EXPECT_EQ(bad, 4u);
  ASSERT_NE(table.Find(7), nullptr);
  EXPECT_EQ(*table.Find(7), "Tab\there\nline\rcr\\back\\q");
  EXPECT_EQ(table.Find(8), nullptr);
  ASSERT_NE(table.Find(10), nullptr);
  EXPECT_EQ(*table.Find(10), "last line without newline");
  EXPECT_EQ(table.Size(), 2u);
}

TEST(UiTextTable, EmbeddedTablesParseCleanly) {
  for (UiLanguage language : {UiLanguage::kEnglish, UiLanguage::kGerman, UiLanguage::kFrench,
                              UiLanguage::kDutch, UiLanguage::kPolish}) {
    SCOPED_TRACE(std::string(UiLanguageCode(language)));
    std::ifstream file(TestSourceDir().parent_path() / "resources/lang" /
                       (std::string(UiLanguageCode(language)) + ".tsv"));
    ASSERT_TRUE(file) << "resource file missing";
    std::stringstream content;
    content << file.rdbuf();
    std::size_t bad = 1;
    const UiTextTable parsed = UiTextTable::Parse(content.str(), &bad);
    EXPECT_EQ(bad, 0u);
    // What is linked in is what the file says.
    EXPECT_EQ(parsed.Ids(), UiTextTable::Embedded(language).Ids());
  }
  // 616 texts of the program plus 880, the password field's "Show password", 32771, the
  // single-gas views' "Export datalog", and the event page's menu entries 32770 and 32776,
  // and the datalog page's 32774 and 32775; 881, the formaldehyde page's password refusal; 893,
  // a unit change refused for want of a molecular weight; 896 to 899, the user dialog's import;
  // 931, the instrument user names page's "Reset"; 1201 and 1202, the Read and Write statuses of
  // a lost link; 1203 and 1204, the notice of an unreadable settings file; 1900, a read's
  // incomplete alarm events; 1901, a write without the access code; 4800, the photo-ionisation
  // page's password refusal; 5300, the datalog page's summary that ended unexpectedly; 6200, a
  // certificate's printer that fails; 6300 and 6301, the summary's export message and log file
  // reads; 6700 to 6709, the docking-disk file messages; 6733 to 6738, the captions of the
  // docking-box disk pages; 7801 to 7803, an incomplete datalog download and the question when
  // the window is closed during one; 7804 to 7806, the Stop of a Read; 8101, the count of files
  // a list or summary could not read; 8102 to 8105, the start-up question of a lost file password;
  // 8106, a damaged user database; 7840 to 7842, a stopped download and undecodable datalog
  // blocks; 7850 to 7852, a stopped station log download and the close that waits for a
  // download to stop; 7853 to 7855, the close question and stop status that name a station's test
  // records or log files; 7860 and 7861, a firmware upgrade that wrote the sensor modules but not
  // the device, or the device but not the sensor modules; 7862, the sensor module an upgrade
  // left on its old firmware; 7863, a part an upgrade stopped before; 7864, a bootloader
  // upgraded beside a device firmware that was not; 7865 to 7875, each part of an upgrade named
  // as written or by why it failed, and a slot named mid-sentence; 8111, a file password that
  // does not open the settings; 8112, a damaged workbook; 1205, a clear that lost its
  // instrument; 1206, a download that lost its instrument; 7880, a close that waits for an operation that changes an instrument; 7881, an
  // operation whose link another one holds; 7882, a Search that could not stop the workers on
  // the links; 7876 and 7877, a package image that cannot be read or holds no data; 7878, an
  // instrument lost while its bootloader was written; 7879 and 7883, a bootloader an upgrade
  // could not write beside a firmware it wrote or could not write either; 7890, a docked
  // instrument in its boot loader whose station position is not known; 7891, an upgraded
  // instrument that did not answer when its link was asked again; 7892 to 7895, a boot-loader
  // launch refused because no boot loader of the item's kind answers, and its offer of a Search;
  // 7920 and 7921, one that answered and was listed anew, or answered as nothing the window
  // lists; 7922 to 7924, those of 7920, 7921 and 7891 for an instrument whose upgrade did not
  // succeed; 7900 and 7901, the question whether a fixed detector in its boot loader is the one
  // whose settings are held.
  EXPECT_EQ(UiTextTable::Embedded(UiLanguage::kEnglish).Size(), 718u);
}

TEST(UiLanguage, ChosenFromLocaleName) {
  const struct {
    const char* locale;
    UiLanguage want;
  } cases[] = {
      {"de_DE.UTF-8", UiLanguage::kGerman}, {"de_AT", UiLanguage::kGerman},
      {"fr_CA.UTF-8", UiLanguage::kFrench}, {"fr", UiLanguage::kFrench},
      {"nl_BE@euro", UiLanguage::kDutch},   {"pl_PL.ISO-8859-2", UiLanguage::kPolish},
      {"en_GB.UTF-8", UiLanguage::kEnglish}, {"es_ES.UTF-8", UiLanguage::kEnglish},
      {"zh_CN.UTF-8", UiLanguage::kEnglish}, {"C", UiLanguage::kEnglish},
      {"POSIX", UiLanguage::kEnglish},      {"", UiLanguage::kEnglish},
      {"dex_DE", UiLanguage::kEnglish},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UiLanguageFromLocale(c.locale), c.want) << c.locale;
  }
}

TEST(UiLanguage, EnvironmentPrefersLcAllThenLcMessagesThenLang) {
  const auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const auto lcAll = saved("LC_ALL"), lcMessages = saved("LC_MESSAGES"), lang = saved("LANG");
  ::setenv("LC_ALL", "", 1);
  ::setenv("LC_MESSAGES", "nl_NL.UTF-8", 1);
  ::setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(UiLanguageFromEnvironment(), UiLanguage::kDutch);
  ::setenv("LC_ALL", "pl_PL.UTF-8", 1);
  EXPECT_EQ(UiLanguageFromEnvironment(), UiLanguage::kPolish);
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  EXPECT_EQ(UiLanguageFromEnvironment(), UiLanguage::kGerman);
  ::unsetenv("LANG");
  EXPECT_EQ(UiLanguageFromEnvironment(), UiLanguage::kEnglish);
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
  };
  restore("LC_ALL", lcAll);
  restore("LC_MESSAGES", lcMessages);
  restore("LANG", lang);
}

TEST(LoadUiText, EnglishTextsAndEmptyForUnknownId) {
  const CommonUtils utils(UiLanguage::kEnglish);
  EXPECT_EQ(utils.LoadUiText(136), "Search");
  EXPECT_EQ(utils.LoadUiText(143), "Download \n Log");
  EXPECT_EQ(utils.LoadUiText(103), "Version: 1.7.7.212");
  EXPECT_EQ(utils.LoadUiText(466), "\u00BA" "C");
  EXPECT_EQ(utils.LoadUiText(0), "");
  EXPECT_EQ(utils.LoadUiText(101), "");
  EXPECT_EQ(utils.LoadUiText(999999), "");
}

TEST(LoadUiText, OtherLanguagesFallBackToEnglishTextByText) {
  const UiTextTable& english = UiTextTable::Embedded(UiLanguage::kEnglish);
  for (UiLanguage language :
       {UiLanguage::kGerman, UiLanguage::kFrench, UiLanguage::kDutch, UiLanguage::kPolish}) {
    SCOPED_TRACE(std::string(UiLanguageCode(language)));
    const CommonUtils utils(language);
    const UiTextTable& own = UiTextTable::Embedded(language);
    for (unsigned id : english.Ids()) {
      const std::string* translated = own.Find(id);
      ASSERT_EQ(utils.LoadUiText(id), translated ? *translated : *english.Find(id)) << id;
    }
    EXPECT_EQ(utils.LoadUiText(999999), "");
  }
}

TEST(DisplayLanguages, NamesByLowEightBitsOfTheId) {
  const CommonUtils utils(UiLanguage::kEnglish);
  const struct {
    unsigned id;
    const char* want;  // null: no row
  } cases[] = {
      {0, "English"}, {10, "Dutch"},   {11, "Japanese"}, {14, "Norwegian"}, {15, "Danish"},
      {19, "Turkish"}, {20, nullptr}, {0xFF, nullptr},  {0x100, "English"}, {0x10F, "Danish"},
  };
  for (const auto& c : cases) {
    const std::string* name = utils.LanguageName(c.id);
    if (!c.want) {
      EXPECT_EQ(name, nullptr) << c.id;
    } else {
      ASSERT_NE(name, nullptr) << c.id;
      EXPECT_EQ(*name, c.want) << c.id;
    }
  }
  for (unsigned id = 0; id < CommonUtils::kDisplayLanguageCount; ++id) {
    ASSERT_NE(utils.LanguageName(id), nullptr);
    EXPECT_FALSE(utils.LanguageName(id)->empty()) << id;
  }
}

// Every text id the code asks for, in the forms the code uses: LoadUiText(<number>) calls and
// constants named kText... or kUiText... initialised with a number.
TEST(LoadUiText, EveryIdUsedInTheSourceHasAnEnglishText) {
  const std::regex forms(R"(LoadUiText\(\s*(\d+)\s*\)|\bk(?:Ui)?Text\w*\s*=\s*(\d+)\b)");
  const std::filesystem::path src = TestSourceDir().parent_path() / "src";
  ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
  const UiTextTable& english = UiTextTable::Embedded(UiLanguage::kEnglish);
  std::set<unsigned> missing;
  std::size_t files = 0;
  std::size_t ids = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    ++files;
    std::ifstream file(entry.path());
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // Every match starts at one of these words. std::regex is slow, so it is only tried,
    // anchored, where one of them stands.
    for (const char* word : {"LoadUiText", "kText", "kUiText"}) {
      for (std::size_t at = text.find(word); at != std::string::npos;
           at = text.find(word, at + 1)) {
        const auto flags = at > 0 ? std::regex_constants::match_continuous |
                                        std::regex_constants::match_prev_avail
                                  : std::regex_constants::match_continuous;
        std::smatch m;
        if (!std::regex_search(text.cbegin() + static_cast<std::ptrdiff_t>(at), text.cend(), m,
                               forms, flags)) {
          continue;
        }
        const std::string number = m[1].matched ? m[1].str() : m[2].str();
        const unsigned id = static_cast<unsigned>(std::stoul(number));
        ++ids;
        if (!english.Find(id)) missing.insert(id);
      }
    }
  }
  EXPECT_GT(files, 0u);
  EXPECT_GT(ids, 0u);
  for (unsigned id : missing) ADD_FAILURE() << "no English text for id " << id;
}

}  // namespace

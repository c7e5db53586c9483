// The station view's configuration template: a save loads back into the same pages, the
// plaintext's layout, the expiry form of families other than 16, the header and digest
// refusals, and a load of odd templates without a fault.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/app_registry.h"
#include "support/recording_view_host.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/template_container.h"
#include "views/station/dlg_gx800.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "views/station/station_test_support.h"
#include "vornedlg/ui_text.h"

namespace {

namespace fs = std::filesystem;
// Saves station pages to an encrypted template in a temporary folder, loads templates back and
// compares the pages before and after. The fixture gives the same password to the registry and to
// its own cipher, so tests can open what the view saved and write files for the view to load. Page
// content is flattened into one string, which makes "restored" and "unchanged" a single
// comparison. Save and Load return the recorded box texts, which are checked against text ids.
constexpr char kPassword[] = "7E3A1A7E-ABCD-4EF0-9123-456789ABCDEF";

// Turns text ids into the list form that Save and Load return, so that both the texts and their
// number are compared.
QStringList Texts(std::initializer_list<int> ids) {
  QStringList texts;
  for (const int id : ids) texts << UiText(id);
  return texts;
}

// Member order matters: the application comes before the widgets, the cipher before the password
// step that uses it, and the host before the view that points to it.
struct Fixture {
  Fixture() {
    view.SetHost(&host);
    view.SetClock(StationTestNow);
  }
  // Runs as the initialiser of a member, before the view is built. The returned true only gives
  // that member a value.
  static bool UsePassword(FileCipher& cipher) {
    EXPECT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kPassword));
    cipher.SetPassword(kPassword);
    return true;
  }
  // Can be called again with another station: the same view then shows the new one, which is how
  // the tests overwrite the pages before a load.
  void Show(TestStation& station) {
    view.AttachProduct(&station, nullptr);
    view.RefreshPages();
  }
  // Save and Write share the default name, so each replaces the file of the one before.
  fs::path Path(const char* name = "t.kcd") const { return dir.path() / name; }
  // Encrypts hand-written XML under the given station id, for templates that the view itself would
  // not save.
  fs::path Write(std::uint32_t id, const std::string& xml) {
    EXPECT_TRUE(TemplateContainer(cipher).Save(Path(), id, xml));
    return Path();
  }
  QStringList Save() { return SaveTemplateAs(host.prompt, Path(), [this] { view.SaveTemplate(); }); }
  QStringList Load(const fs::path& path) { return LoadTemplateFrom(host.prompt, path, [this] { view.LoadTemplate(); }); }
  QString Text(QWidget* page, int id) { return FindById<QLineEdit>(page, id)->text(); }

  bool app = (TestApp(), true);
  TempDir dir;
  FileCipher cipher;
  bool password = UsePassword(cipher);
  RecordingViewHost host;
  CDlgGX800 view;
};

// What a template changes on the station page: fields and inlet records.
std::string StationPageState(Fixture& f) {
  CDlgGX800Cfg* page = f.view.StationPage();
  std::string state = f.Text(page, 1023).toStdString() + "|" + f.Text(page, 1025).toStdString();
  // Goes over the page's full set of records, so a value landing in an inlet that the family does
  // not use shows up too.
  for (int inlet = 0; inlet < CDlgGX800Cfg::kInletRecords; ++inlet) {
    const GasInletRecord r = page->GetInletRecord(inlet);
    // An expiry without a valid date falls back to default fields instead of failing.
    const auto day = r.expiry.ToFields().value_or(LocalDateTimeFields{});
    state += "|" + QString::fromStdU16String(LotText(r)).toStdString() + " " + std::to_string(day.year) + "-" +
             std::to_string(day.month) + "-" + std::to_string(day.day) + " n" + std::to_string(r.gasCount);
    // gasCount goes into the text as it is, while the entries are read only up to the usable
    // count.
    for (int g = 0; g < UsableGasCount(r); ++g) {
      const InletGasEntry& gas = r.gases[static_cast<std::size_t>(g)];
      state += " " + std::to_string(gas.gasId) + "/" + std::to_string(gas.concentration) + "/" + std::to_string(gas.unitId);
    }
  }
  return state;
}

TEST(Gx800Template, SaveLoadsBackForFamilies5And12) {
  for (const std::uint32_t id : {kStation5Id, kStation12Id}) {
    SCOPED_TRACE(id);
    Fixture f;
    TestStation station(id);
    station.Channel(1, "LOT-A1", 2027, 1, 5, {{kGasCo, 100000, 0, 2}, {kGasH2s, 25000, 0, 2}});
    // Family 5 has one inlet, so only family 12 gets a second channel.
    if (id == kStation12Id) station.Channel(2, "LOT-B2", 2027, 5, 1, {{kGasO2, 180000000, 1, 3}});
    f.Show(station);
    // Reads the grid back and gives the number of inlets, or -1 if it is refused.
    ASSERT_GE(f.view.StationPage()->GetInletRecords(), 1);
    const std::string before = StationPageState(f);
    EXPECT_EQ(f.Save(), Texts({239}));
    // The expiry of these families: year, month and day padded with blanks.
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(f.cipher.DecryptFile(bytes, f.Path()));
    const std::string plain(bytes.begin(), bytes.end());
    EXPECT_NE(plain.find("<value>2027- 1- 5</value>"), std::string::npos);
    // The station id is at bytes 36 to 39, highest byte first: 0x01020304 would read 01 02 03 04.
    EXPECT_EQ(plain.substr(36, 4), std::string({static_cast<char>(id >> 24), static_cast<char>(id >> 16),
                                               static_cast<char>(id >> 8), static_cast<char>(id)}));
    // The length 2 is needed because the text starts with a zero byte; without it the string would
    // be empty.
    EXPECT_EQ(plain.substr(plain.size() - 2), std::string("\x00\x40", 2));
    // Deciphered by openssl and read by Python's xml.etree inside a root of its own.
    const std::string items = TemplateScriptItems(f.Path(), kPassword);
    char hex[16];
    // Eight hex digits, a blank and the end mark take 10 of the 16 bytes.
    std::snprintf(hex, sizeof hex, "%08X ", static_cast<unsigned>(id));
    EXPECT_TRUE(items.starts_with(hex)) << items;
    for (const char* line : {"public location name=Bay 3\n", "public sync time=1\n", "channel_group Bottle Lot=LOT-A1\n",
                             "channel_group Expiration=2027- 1- 5\n", "gas_group Name=Carbon monoxide\n", "gas_group Unit=ppm\n"}) {
      EXPECT_NE(items.find(line), std::string::npos) << line << items;
    }

    TestStation second(id);
    // Lot, expiry and gas differ from the saved ones and there is no second channel, so the states
    // can only match if the load writes them.
    second.Channel(1, "OTHER", 2028, 2, 2, {{kGasO2, 209000000, 1, 3}});
    f.Show(second);
    EXPECT_EQ(f.Load(f.Path()), Texts({247}));
    EXPECT_EQ(StationPageState(f), before);
  }
}

TEST(Gx800Template, RefusalsChangeNothing) {
  Fixture f;
  TestStation station(kStation12Id);
  station.Channel(1, "LOT-A1", 2027, 1, 5, {{kGasCo, 100000, 0, 2}}).Channel(2, "LOT-B2", 2027, 5, 1, {{kGasO2, 180000000, 1, 3}});
  f.Show(station);
  ASSERT_GE(f.view.StationPage()->GetInletRecords(), 1);
  const std::string before = StationPageState(f);
  // Valid XML with another location, so a refused load that still wrote something would change the
  // state.
  const std::string xml = "<?xml version=\"1.0\"?>\n<private><item><name>sn</name><value>X</value></item></private>\n"
                          "<public><item><name>location name</name><value>Elsewhere</value></item></public>\n";
  EXPECT_EQ(f.Load(f.Write(kStation5Id, xml)), Texts({295})) << "another station's id";
  EXPECT_EQ(StationPageState(f), before);
  // A changed byte fails the digest.
  std::vector<std::uint8_t> plain = TemplateContainer::BuildPlaintext(kStation12Id, xml);
  // The offset lies past the header, and flipping one bit makes sure that the byte differs.
  plain[TemplateContainer::kHeaderSize + 30] ^= 0x01;
  ASSERT_TRUE(f.cipher.EncryptFile(plain, f.Path("changed.kcd")));
  EXPECT_EQ(f.Load(f.Path("changed.kcd")), Texts({245}));
  EXPECT_EQ(StationPageState(f), before);
  // "public" without items loads with errors.
  EXPECT_EQ(f.Load(f.Write(kStation12Id, "<?xml version=\"1.0\"?>\n<private><item><name>sn</name><value>X</value>"
                                         "</item></private>\n<public></public>\n")),
            Texts({248}));
}

TEST(Gx800Template, OddTemplatesLoadWithoutAFault) {
  Fixture f;
  TestStation station(kStation12Id);
  f.Show(station);
  std::string groups;
  // Seven groups, more than the two inlets, and each names channel 1. They carry a lot of 40
  // letters, an expiry that is no date, an item without a value and the gas numbers 0, 9 and 1.
  // Only number 1 has both the unknown name and the unknown unit that are read back from gases[0].
  for (int g = 0; g < 7; ++g) {
    groups += "<channel_group><name>gas channel information</name>"
              "<item><name>Channel</name><value>1</value></item>"
              "<item><name>Bottle Lot</name><value>" + std::string(40, 'L') + "</value></item>"
              "<item><name>Expiration</name><value>not a date</value></item>"
              "<item><name>Bottle Lot</name></item>"
              "<gas_group><name>gas information</name><item><name>Gas_No</name><value>0</value></item>"
              "<item><name>Name</name><value>NOSUCHGAS</value></item></gas_group>"
              "<gas_group><name>gas information</name><item><name>Gas_No</name><value>9</value></item>"
              "<item><name>Unit</name><value>furlongs</value></item></gas_group>"
              "<gas_group><name>gas information</name><item><name>Gas_No</name><value>1</value></item>"
              "<item><name>Name</name><value>NOSUCHGAS</value></item>"
              "<item><name>Unit</name><value>furlongs</value></item></gas_group>"
              "</channel_group>";
  }
  // This Expiration stands outside any channel group, and its 2020 must not reach the inlet's
  // expiry.
  const std::string xml = "<?xml version=\"1.0\"?>\n<private><item><name>sn</name><value>X</value></item></private>\n"
                          "<public><item><name>Expiration</name><value>2020-01-01</value></item>"
                          "<item><name>location name</name><value>Yard</value></item>" + groups + "</public>\n";
  // Only the last box is compared, so others may come before it.
  EXPECT_EQ(f.Load(f.Write(kStation12Id, xml)).back(), UiText(247));
  const GasInletRecord first = f.view.StationPage()->GetInletRecord(0);
  const auto day = first.expiry.ToFields().value_or(LocalDateTimeFields{});
  EXPECT_EQ(day.year, 2026);
  EXPECT_EQ(day.month, 12);
  EXPECT_EQ(day.day, 31) << "an unparsable expiry is the end of this year";
  EXPECT_EQ(first.gases[0].gasId, 0xFFFF);
  EXPECT_EQ(first.gases[0].unitId, 7);
}

TEST(Gx800Template, Family16SaveLoadsBack) {
  Fixture f;
  TestStation station(kStation16Id);
  // Purge and bump times are set on this station alone; the second one below is left as
  // constructed, so the load has to bring them over.
  station.SetPurgeTime(35);
  station.SetBumpTime(65);
  f.Show(station);
  CDlgGX920T4Cfg* page = f.view.T4Page();
  // Reads the page anew at each call, so one lambda gives the state before the save and after the
  // load.
  const auto state = [&] {
    std::string text;
    for (const int id : {1023, 1025, 1523, 1535}) text += f.Text(page, id).toStdString() + "|";
    for (int inlet = 0; inlet < CDlgGX920T4Cfg::kInletPages; ++inlet) {
      text += page->GetInletBottleLot(inlet) + " " + page->GetInletExpirationText(inlet) + " " +
              std::to_string(page->GetInletGasCount(inlet)) + "|";
    }
    return text;
  };
  const std::string before = state();
  EXPECT_EQ(f.Save(), Texts({239}));
  TestStation second(kStation16Id);
  f.Show(second);
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_EQ(state(), before);
}

TEST(Gx800Template, Family16KeepsItsSyncBox) {
  Fixture f;
  TestStation station(kStation16Id);
  f.Show(station);
  // Ticked here while the template says 0, so a load that took the value over would untick it.
  f.view.T4Page()->SetSyncTimeFlag(1);
  const std::string xml = "<?xml version=\"1.0\"?>\n<private><item><name>sn</name><value>X</value></item></private>\n"
                          "<public><item><name>sync time</name><value>0</value></item>"
                          "<item><name>purge time</name><value>40</value></item></public>\n";
  f.Load(f.Write(kStation16Id, xml));
  EXPECT_TRUE(f.view.T4Page()->IsSyncTimeChecked());
  EXPECT_FALSE(f.view.StationPage()->IsSyncTimeChecked());
  // The purge time did arrive, so the tick was kept by a load that ran and not by one that was
  // refused.
  EXPECT_EQ(f.Text(f.view.T4Page(), 1535), "40");
}

}  // namespace

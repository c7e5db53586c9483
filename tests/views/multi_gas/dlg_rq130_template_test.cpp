// The RQ130 view's configuration template: save, load and save again give the same file in the
// tables' order, user gases included; the load outcomes, each with its boxes and what it leaves
// in the pages; item values the load refuses or reads its own way.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

#include <tinyxml2.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "model/multi_gas/multi_gas.h"
#include "platform/app_registry.h"
#include "support/glog_capture.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/sensor_page_record.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/template_container.h"
#include "utils/kivrel/template_items.h"
#include "views/form_state.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/multi_gas/multi_gas_view_fakes.h"
#include "views/multi_gas/template_test_fixture.h"
#include "views/multi_gas/template_xml_edits.h"
#include "views/pages/user_gas_page.h"
#include "vornedlg/ui_text.h"

namespace {

namespace fs = std::filesystem;
using namespace template_xml_edits;

using namespace template_test_fixture;
using multi_gas_view_fakes::TestMultiGas;

// Also the id a saved file carries: the script taken from a saved template opens with it as eight
// hex digits, "00130001 ".
constexpr std::uint32_t kRq130 = 0x00130001;

// Changed files are written for the RQ130 id unless a test names another.
struct Fixture : template_test_fixture::TemplateFixture<Fixture> {
  // The base gets kRq130 whatever `id` says, and only the model takes `id`. A test can so pair a
  // file written for 0x00130001 with an instrument that reports 0x00130002.
  explicit Fixture(Kind kind = Kind::kCoO2, std::uint32_t id = kRq130) : TemplateFixture(kRq130), state(gas) {
    view.SetHost(&host);
    gas.SetInstrumentId(id);
    gas.SetVersion("1.0.2.0");
    gas.datalogInterval_ = 60;
    // The read flags decide which items a save writes. With featureRead_ and timeFormatRead_ set,
    // the startup items and time_format appear in the file; a test that wants them gone clears the
    // flags before Show().
    gas.featureRead_ = 1;
    gas.feature_ = 0x81;
    gas.timeFormatRead_ = 1;
    gas.passwordAuthModeRead_ = 1;
    gas.confidenceLedRead_ = 1;
    gas.confidenceLedInterval_ = 5;
    // Four digits, as the page's own check wants. Tests look for this text in the file and compare
    // edit 1049 with it after a load.
    state.Password("1234");
    if (kind == Kind::kCoO2) {
      InstallCoO2(state);
      gas.sensors_[1].span = 209000000;  // 20.9 %: a family-8 O2 span lies between 19 and 22
    } else {
      InstallCoPidWithGases(gas, state);
    }
  }
  // Attaches the model, fills the pages from it and then types the identity. A save with an empty
  // identity field ends in message 238 and writes no file, so tests that save call this first.
  void Show() {
    view.AttachProduct(nullptr, &gas);
    view.RefreshFromProduct();
    view.Config()->SetIdentity("TANK 4", "RQ130", "RQSIM0000008", "1.0.2.0");
  }

  // The order matters: `state` is constructed on `gas`, and `view` comes last so that it is
  // destroyed first, while the model attached to it still exists.
  TestMultiGas gas;
  MultiGasReadState state;
  CDlgRQ130 view{nullptr, CDlgRQ130::Settings{}};
};

// Takes a snapshot of the pages, saves, empties the user gases, loads and compares. The second
// save is compared as decrypted content, so the check is about the items and their order and not
// about the encrypted bytes.
TEST(Rq130Template, SaveLoadSaveGivesTheSameFileWithItsUserGases) {
  Fixture f(Kind::kCoPidWithGases);
  f.Show();
  ASSERT_NE(f.view.UserGas(), nullptr);
  // The count has to be 2 here because the expected item list below is built for two user gases.
  ASSERT_EQ(f.view.UserGas()->GetUserGasCount(), 2);
  const auto before = f.Pages();
  EXPECT_EQ(f.Save(f.Path("a.kcd")), Texts({239}));
  EXPECT_EQ(f.host.Calls().front(), "ClearStatusText");
  // The lists emptied as the main window does before a load; the template fills them again.
  f.view.Config()->ClearUserGases();
  // The gases are held twice, by the configuration page and by the user-gas page. Clearing just
  // one would let leftovers in the other pass for gases restored from the template.
  f.view.UserGas()->Clear();
  EXPECT_EQ(f.Load(f.Path("a.kcd")), Texts({247}));
  EXPECT_TRUE(f.view.IsUserGasEnabled());
  EXPECT_EQ(f.Pages(), before);
  EXPECT_EQ(f.view.UserGas()->GetUserGasCount(), 2);
  EXPECT_EQ(f.view.Config()->UserGases().size(), 2u);
  EXPECT_EQ(f.Save(f.Path("b.kcd")), Texts({239}));
  EXPECT_EQ(f.Plaintext(f.Path("a.kcd")), f.Plaintext(f.Path("b.kcd")));

  const std::string items = TemplateScriptItems(f.Path("a.kcd"), kPassword);
  EXPECT_TRUE(items.starts_with("00130001 ")) << items;
  // ItemKeys is compared as a whole sequence, so a missing, extra or moved item fails. These 25
  // keys are followed by 17 for each of two sensors and 12 for each of two user gases, 83 in all;
  // a new item must go in at its place in the file.
  std::vector<std::string> expected = {
      "private device", "private model", "private sn", "private version", "general device_time", "general sync_time",
      "general time_format", "general password", "general password_auth", "general fast_startup",
      "general zero_startup", "general stall_pump_startup", "general diagnostic_enable", "general datalog_interval",
      "hardware temperature_unit", "hardware pump_speed", "hardware backlight", "hardware lcd_contrast",
      "hardware language", "hardware wireless_type", "hardware wireless_channel", "alarm confidence_interval",
      "alarm alarm_mode", "alarm buzzer", "alarm led"};
  for (int sensor = 0; sensor < 2; ++sensor) {
    for (const char* key : {"install_index", "parent_sensor_id", "sensor_id", "bump_interval", "cal_interval",
                            "real_range", "range", "measurement_unit", "high_alarm", "low_alarm", "stel_alarm",
                            "twa_alarm", "span", "measurement_gas", "calibration_gas", "last_cal", "last_bump"}) {
      expected.push_back(std::string("sensor ") + key);
    }
  }
  for (int gas = 0; gas < 2; ++gas) {
    for (const char* key : {"id", "name", "mw", "11.7", "10.6", "9.8", "lel", "high", "low", "twa", "stel", "span"}) {
      expected.push_back(std::string("user_gas_item ") + key);
    }
  }
  EXPECT_EQ(ItemKeys(items), expected) << items;
  // Values that could suffer on the way: a name with a non-ASCII letter, a weight with two
  // decimals, and the password and interval the fixture put in the model.
  for (const char* line : {"user_gas_item name=Acétone\n", "user_gas_item mw=58.08\n", "general password=1234\n",
                           "alarm confidence_interval=5\n"}) {
    EXPECT_NE(items.find(line), std::string::npos) << line << items;
  }
  RenderPage(&f.view, "rq130_template_loaded", QSize(1400, 950));
}

TEST(Rq130Template, NoFeatureOrUserGasItemsWithoutThem) {
  Fixture f;
  // Both flags are cleared before Show(), since the refresh fills the pages from them. The default
  // CO and O2 fixture brings no user gases, so the user_gas key has to be absent as well.
  f.gas.featureRead_ = 0;
  f.gas.timeFormatRead_ = 0;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string xml = f.Xml(f.Path());
  for (const char* key : {"fast_startup", "zero_startup", "stall_pump_startup", "time_format", "user_gas"}) {
    EXPECT_EQ(xml.find(key), std::string::npos) << key;
  }
}

// Each outcome from the file the view saved, changed in one place.
TEST(Rq130Template, LoadOutcomes) {
  using Edit = std::function<void(tinyxml2::XMLDocument&)>;
  // One row of the outcome table. `templateId` is the id the changed file is written for and
  // `instrument` the id of the attached model; they differ in a single row.
  struct Case {
    const char* name;
    Edit edit;
    QStringList messages;
    // The password tells how far a load got: 1234 means the general section was applied, 4321 that
    // the user's text was left alone.
    const char* password;  // edit 1049 after the load: the template has 1234, the user typed 4321
    bool unchanged;
    std::uint32_t templateId = kRq130;
    std::uint32_t instrument = kRq130;
  };
  // Builds an edit that replaces one sensor item's text. The lambda copies the two pointers, which
  // stay valid because the callers pass string literals.
  const auto setSensor = [](const char* key, const char* value) {
    return Edit([=](tinyxml2::XMLDocument& d) { Value(Path(d, {"public", "sensors", "sensor"}), key)->SetText(value); });
  };
  const Edit none = [](tinyxml2::XMLDocument&) {};
  // A wrong id or sensor set is refused with the pages untouched. A missing hardware section or a
  // 16-character sensor text is noticed later: those rows expect 1234, so the general values are
  // already in the page when messages 341 and 343 appear.
  const Case cases[] = {
      {"as saved", none, Texts({247}), "1234", false},
      {"another id of the family", none, Texts({297}), "4321", true, 0x00130001, 0x00130002},
      {"a sensor fewer", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "sensors", "sensor"}); }, Texts({339}),
       "4321", true},
      {"another channel", setSensor("real_range", "7"), Texts({339}), "4321", true},
      {"no private", [](tinyxml2::XMLDocument& d) { Remove(d, {"private"}); }, Texts({340}), "4321", false},
      {"no hardware", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "hardware"}); }, Texts({341}), "1234", false},
      {"a sensor text past 15", setSensor("high_alarm", "1234567890123456"), Texts({343}), "1234", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row, because some outcomes leave a page partly filled and the next
    // row must not start from that.
    Fixture f(Kind::kCoO2, c.instrument);
    f.Show();
    f.ExpectLoadOutcome(c.edit, c.templateId, c.messages, c.password, c.unchanged);
  }
}

TEST(Rq130Template, AChangedByteIsRefusedBeforeAnyPageChanges) {
  Fixture f;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  std::vector<std::uint8_t> plain = f.Plaintext(f.Path());
  const std::string xml = f.Xml(f.Path());
  // The XML starts 64 bytes into the plaintext, and 7 is the length of "<value>", so the byte hit
  // is the first digit: 1234 becomes 9234. The XML stays well formed and the password stays four
  // digits, so neither can be the reason for the refusal.
  plain[64 + xml.find("<value>1234</value>") + 7] = '9';
  ASSERT_TRUE(f.cipher.EncryptFile(plain, f.Path("changed.kcd")));
  // Differs from both 1234 and 9234, so a password taken from either file would show up in the
  // page comparison.
  f.Id<QLineEdit>(1049)->setText("4321");
  const auto before = f.Pages();
  EXPECT_EQ(f.Load(f.Path("changed.kcd")), Texts({245}));
  EXPECT_EQ(f.Pages(), before);
}

// Loads one file with several odd items at once. An unknown key is logged and passed over, and the
// load still ends with message 247.
TEST(Rq130Template, ItemValuesOnLoad) {
  Fixture f;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  GlogCapture log;
  const fs::path file = f.Variant(f.Xml(f.Path()), [](tinyxml2::XMLDocument& d) {
    Remove(d, {"public", "general"});
    // The new element is appended at the end of `public`; inserting it again as first child moves
    // it, which puts the general section back ahead of hardware and alarm.
    tinyxml2::XMLElement* general = Path(d, {"public"})->InsertNewChildElement("general");
    Path(d, {"public"})->InsertFirstChild(general);
    // No time_format and no password_auth; keys of other sections apply here too.
    TemplateItems::Add(general, "device_time", "2024-03-05 07:08:09");
    TemplateItems::Add(general, "sync_time", "0");
    TemplateItems::Add(general, "password", "9876");
    TemplateItems::Add(general, "datalog_interval", "120");
    TemplateItems::Add(general, "sn", "OTHER0000001");
    TemplateItems::Add(general, "colour", "blue");
    Value(Path(d, {"public", "hardware"}), "backlight")->SetText("5");
    Value(Path(d, {"public", "alarm"}), "buzzer")->SetText("2");
    Value(Path(d, {"public", "alarm"}), "led")->SetText("1");
    // The item is renamed with a space in place of the underscore, and its value 20 must still
    // reach the STEL field.
    tinyxml2::XMLElement* stel = Value(Path(d, {"public", "sensors", "sensor"}), "stel_alarm");
    stel->Parent()->FirstChildElement("name")->SetText("stel alarm");
    stel->SetText("20");
  });
  // Set before the load, so that a control the load leaves alone can be told from one it sets: the
  // file's back light value 5 matches no choice and this button stays checked.
  f.Id<QRadioButton>(1243)->setChecked(true);  // back light off
  f.Id<QCheckBox>(1222)->setChecked(true);
  EXPECT_EQ(f.Load(file), Texts({349, 247}));
  // The last prompt is the closing 247, so the one before it is 349, which has to carry the
  // warning icon.
  EXPECT_EQ(f.host.prompt.prompts[f.host.prompt.prompts.size() - 2].icon, Prompt::Icon::kWarning);
  EXPECT_TRUE(f.Id<QRadioButton>(1243)->isChecked());
  EXPECT_TRUE(f.Id<QCheckBox>(1222)->isChecked());
  EXPECT_TRUE(f.Id<QCheckBox>(1202)->isChecked());
  for (const int id : {1246, 1249, 1252, 1257}) EXPECT_FALSE(f.Id<QRadioButton>(id)->isEnabled()) << id;
  EXPECT_EQ(QDateTime(f.Id<QDateEdit>(1197)->date(), f.Id<QTimeEdit>(1213)->time()),
            QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
  EXPECT_FALSE(f.Id<QCheckBox>(1019)->isChecked());
  EXPECT_EQ(f.Id<QLineEdit>(1049)->text(), "9876");
  EXPECT_EQ(f.Id<QLineEdit>(1070)->text(), "120");
  EXPECT_EQ(f.Id<QLineEdit>(1012)->text(), "OTHER0000001");
  EXPECT_EQ(f.view.Config()->SensorPageAt(0)->GetStelText(), "20");
  EXPECT_TRUE(log.Contains("configuration pair: colour <--> blue not defined"));
  // The password from the file must not turn up in a log line, even though other pairs, such as
  // the unknown one above, are logged with their values.
  for (const std::string& line : log.Messages()) EXPECT_EQ(line.find("9876"), std::string::npos) << line;
}

TEST(Rq130Template, SaveNeedsTheIdentityClockAndPasswordAndLoadsNeedAProduct) {
  // Each of these five fields is emptied in turn in an otherwise complete view. One empty field is
  // enough for message 238, and no file may be left behind.
  for (const int id : {1043, 1038, 1012, 1015, 1049}) {
    SCOPED_TRACE(id);
    Fixture f;
    f.Show();
    f.Id<QLineEdit>(id)->clear();
    EXPECT_EQ(RunShowingMessages(f.host.prompt, [&f] { f.view.SaveTemplate(); }), Texts({238}));
    EXPECT_FALSE(fs::exists(f.Path()));
  }
  // Show() is not called here, so the view has no product, and both saving and loading stop with
  // message 130.
  Fixture f;
  EXPECT_EQ(RunShowingMessages(f.host.prompt, [&f] { f.view.SaveTemplate(); }), Texts({130}));
  EXPECT_EQ(RunShowingMessages(f.host.prompt, [&f] { f.view.LoadTemplate(); }), Texts({130}));
}

}  // namespace

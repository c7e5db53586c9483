// The GX900 view's configuration template: save, load and save again give the same file, which
// the reference script and Python's element tree read in the order of the item tables; the load
// outcomes, each with its boxes and what it leaves in the pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <tinyxml2.h>

#include <cstring>
#include <functional>
#include <sstream>

#include "model/multi_gas/multi_gas.h"
#include "platform/app_registry.h"
#include "support/sensor_page_record.h"
#include "support/glog_capture.h"
#include "support/memory_user_table.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/template_container.h"
#include "utils/kivrel/template_items.h"
#include "views/form_state.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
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

// LoadOutcomes changes one half of this id at a time, to 0x00040003 and to 0x00050002. Both are
// refused, so the whole 32 bits have to match.
constexpr std::uint32_t kInstrument = 0x00040002;

// The base class takes this class as its template argument, so steps shared between views can use
// the members defined here. The constructor prepares the model but attaches nothing to the view.
// That is left to Show(), so a test can still change the model first, or check the view without an
// instrument.
struct Fixture : template_test_fixture::TemplateFixture<Fixture> {
  explicit Fixture(Kind kind = Kind::kCoO2) : TemplateFixture(kInstrument), state(gas) {
    view.SetHost(&host);
    // A factory, not one shared table: each call builds a new MemoryUserTable from the fixture's
    // users.
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
    gas.SetInstrumentId(kInstrument);
    gas.SetVersion("0.0.10.0");
    gas.SetSerial("MGSIM0000011");
    gas.motionlessTime_ = 30;
    gas.warningTime_ = 30;
    gas.datalogInterval_ = 60;
    gas.policySupported_ = 1;
    gas.policy_ = 0x0C;  // both locks
    gas.featureRead_ = 1;
    gas.feature_ = 0x81;
    // This password ends up in the saved template. LoadOutcomes uses it to tell whether the
    // general section was applied, and the changed-byte test searches the XML for it.
    state.Password("1234");
    // The CO and O2 instrument has no user gases, so a template that claims them must be refused.
    // The other kind has two sensors, one of them a PID, and two user gases.
    if (kind == Kind::kCoO2) {
      InstallCoO2(state);
    } else {
      InstallCoPidWithGases(gas, state);
    }
  }
  // Call this after the model is in its final state, because the refresh is what brings the model
  // into the pages. The identity is filled in last. Saving is refused when a required identity
  // field is empty.
  void Show() {
    view.AttachProduct(nullptr, &gas);
    view.RefreshFromProduct();
    view.Config()->SetIdentity("TANK 4", "GX-9", "MGSIM0000011", "0.0.10.0");
  }
  QStringList Run(const std::function<void()>& action) { return RunShowingMessages(host.prompt, action); }

  UserRows users;
  // The order of these members matters: state is built on gas, so gas comes first. The view is
  // declared last and so destroyed first, while the model attached to it still exists.
  TestMultiGas gas;
  MultiGasReadState state;
  CDlgGX900 view{nullptr, CDlgGX900::Settings{}};
};

std::string ScriptItems(const fs::path& file) { return TemplateScriptItems(file, kPassword); }

TEST(Gx900Template, SaveLoadSaveGivesTheSameFileInTheTablesOrder) {
  Fixture f(Kind::kCoPidWithGases);
  f.Show();
  ASSERT_NE(f.view.UserGas(), nullptr);
  ASSERT_EQ(f.view.UserGas()->GetUserGasCount(), 2);
  // A snapshot of the pages. The load has to reproduce it exactly, so a value lost or altered on
  // the way through the file shows up here even if the second save repeats the loss.
  const auto before = f.Pages();
  EXPECT_EQ(f.Save(f.Path("a.kcd")), Texts({239}));
  EXPECT_EQ(f.host.Calls().front(), "ClearStatusText");
  EXPECT_EQ(f.Load(f.Path("a.kcd")), Texts({247}));
  EXPECT_EQ(f.Pages(), before);
  EXPECT_EQ(f.view.UserGas()->GetUserGasCount(), 2);
  EXPECT_EQ(f.Save(f.Path("b.kcd")), Texts({239}));
  // Compares the decrypted contents of the two files, not their encrypted bytes.
  EXPECT_EQ(f.Plaintext(f.Path("a.kcd")), f.Plaintext(f.Path("b.kcd")));

  const std::string items = ScriptItems(f.Path("a.kcd"));
  EXPECT_TRUE(items.starts_with("00040002 ")) << items;
  // The 14 keys that open each sensor's items. With the four keys added in the loop below, the
  // first sensor has 18 items. The PID sensor has 19, because span2 comes between the two groups.
  const std::vector<std::string> sensorKeys = {
      "sensor install_index", "sensor parent_sensor_id", "sensor sensor_id",       "sensor sensor_sn",
      "sensor bump_interval", "sensor cal_interval",     "sensor real_range",      "sensor range",
      "sensor measurement_unit", "sensor high_alarm",    "sensor low_alarm",       "sensor stel_alarm",
      "sensor twa_alarm",     "sensor span"};
  // The list is compared as a whole, so a missing, extra or moved item fails the test. It grows to
  // 39 fixed keys, 6 for the two summary rows, 18 and 19 for the sensors and 24 for the two user
  // gases, 106 in all.
  std::vector<std::string> expected = {
      "private userid", "private device", "private product_id", "private model", "private sn", "private version",
      "private user_gas_enable", "general device_time", "general sync_time", "general password",
      "general fast_startup", "general zero_startup", "general stall_pump_startup", "general diagnostic_enable",
      "general datalog_interval", "hardware temperature_unit", "hardware pump_speed", "hardware backlight",
      "hardware lcd_auto_rotate", "hardware lcd_contrast", "hardware language", "hardware wireless_type",
      "hardware wireless_channel", "alarm alarm_mode", "alarm buzzer", "alarm led", "alarm vibrator",
      "alarm mandown_alarm", "alarm motionless_time", "alarm warning_time", "alarm sensitivity",
      "policy must_bump", "policy bump_due", "policy must_calibration", "policy calibration_due",
      // The PID sensor has a gas selection: the 3-point item and its second span.
      "threepoint enable_3point", "sensor_apply apply_sensor", "sensor_apply apply_bump_interval", "sensor_apply apply_calibration_interval"};
  // These are the rows of the summary page. Their element is called "sensor" as well, so they
  // carry the same prefix as the real sensors that follow and are told apart by their keys and
  // position.
  for (int row = 0; row < 2; ++row) {
    for (const char* key : {"display_name", "bump_enable", "calibration_enable"}) expected.push_back(std::string("sensor ") + key);
  }
  for (int sensor = 0; sensor < 2; ++sensor) {
    expected.insert(expected.end(), sensorKeys.begin(), sensorKeys.end());
    if (sensor == 1) expected.push_back("sensor span2");
    expected.insert(expected.end(), {"sensor measurement_gas", "sensor calibration_gas", "sensor last_cal", "sensor last_bump"});
  }
  for (int gas = 0; gas < 2; ++gas) {
    for (const char* key : {"id", "name", "mw", "11.7", "10.6", "9.8", "lel", "high", "low", "twa", "stel", "span"}) {
      expected.push_back(std::string("user_gas_item ") + key);
    }
  }
  EXPECT_EQ(ItemKeys(items), expected) << items;
  // The desktop's German locale changes no number; the name is one code-page byte per letter.
  for (const char* line : {"user_gas_item name=Acétone\n", "user_gas_item mw=58.08\n", "user_gas_item mw=1.50\n",
                           "user_gas_item 10.6=1.50\n", "policy must_bump=0\n",
                           "policy bump_due=1\n", "private user_gas_enable=true\n", "general password=1234\n"}) {
    EXPECT_NE(items.find(line), std::string::npos) << line << items;
  }
  const std::string xml = f.Xml(f.Path("a.kcd"));
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\"?>\n<template>\n    <private>\n")) << xml;
  // In the raw XML the letter is the single byte E9. The script's output above has the same name
  // as decoded text.
  EXPECT_NE(xml.find("Ac\xE9tone"), std::string::npos);
  // The pages after the load, the summary and a sensor tab as the template named them.
  RenderPage(&f.view, "gx900_template_loaded", QSize(1400, 1150));
  f.view.Config()->SensorTabs()->setCurrentIndex(2);
  RenderPage(&f.view, "gx900_template_loaded_sensor", QSize(1400, 1150));
}

// Each outcome from the file the view saved, changed in one place.
TEST(Gx900Template, LoadOutcomes) {
  using Edit = std::function<void(tinyxml2::XMLDocument&)>;
  // password: what edit 1049 shows after the load (the template has 1234, the user typed
  // 4321): the general section applied or not. unchanged: no control changed at all.
  struct Case {
    // The values the user typed stay in the pages when a load is refused early, so password and
    // unchanged together show how far the load got.
    const char* name;
    Edit edit;
    QStringList messages;
    const char* password;
    bool unchanged;
    std::uint32_t id = kInstrument;
  };
  // Builds an edit that runs later, inside the loop over the cases, so it captures its arguments
  // by value.
  const auto setValue = [](Names path, const char* key, const char* value) {
    return Edit([=](tinyxml2::XMLDocument& d) { Value(Path(d, path), key)->SetText(value); });
  };
  // The sensors are siblings with the same element name, so the index is a number of steps from
  // the first: 0 is the first sensor and 1 the second.
  const auto setSensor = [](int index, const char* key, const char* value) {
    return Edit([=](tinyxml2::XMLDocument& d) {
      tinyxml2::XMLElement* sensor = Path(d, {"public", "sensors", "sensor"});
      for (int i = 0; i < index; ++i) sensor = sensor->NextSiblingElement("sensor");
      Value(sensor, key)->SetText(value);
    });
  };
  const Edit none = [](tinyxml2::XMLDocument&) {};
  // Most refusals come before anything is applied: the user's 4321 stays and no control changes.
  // The two cases with texts past 15 characters, each 16 long, fail later. By then the general
  // section is in the pages, so 1234 is shown although the load ends with 342 or 343 instead of
  // 247. The cases with a section missing differ too: without policy the load succeeds, without
  // general it is refused.
  const Case cases[] = {
      {"as saved", none, Texts({247}), "1234", false},
      {"no threepoint and no policy", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "policy"}); }, Texts({247}),
       "1234", false},
      {"no general", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "general"}); }, Texts({341}), "4321", true},
      {"a sensor fewer", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "sensors", "sensor"}); }, Texts({339}),
       "4321", true},
      {"another sensor id", setSensor(1, "parent_sensor_id", "0xFFFE0004"), Texts({339}), "4321", true},
      {"another sensor type", setSensor(0, "sensor_id", "0xFFFE0002"), Texts({339}), "4321", true},
      {"another channel", setSensor(1, "real_range", "7"), Texts({339}), "4321", true},
      {"another instrument", none, Texts({296}), "4321", true, 0x00040003},
      {"equal low 16 bits", none, Texts({296}), "4321", true, 0x00050002},
      {"user gases the instrument lacks", setValue({"private"}, "user_gas_enable", "true"), Texts({297, 340}), "4321",
       true},
      {"a summary name past 15", setValue({"public", "sensor_summary", "sensor"}, "display_name", "ABCDEFGHIJKLMNOP"),
       Texts({342}), "1234", false},
      {"a sensor text past 15", setSensor(0, "high_alarm", "1234567890123456"), Texts({343}), "1234", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some outcomes change the pages, so each case starts from a fresh view.
    Fixture f;
    f.Show();
    f.ExpectLoadOutcome(c.edit, c.id, c.messages, c.password, c.unchanged);
  }
}

TEST(Gx900Template, UserGasFlagDecidesTheUserGasLists) {
  {
    SCOPED_TRACE("the flag false against an instrument with user gases");
    Fixture f(Kind::kCoPidWithGases);
    f.Show();
    ASSERT_EQ(f.Save(f.Path()), Texts({239}));
    const fs::path file = f.Variant(f.Xml(f.Path()), [](tinyxml2::XMLDocument& d) {
      Value(Path(d, {"private"}), "user_gas_enable")->SetText("false");
      // With the flag false the list goes as well, so the template agrees with itself and the
      // mismatch with the instrument is what gets it refused.
      Remove(d, {"user_gas"});
    });
    const auto gasesBefore = f.view.Config()->UserGases().size();
    EXPECT_EQ(f.Load(file), Texts({297, 340}));
    // prompts also holds the box from the save, so the index counts from the end. One box from the
    // save and two from the load make three, and size - 2 is index 1, the 297 box.
    EXPECT_EQ(f.host.prompt.prompts[f.host.prompt.prompts.size() - 2].icon, Prompt::Icon::kNone);
    EXPECT_EQ(f.view.UserGas()->GetUserGasCount(), 2);
    EXPECT_EQ(f.view.Config()->UserGases().size(), gasesBefore);
  }
  {
    SCOPED_TRACE("the flag true with an empty user_gas");
    Fixture f(Kind::kCoPidWithGases);
    f.Show();
    ASSERT_EQ(f.Save(f.Path()), Texts({239}));
    const fs::path file = f.Variant(f.Xml(f.Path()), [](tinyxml2::XMLDocument& d) {
      tinyxml2::XMLElement* gases = Path(d, {"user_gas"});
      // The emptied element stays in the file, unlike a removed one. With the flag true this means
      // a list of no gases, so the load succeeds and clears the two gases from both the user gas
      // page and the configuration page.
      gases->DeleteChildren();
    });
    EXPECT_EQ(f.Load(file), Texts({247}));
    EXPECT_EQ(f.view.UserGas()->GetUserGasCount(), 0);
    EXPECT_TRUE(f.view.Config()->UserGases().empty());
  }
}

TEST(Gx900Template, ItemValuesOnLoad) {
  Fixture f;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  // Capturing starts after the save, so the log holds what the load writes.
  GlogCapture log;
  const fs::path file = f.Variant(f.Xml(f.Path()), [](tinyxml2::XMLDocument& d) {
    Value(Path(d, {"public", "sensors", "sensor"}), "bump_interval")->SetText("300");
    Value(Path(d, {"public", "alarm"}), "mandown_alarm")->SetText("7");
    Value(Path(d, {"public", "alarm"}), "alarm_mode")->SetText("5");
    Value(Path(d, {"public", "alarm"}), "buzzer")->SetText("2");
    Value(Path(d, {"public", "general"}), "password")->SetText("9876");
    TemplateItems::Add(Path(d, {"public", "hardware"}), "colour", "blue");
    // Neither added key is known, and both are logged instead of shown in a box. The value of
    // "colour" is written out, while the one whose key contains "password" is withheld.
    TemplateItems::Add(Path(d, {"public", "general"}), "password_hint", "secret");
  });
  // Values the template refuses leave these as the user set them; man-down goes off.
  FindById<QCheckBox>(f.view.Config(), 1143)->setChecked(true);
  FindById<QCheckBox>(f.view.Config(), 1222)->setChecked(true);
  f.view.Config()->SetAlarmLatched(1);
  // Three of the edited values bring a box each, yet the load carries on and ends with its usual
  // 247.
  EXPECT_EQ(f.Load(file), Texts({308, 349, 309, 247}));
  // The save showed one box and the load four, so size - 2 is index 3 of five: the 309 box, the
  // last one before the closing 247.
  EXPECT_EQ(f.host.prompt.prompts[f.host.prompt.prompts.size() - 2].icon, Prompt::Icon::kWarning);
  EXPECT_TRUE(f.view.Config()->IsAlarmLatched());
  EXPECT_TRUE(FindById<QCheckBox>(f.view.Config(), 1222)->isChecked());
  // 300 days stay 300 (8 bits would give 44).
  EXPECT_EQ(FindById<QLineEdit>(f.view.Config()->SensorPageAt(0), 1218)->text(), "300");
  EXPECT_FALSE(FindById<QCheckBox>(f.view.Config(), 1143)->isChecked());
  for (const int id : {1211, 1212, 1214, 1360, 1361}) EXPECT_FALSE(FindById<QWidget>(f.view.Config(), id)->isEnabled()) << id;
  EXPECT_EQ(FindById<QLineEdit>(f.view.Config(), 1049)->text(), "9876");
  EXPECT_TRUE(log.Contains("configuration pair: colour <--> blue not defined"));
  EXPECT_TRUE(log.Contains("configuration pair: password_hint <--> (withheld) not defined"));
  // Looks at every captured line, since a password could slip out in some other message than the
  // two checked above.
  for (const std::string& line : log.Messages()) {
    EXPECT_EQ(line.find("9876"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
  }
}

// An inert-mode instrument's O2 limits: saved even when its page offers no STEL and TWA, and
// kept out of those fields on load.
TEST(Gx900Template, InertO2StelAndTwaAreSavedButNotApplied) {
  Fixture f;
  // The model has to be changed before Show(), which is when the view reads it. The second line
  // adds a bit to the fixture's 0x81 and gives 0x181.
  f.gas.feature200_ = 1;
  f.gas.feature_ |= 0x100;
  f.state.Sensors(
      {SensorPageRecord(kCo, 35000, 500000, 2, 0, 0x1C), SensorPageRecord(kO2, 235000000, 300000000, 3, 1, 0x10)});
  f.Show();
  // Both conditions must hold for the test to mean anything: the inert mode is on and the O2 page
  // offers no STEL field.
  ASSERT_TRUE(f.view.Config()->IsInertO2ModeEnabled());
  ASSERT_FALSE(f.view.Config()->IsSensorStelEnabled(1));
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string xml = f.Xml(f.Path());
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
  tinyxml2::XMLElement* o2 = Path(document, {"public", "sensors", "sensor"})->NextSiblingElement("sensor");
  ASSERT_NE(o2, nullptr);
  // These values differ from the saved ones, so the fields would visibly change if the load
  // applied them.
  Value(o2, "stel_alarm")->SetText("9.9");
  Value(o2, "twa_alarm")->SetText("8.8");
  // Variant passes in its own parsed document. DeepCopy clears that one first, so the edited
  // document replaces it instead of being appended.
  const fs::path file = f.Variant(xml, [&document](tinyxml2::XMLDocument& d) { document.DeepCopy(&d); });
  SensorPage* page = f.view.Config()->SensorPageAt(1);
  const QString stel = FindById<QLineEdit>(page, 1046)->text();
  const QString twa = FindById<QLineEdit>(page, 1047)->text();
  EXPECT_EQ(f.Load(file), Texts({247}));
  EXPECT_EQ(FindById<QLineEdit>(page, 1046)->text(), stel);
  EXPECT_EQ(FindById<QLineEdit>(page, 1047)->text(), twa);
}

TEST(Gx900Template, AChangedByteIsRefusedBeforeAnyPageChanges) {
  Fixture f;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  std::vector<std::uint8_t> plain = f.Plaintext(f.Path());
  const std::string xml = f.Xml(f.Path());
  // The XML begins 64 bytes into the plaintext, and "<value>" is 7 characters long, so this is the
  // position of the 1 in 1234.
  const std::size_t at = 64 + xml.find("<value>1234</value>") + 7;
  // Turns 1234 into 9234. The length stays the same and the XML is still well formed, so parsing
  // alone would not notice the change.
  plain[at] = '9';
  // The changed plaintext is encrypted again with the same cipher, so the file can be decrypted
  // and the refusal has to come from a check of its contents.
  ASSERT_TRUE(f.cipher.EncryptFile(plain, f.Path("changed.kcd")));
  // An unsaved value that differs from the one in the file, so a page touched by the load cannot
  // pass as unchanged.
  FindById<QLineEdit>(f.view.Config(), 1049)->setText("4321");
  const auto before = f.Pages();
  EXPECT_EQ(f.Load(f.Path("changed.kcd")), Texts({245}));
  EXPECT_EQ(f.Pages(), before);
}

TEST(Gx900Template, SaveNeedsTheIdentityClockAndPassword) {
  // Clears one field per pass in a fresh view, so each of the five is shown to be required by
  // itself. The refusal is a single box, and no file is written.
  for (const int id : {1043, 1038, 1012, 1015, 1049}) {
    SCOPED_TRACE(id);
    Fixture f;
    f.Show();
    FindById<QLineEdit>(f.view.Config(), id)->clear();
    EXPECT_EQ(f.Run([&f] { f.view.SaveTemplate(); }), Texts({238}));
    EXPECT_FALSE(fs::exists(f.Path()));
  }
  // This view was never given an instrument, because Show() is not called. Saving and loading both
  // stop with the same message.
  Fixture f;
  EXPECT_EQ(f.Run([&f] { f.view.SaveTemplate(); }), Texts({130}));
  EXPECT_EQ(f.Run([&f] { f.view.LoadTemplate(); }), Texts({130}));
}

}  // namespace

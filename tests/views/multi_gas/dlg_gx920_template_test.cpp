// The diffusion view's configuration template: save, load and save again give the same file in
// the order of its item tables; the header test over all 32 bits of the id; the load outcomes,
// each with its boxes and what it leaves in the pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <tinyxml2.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <sstream>

#include "model/diffusion/mul_diffu_gas.h"
#include "platform/app_registry.h"
#include "support/memory_user_table.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/sensor_page_record.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/template_container.h"
#include "utils/kivrel/template_items.h"
#include "views/form_state.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/multi_gas/template_test_fixture.h"
#include "views/multi_gas/template_xml_edits.h"
#include "views/pages/user_gas_page.h"
#include "vornedlg/ui_text.h"

namespace {

namespace fs = std::filesystem;

using namespace template_xml_edits;
using namespace template_test_fixture;

constexpr std::uint32_t kWithSummaryRows = 0x00120002;
constexpr std::uint32_t kFamily22 = 0x00170000;

struct TestDiffusion : MulDiffuGas {
  void SetVersion(const char* text) { std::strcpy(MutableVersionNumber(), text); }
  void SetSerial(const char* text) { std::strcpy(MutableProductSn(), text); }
};

struct Fixture : template_test_fixture::TemplateFixture<Fixture> {
  // The model gets the values a Read would leave, inside the page's limits, such as a datalog
  // interval of 60. state is built over gas, so gas must be declared before it, and view comes
  // last so that it is destroyed before the model it was attached to.
  explicit Fixture(std::uint32_t id = kWithSummaryRows, CDlgGX920::Settings settings = {})
      : TemplateFixture(id), state(gas), view(nullptr, "CDlgGX920", settings) {
    view.SetHost(&host);
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
    gas.SetInstrumentId(id);
    gas.SetVersion("0.0.10.0");
    gas.SetSerial("GXD000000001");
    state.DatalogInterval() = 60;
    state.ConfidenceLedInterval() = 5;
    state.ConfidenceLedRead() = 1;
    state.PolicySupported() = 1;
    state.Policy() = 0x05;
    state.FeatureRead() = 1;
    state.Feature() = 0x01;
    state.Password("1234");
    // Id 2 sits in row 1 of {0, 2}. Row and id differ, so the save test can tell which of them the
    // template stores.
    state.Languages({0, 2}, 2);
    InstallCoO2(state);
  }
  // Call this before a save or a load. The refresh fills the page from the attached model, and
  // SetIdentity then puts its own texts there, so it has to come after the refresh.
  void Show() {
    view.AttachProduct(nullptr, &gas);
    view.RefreshFromProduct();
    view.Config()->SetIdentity("TANK 4", "GX-920", "GXD000000001", "0.0.10.0");
  }

  UserRows users;
  TestDiffusion gas;
  MulDiffuGasReadState state;
  CDlgGX920 view;
};

// Value gives the value element, its parent is the item and the parent of that is the section, so
// the whole item goes, key included. DeleteChild frees the nodes, so value must not be used
// afterwards. The key has to exist, since the result is used unchecked.
void RemoveItem(tinyxml2::XMLDocument& document, const Names& names, const char* key) {
  tinyxml2::XMLElement* value = Value(Path(document, names), key);
  value->Parent()->Parent()->DeleteChild(value->Parent());
}

// The 18 keys of one sensor in the order of the file, with the section name in front to match the
// form ItemKeys reports.
std::vector<std::string> SensorKeys() {
  std::vector<std::string> keys;
  for (const char* key : {"install_index", "parent_sensor_id", "sensor_id", "sensor_sn", "bump_interval", "cal_interval",
                          "real_range", "range", "measurement_unit", "high_alarm", "low_alarm", "stel_alarm",
                          "twa_alarm", "span", "measurement_gas", "calibration_gas", "last_cal", "last_bump"}) {
    keys.push_back(std::string("sensor ") + key);
  }
  return keys;
}

// Loading file a must leave the pages as they were, and file b saved from them must have the same
// plaintext. The item count follows from the case: family 14 has 27 settings, 2 summary rows of 3
// keys and 2 sensors of 18, which makes 69; family 22 in intra mode has 31 settings and the 36
// sensor keys, 67.
TEST(Gx920Template, SaveLoadSaveGivesTheSameFileInTheTablesOrder) {
  struct Case {
    const char* name;
    std::uint32_t id;
    bool intraMode;
    // The comparison covers order and repeats, so the second "general diagnostic_enable" in the
    // family 22 case has to stay.
    std::vector<std::string> settings;
    int summaryRows;
  } cases[] = {
      {"family 14 with summary rows", kWithSummaryRows, false,
       {"private device", "private product_id", "private model", "private sn", "private version",
        "private user_gas_enable", "general device_time", "general sync_time", "general password",
        "general zero_startup", "general fast_startup", "general diagnostic_enable", "hardware backlight",
        "hardware lcd_contrast", "hardware language", "alarm confidence_interval", "alarm alarm_mode", "alarm buzzer",
        "alarm led", "alarm vibrator", "policy must_bump", "policy bump_due", "policy must_calibration",
        "policy calibration_due", "sensor_apply apply_sensor", "sensor_apply apply_bump_interval",
        "sensor_apply apply_calibration_interval"},
       2},
      {"family 22 in intra mode", kFamily22, true,
       {"private device", "private product_id", "private model", "private sn", "private version",
        "private user_gas_enable", "general device_time", "general sync_time", "general password",
        "general zero_startup", "general fast_startup", "general diagnostic_enable", "general datalog_interval",
        "general diagnostic_enable", "general time_format", "hardware backlight", "hardware lcd_contrast",
        "hardware language", "hardware temperature_unit", "alarm confidence_interval", "alarm alarm_mode",
        "alarm buzzer", "alarm led", "alarm vibrator", "policy must_bump", "policy bump_due",
        "policy must_calibration", "policy calibration_due", "sensor_apply apply_sensor",
        "sensor_apply apply_bump_interval", "sensor_apply apply_calibration_interval"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX920::Settings settings;
    settings.gx920IntraMode = c.intraMode;
    Fixture f(c.id, settings);
    f.Show();
    const auto before = f.Pages();
    // Text 239 answers a completed save and 247 a completed load; the refusals further down have
    // other texts.
    EXPECT_EQ(f.Save(f.Path("a.kcd")), Texts({239}));
    EXPECT_EQ(f.Load(f.Path("a.kcd")), Texts({247}));
    EXPECT_EQ(f.Pages(), before);
    EXPECT_EQ(f.Save(f.Path("b.kcd")), Texts({239}));
    // The decrypted contents are compared, not the files themselves, so the check does not depend
    // on how the bytes were encrypted.
    EXPECT_EQ(f.Plaintext(f.Path("a.kcd")), f.Plaintext(f.Path("b.kcd")));
    const std::string items = TemplateScriptItems(f.Path("a.kcd"), kPassword);
    std::vector<std::string> expected = c.settings;
    for (int row = 0; row < c.summaryRows; ++row) {
      for (const char* key : {"display_name", "bump_enable", "calibration_enable"}) expected.push_back(std::string("sensor ") + key);
    }
    for (int sensor = 0; sensor < 2; ++sensor) {
      for (const std::string& key : SensorKeys()) expected.push_back(key);
    }
    EXPECT_EQ(ItemKeys(items), expected) << items;
    // The language item holds the row, not the id.
    EXPECT_NE(items.find("hardware language=1\n"), std::string::npos) << items;
  }
}

// Each outcome from the file the view saved, changed in one place.
TEST(Gx920Template, LoadOutcomes) {
  using Edit = std::function<void(tinyxml2::XMLDocument&)>;
  struct Case {
    const char* name;
    Edit edit;
    // Refused loads have their own texts: 341 for the missing general section, 339 for a sensor
    // fewer, 297 for an instrument that does not match. The user gas case expects 297 and then
    // 343.
    QStringList messages;
    const char* password;  // edit 1049 after the load: the template's 1234 or the user's 4321
    bool unchanged;
    // The id the edited file is made for. 0x00120003 differs from the fixture's 0x00120002 in the
    // low half and 0x00130002 in the high half, so comparing one half alone would let one of the
    // two through.
    std::uint32_t id = kWithSummaryRows;
  };
  const Edit none = [](tinyxml2::XMLDocument&) {};
  const Case cases[] = {
      {"as saved", none, Texts({247}), "1234", false},
      {"no policy", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "policy"}); }, Texts({247}), "1234", false},
      {"no user_gas_enable", [](tinyxml2::XMLDocument& d) { RemoveItem(d, {"private"}, "user_gas_enable"); },
       Texts({247}), "1234", false},
      {"items of controls the page has not",
       [](tinyxml2::XMLDocument& d) {
         // Items without a matching control do not stop the load: it still ends with 247, and the
         // template's password arrives in the page.
         TemplateItems::Add(Path(d, {"public", "hardware"}), "pump_speed", "2");
         TemplateItems::Add(Path(d, {"public", "hardware"}), "lcd_auto_rotate", "7");
       },
       Texts({247}), "1234", false},
      {"no general", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "general"}); }, Texts({341}), "4321", true},
      {"a sensor fewer", [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "sensors", "sensor"}); }, Texts({339}),
       "4321", true},
      {"another instrument", none, Texts({297}), "4321", true, 0x00120003},
      {"equal low 16 bits", none, Texts({297}), "4321", true, 0x00130002},
      {"user gases the instrument lacks",
       [](tinyxml2::XMLDocument& d) { Value(Path(d, {"private"}), "user_gas_enable")->SetText("true"); },
       Texts({297, 343}), "4321", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Show();
    f.ExpectLoadOutcome(c.edit, c.id, c.messages, c.password, c.unchanged);
  }
}

// The first load lacks the item and disables both radios. The second, from the complete file,
// enables them again, so the disabled state must not outlast the next load.
TEST(Gx920Template, IntraModeWithoutTimeFormatLeavesTheRadiosDisabled) {
  CDlgGX920::Settings settings;
  settings.gx920IntraMode = true;
  Fixture f(kWithSummaryRows, settings);
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  const fs::path without =
      f.Variant(f.Xml(f.Path()), [](tinyxml2::XMLDocument& d) { RemoveItem(d, {"public", "general"}, "time_format"); },
                kWithSummaryRows);
  EXPECT_EQ(f.Load(without), Texts({247}));
  EXPECT_FALSE(f.Id<QRadioButton>(1246)->isEnabled());
  EXPECT_FALSE(f.Id<QRadioButton>(1249)->isEnabled());
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_TRUE(f.Id<QRadioButton>(1246)->isEnabled());
}

TEST(Gx920Template, ALowerCaseDigestIsRefused) {
  Fixture f;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  std::vector<std::uint8_t> plain = f.Plaintext(f.Path());
  // The digest text: 64 characters before the two length bytes.
  bool lowered = false;
  // With 1000 bytes of plaintext the loop covers 934 to 997, the 64 digest characters, and leaves
  // the length bytes 998 and 999 as they are.
  for (std::size_t i = plain.size() - 66; i < plain.size() - 2; ++i) {
    if (std::isupper(plain[i]) != 0) {
      plain[i] = static_cast<std::uint8_t>(std::tolower(plain[i]));
      lowered = true;
    }
  }
  // A digest made of digits alone has nothing to lower. The file would then be the unchanged one
  // and the refusal below could not be expected, so the test stops here.
  ASSERT_TRUE(lowered);
  ASSERT_TRUE(f.cipher.EncryptFile(plain, f.Path("lower.kcd")));
  // This is typed before the snapshot. The template holds 1234, so a load that went through would
  // show as a changed password.
  f.Id<QLineEdit>(1049)->setText("4321");
  const auto before = f.Pages();
  EXPECT_EQ(f.Load(f.Path("lower.kcd")), Texts({245}));
  EXPECT_EQ(f.Pages(), before);
}

}  // namespace

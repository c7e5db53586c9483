// The photo-ionisation view's configuration template: save, load and save again give the same
// file with the items in the table's order and their conditions; the load outcomes, each with its
// boxes; the user gases as the load adds them; the gas shown saved and loaded back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <tinyxml2.h>

#include <cstring>
#include <functional>

#include "model/pid/pid_gas.h"
#include "platform/app_registry.h"
#include "protocol/value_codec.h"
#include "support/model_read_state.h"
#include "support/recording_view_host.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/template_container.h"
#include "utils/kivrel/template_items.h"
#include "views/form_state.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/multi_gas/gx680_template_table.h"
#include "views/multi_gas/pid_lamp_gas_list.h"
#include "views/multi_gas/pid_read_model.h"
#include "views/multi_gas/template_test_fixture.h"
#include "views/multi_gas/template_xml_edits.h"
#include "views/pages/page_factory.h"
#include "views/pages/user_gas_page.h"

namespace {

namespace fs = std::filesystem;
using namespace template_xml_edits;

using template_test_fixture::kPassword;
using namespace pid_read_model;

// Drives one CDlgGX680 view through saves and loads of its template file and checks the message
// boxes, the page's form state and the decrypted XML. Each test builds a Fixture: a TestPid model
// filled through state, then the view over it. Show must run before the first save, because it is
// what puts the model's values on the page. Tests that need a bad file start from a freshly saved
// one and change one thing in it, so the outcome can be pinned on that change.
constexpr std::uint32_t kGx686 = 0xA0006;

// A user-gas page that keeps its rows, as the real one does.
class RowsUserGasPage : public UserGasPage {
 public:
  using UserGasPage::UserGasPage;
  int GetUserGasCount() const override { return static_cast<int>(rows.size()); }
  // An index outside 0 to count - 1 returns false and leaves the caller's record as it was.
  bool GetUserGas(int index, GasRecord& record) const override {
    if (index < 0 || index >= GetUserGasCount()) return false;
    record = rows[static_cast<std::size_t>(index)];
    return true;
  }
  void Clear() override { rows.clear(); }
  void SetUserGas(const GasRecord& record) override { rows.push_back(record); }
  void AttachPidGas(PidGas* product) override { product_ = product; }
  // Rebuilds the rows from the attached model, dropping what was there. It uses product_ directly,
  // so AttachPidGas has to come first.
  void FillFromProduct() override {
    rows.clear();
    for (std::size_t i = 0; i < product_->GetCustomGasCount(); ++i) rows.push_back(product_->GetCustomGas(i));
  }
  std::vector<GasRecord> rows;

 private:
  // Borrowed, not owned: the fixture's gas outlives the view that holds this page.
  PidGas* product_ = nullptr;
};

// Builds a user gas with a two-letter name; the braces zero the rest of the record, which also
// ends the name. A cf98 of 0 keeps the gas out of the lists of the 9.8 eV lamp, so of the
// fixture's two gases only UB is offered there.
CustomGasRecord UserGas(std::uint16_t id, char16_t letter, float cf98) {
  CustomGasRecord gas{};
  gas.gasId = id;
  gas.name[0] = u'U';
  gas.name[1] = letter;
  gas.molecularWeight = 50.0f;
  gas.cf98 = cf98;
  gas.cf106 = 1.25f;
  gas.high = 50000;
  gas.span = 100000;
  return gas;
}

struct Fixture : template_test_fixture::TemplateFixture<Fixture> {
  // The factory is copied into kept before the body replaces its user-gas entry, and the
  // destructor puts that copy back. With customGases false the model reports no user gases, which
  // the load outcomes need.
  explicit Fixture(std::uint8_t gasMode = 0, bool customGases = true)
      : TemplateFixture(kGx686), kept(::Pages()), state(gas) {
    ::Pages().userGas = [](QWidget* p) -> UserGasPage* { return new RowsUserGasPage(p); };
    // Built here rather than in the initialiser list, so that a page made during construction
    // already comes from the replaced factory.
    view.emplace(nullptr, CDlgGX680::Settings{});
    view->SetHost(&host);
    gas.SetInstrumentId(kGx686);
    gas.SetIdentityTexts("PID000000001", "1.2.0.0");
    gas.SetProductModel("GX686");
    state.GasOption() = gasMode;
    SetAcceptedSettings(gas, state);
    GasLib library;
    lamp.Fill(library, kGx686);
    state.MeasurementGasId() = lamp.At(0)->id;
    // Id 2 is user gas UB, set in the model just below. It is a gas id, not a row: in the combo
    // this gas sits at row 0.
    state.CalibrationGasId() = 2;
    if (customGases) state.CustomGases({UserGas(1, u'A', 0.0f), UserGas(2, u'B', 0.8f)});
  }
  // The view goes first, while the factory it was built with is still installed; only then are the
  // original pages put back.
  ~Fixture() {
    view.reset();
    ::Pages() = kept;
  }
  // Attaching comes before the refresh because the refresh reads the attached model. The identity
  // is set last, so these texts stand whatever the refresh wrote.
  void Show() {
    view->AttachProduct(nullptr, &gas);
    view->RefreshFromProduct();
    view->Config()->SetIdentity("PID ONE", "GX686", "PID000000001", "1.2.0.0");
  }
  std::map<std::string, std::string> PageState() { return FormState(view->Config()); }
  QComboBox* Combo(int id) { return FindById<QComboBox>(view->Config(), id); }

  PageFactory kept;
  TestPid gas;
  // Holds on to gas, so it has to be declared after it: members are initialised in declaration
  // order.
  PidGasReadState state;
  PidLampGasList lamp;
  std::optional<CDlgGX680> view;
};

// "section key" of every item of the document, in order.
std::vector<std::string> ItemKeys(const std::string& xml) {
  tinyxml2::XMLDocument document;
  EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
  std::vector<std::string> keys;
  // A std::function, since the lambda calls itself by name. It descends through every element that
  // is not an item, and records an item under its parent's name: an item named sn inside private
  // gives "private sn". It needs a name child with text in each item.
  std::function<void(const tinyxml2::XMLElement*)> walk = [&](const tinyxml2::XMLElement* element) {
    for (const auto* child = element->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
      if (std::strcmp(child->Name(), "item") == 0) {
        keys.push_back(std::string(element->Name()) + " " + child->FirstChildElement("name")->GetText());
      } else {
        walk(child);
      }
    }
  };
  walk(document.FirstChildElement("template"));
  return keys;
}

// The second save is made after the load, so a value the load altered or lost shows up as a
// difference between the two plaintexts, even if the form state misses it.
TEST(Gx680Template, SaveLoadSaveGivesTheSameFileInTheTablesOrder) {
  Fixture f;
  f.Show();
  const auto before = f.PageState();
  EXPECT_EQ(f.Save(f.Path("a.kcd")), Texts({239}));
  EXPECT_EQ(f.host.Calls().front(), "ClearStatusText");
  EXPECT_EQ(f.Load(f.Path("a.kcd")), Texts({247}));
  EXPECT_EQ(f.PageState(), before);
  EXPECT_EQ(f.Save(f.Path("b.kcd")), Texts({239}));
  const std::vector<std::uint8_t> plain = f.Plaintext(f.Path("a.kcd"));
  EXPECT_EQ(plain, f.Plaintext(f.Path("b.kcd")));
  // The digest's 64 characters and their length, 0x0040.
  ASSERT_GT(plain.size(), 66u);
  // The length is stored high byte first in the last two bytes: 0x00 and 0x40 give 64. Together
  // with the 64 characters that makes the 66 bytes that the size check above asks for.
  EXPECT_EQ(plain[plain.size() - 2], 0x00);
  EXPECT_EQ(plain[plain.size() - 1], 0x40);

  // The 39 fixed entries hold no temperature, wireless channel, user name or site id, because this
  // fixture meets none of their conditions; ConditionalItems covers those.
  std::vector<std::string> expected = {
      "private device", "private product_id", "private model", "private sn", "private version",
      "private user_gas_enable", "general device_time", "general sync_time", "general password",
      "general diagnostic_enable", "general datalog_interval", "general fast_startup", "hardware pump_speed",
      "hardware backlight", "hardware lcd_contrast", "hardware language", "hardware rolling_graph",
      "hardware comfort_beep", "hardware wireless_type", "alarm alarm_setting", "alarm alarm_mode",
      "alarm mandown_alarm", "alarm motionless_time", "alarm warning_time", "alarm sensitivity",
      "measurement measurement_unit", "measurement gas_enable", "measurement calibration_gas",
      "measurement measurement_gas", "sensor range", "sensor high_alarm", "sensor low_alarm", "sensor stel_alarm",
      "sensor twa_alarm", "sensor 3-point_cal", "sensor span", "sensor span2", "sensor calibration", "sensor bump"};
  // Both user gases are written, also the first one, which has no factor for this lamp and is
  // missing from the combos.
  for (int gas = 0; gas < 2; ++gas) {
    for (const char* key : Gx680TemplateTable::kUserGasKeys) expected.push_back(std::string("user_gas_item ") + key);
  }
  EXPECT_EQ(ItemKeys(f.Xml(f.Path("a.kcd"))), expected);
  // The gas shown is the one named: user gas 2 (the only one with the 9.8 eV factor).
  tinyxml2::XMLDocument saved;
  ASSERT_EQ(saved.Parse(f.Xml(f.Path("a.kcd")).c_str()), tinyxml2::XML_SUCCESS);
  // The file stores the gas id and not the combo row, which would be 0 here.
  EXPECT_STREQ(Value(Path(saved, {"public", "measurement"}), "calibration_gas")->GetText(), "2");
}

// Every case gets its own fixture and looks for plain text in the saved XML. The temperature case
// also matches the line break and the indentation between name and value, so a change in the
// writer's layout breaks it.
TEST(Gx680Template, ConditionalItems) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> set;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"temperature unit hidden", [](Fixture&) {}, {}, {"temperature_enable", "temperature_unit"}},
      {"temperature unit shown, disabled",
       [](Fixture& f) { f.view->Config()->ShowTemperatureUnit(10, true, false); },
       {"<name>temperature_enable</name>\n                <value>0</value>", "temperature_unit"},
       {}},
      {"module 4 has a channel",
       [](Fixture& f) { f.gas.SetWirelessModuleEntry(0, 4); },
       {"wireless_channel"},
       {}},
      {"module 5 has none", [](Fixture& f) { f.gas.SetWirelessModuleEntry(0, 5); }, {}, {"wireless_channel"}},
      {"current user", [](Fixture& f) { f.gas.SetCurrentUserSupported(true); }, {"user_name", "site_id"}, {}},
      {"8-bit intervals", [](Fixture& f) { f.gas.SetWideIntervals(false); }, {}, {"<name>calibration</name>", "<name>bump</name>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.Show();
    // Runs after Show, so the save has to pick up the changed condition without another refresh by
    // the test.
    c.set(f);
    ASSERT_EQ(f.Save(f.Path()), Texts({239}));
    const std::string xml = f.Xml(f.Path());
    for (const std::string& text : c.present) EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
    // The interval case searches with the name tags around the key: a bare "calibration" would
    // also match calibration_gas, which is always in the list of expected items.
    for (const std::string& text : c.absent) EXPECT_EQ(xml.find(text), std::string::npos) << text;
  }
}

// A box list ending in 247 is a load that went through; 294 alone or a list ending in 248 is one
// that did not. Box 297 appears when the file's user_gas_enable and the instrument's custom gases
// disagree, in either direction, but only a file that claims gases the instrument lacks is
// stopped.
TEST(Gx680Template, LoadOutcomes) {
  struct Case {
    const char* name;
    bool customGases;
    std::function<void(tinyxml2::XMLDocument&)> edit;
    std::uint32_t id;
    QStringList boxes;
  } cases[] = {
      {"another GX686 id", true, [](tinyxml2::XMLDocument&) {}, 0xA2006, Texts({294})},
      {"TRUE counts as true", true,
       [](tinyxml2::XMLDocument& d) { Value(Path(d, {"private"}), "user_gas_enable")->SetText("TRUE"); }, kGx686,
       Texts({247})},
      {"true without custom gases", false,
       [](tinyxml2::XMLDocument& d) { Value(Path(d, {"private"}), "user_gas_enable")->SetText("true"); }, kGx686,
       Texts({297, 248})},
      {"false with custom gases goes on", true,
       [](tinyxml2::XMLDocument& d) { Value(Path(d, {"private"}), "user_gas_enable")->SetText("false"); }, kGx686,
       Texts({297, 247})},
      {"no private", true, [](tinyxml2::XMLDocument& d) { Remove(d, {"private"}); }, kGx686, Texts({246, 248})},
      {"no alarm section", true, [](tinyxml2::XMLDocument& d) { Remove(d, {"public", "alarm"}); }, kGx686,
       Texts({248})},
      {"no user gases", true, [](tinyxml2::XMLDocument& d) { Remove(d, {"user_gas"}); }, kGx686, Texts({248})},
      {"unknown key", true,
       [](tinyxml2::XMLDocument& d) { TemplateItems::Add(Path(d, {"public", "general"}), "colour", "7"); }, kGx686,
       Texts({247})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(0, c.customGases);
    f.Show();
    ASSERT_EQ(f.Save(f.Path()), Texts({239}));
    // The variant comes from the XML this same fixture has just saved, so the edit or the id is
    // the only difference from a file that loads.
    const fs::path file = f.Variant(f.Xml(f.Path()), c.edit, c.id);
    EXPECT_EQ(f.Load(file), c.boxes);
  }
}

TEST(Gx680Template, ChangedDigestLengthIsRefusedBeforeAnyItem) {
  Fixture f;
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  std::vector<std::uint8_t> plain = f.Plaintext(f.Path());
  // Lowers the stored length from 64 to 63 and leaves the digest itself alone. Encrypting again
  // with the fixture's cipher keeps the file readable up to that check.
  plain[plain.size() - 1] = 0x3F;
  ASSERT_TRUE(f.cipher.EncryptFile(plain, f.Path("changed.kcd")));
  // Typed after the save, so the page no longer matches the file. A load that applied items before
  // checking the length would put the saved text back and fail the comparison below.
  FindById<QLineEdit>(f.view->Config(), 1210)->setText("4321");
  const auto before = f.PageState();
  EXPECT_EQ(f.Load(f.Path("changed.kcd")), Texts({245}));
  EXPECT_EQ(f.PageState(), before);
}

// The instrument's own file of a benzene-mode detector: custom gases read, but no user_gas while
// the gases are not selectable.
TEST(Gx680Template, BenzeneModeFileLoads) {
  Fixture f(1);
  f.Show();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string xml = f.Xml(f.Path());
  EXPECT_EQ(xml.find("user_gas_item"), std::string::npos);
  // The enable flag is true because the instrument has custom gases, although no user_gas_item
  // follows. In gas mode 1 the load accepts this, while in mode 0 a file without its user_gas
  // section ends in box 248.
  EXPECT_NE(xml.find("<value>true</value>"), std::string::npos);
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
}

// The decoder collects values in file order and adds a gas each time it meets a span. The first
// span therefore takes only the id and name before it, and the mw of 44 that follows counts for
// the second gas alone.
TEST(Gx680Template, UserGasesAreAddedAtTheirSpan) {
  tinyxml2::XMLDocument document;
  tinyxml2::XMLElement* root = TemplateItems::NewDocument(document);
  tinyxml2::XMLElement* item = TemplateItems::Section(root, "user_gas")->InsertNewChildElement("user_gas_item");
  TemplateItems::Add(item, "id", "3");
  TemplateItems::Add(item, "name", "Mix");
  TemplateItems::Add(item, "span", "100");
  TemplateItems::Add(item, "mw", "44.00");
  TemplateItems::Add(item, "span", "200");
  const auto gases = CDlgGX680::DecodeTemplateUserGases(document);
  ASSERT_TRUE(gases);
  ASSERT_EQ(gases->size(), 2u);
  EXPECT_EQ((*gases)[0].gasId, 3);
  EXPECT_EQ((*gases)[0].span, 100u);
  EXPECT_EQ((*gases)[0].molecularWeight, 0.0f);
  EXPECT_EQ((*gases)[1].span, 200u);
  EXPECT_EQ((*gases)[1].molecularWeight, 44.0f);
  // A name past the record's field fails the whole section.
  TemplateItems::Add(item, "name", std::string(300, 'x'));
  // The item still holds the two spans that decoded a moment ago, so this shows that no partial
  // list comes back.
  EXPECT_FALSE(CDlgGX680::DecodeTemplateUserGases(document));
}

// With one user gas listed, library gas n sits at row n + 1: row 2 is lamp.At(1). Both combos are
// moved off their saved rows before the load, one to another gas and one to no selection, so
// matching rows afterwards can only come from the file.
TEST(Gx680Template, TheGasShownIsLoadedBack) {
  Fixture f;
  f.Show();
  ChooseEntry(f.Combo(1097), 2);  // the lamp's second library gas, below user gas 2
  const int calibration = f.Combo(1093)->currentIndex();
  ASSERT_EQ(f.Save(f.Path()), Texts({239}));
  f.Combo(1097)->setCurrentIndex(1);
  f.Combo(1093)->setCurrentIndex(-1);
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_EQ(f.Combo(1097)->currentIndex(), 2);
  EXPECT_EQ(f.Combo(1093)->currentIndex(), calibration);
  EXPECT_EQ(f.view->Config()->GetMeasurementGasId(), f.lamp.At(1)->id);
}

}  // namespace

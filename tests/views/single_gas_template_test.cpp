// Configuration templates of the GX600 and GX610 views: a save loads back unchanged and reads in
// an independent script, the header tests and the container's refusals leave the form as it
// was, and the walk of the items with its messages.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <tinyxml2.h>

#include <fstream>
#include <map>

#include "controls/color_edit.h"
#include "model/single_gas/single_gas.h"
#include "support/glog_capture.h"
#include "support/memory_user_table.h"
#include "support/recording_view_host.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/template_prompts.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "platform/app_registry.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/template_container.h"
#include "views/dlg_gx600.h"
#include "views/dlg_gx610.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "views/form_state.h"
#include "views/test_hcho.h"
#include "views/test_single_gas.h"
#include "vornedlg/ui_text.h"

namespace {

namespace fs = std::filesystem;
using Items = std::vector<std::pair<std::string, std::string>>;

// Shared by both sides of the tests: UsePassword gives it to the fixture's cipher and to the
// settings, and ScriptItems passes it to the script that reads the saved file.
constexpr char kPassword[] = "7E3A1A7E-ABCD-4EF0-9123-456789ABCDEF";
// The upper 16 bits of an id are the family, here 0x0014, and the lower 16 bits the model, here 1.
// The header tests below compare these two parts.
constexpr std::uint32_t kGx610 = 0x00140001;
constexpr std::uint16_t kH2sSensor = 0x02;

// Writes the items in the order given and without escaping, so names and values must not hold
// markup characters such as < or &.
std::string ItemsXml(const Items& items) {
  std::string xml;
  for (const auto& [name, value] : items) xml += "<item><name>" + name + "</name><value>" + value + "</value></item>";
  return xml;
}

// The values differ from those of the simulated instrument, so that a loaded item can be told from
// an untouched field. The walk test changes items by position (0 is the id, 4 the device time) and
// takes the first three, so the order matters.
const Items kPrivate = {{"id", "0x00010001"},     {"model", "GX-T1"},     {"device name", "TANK 4"},
                        {"version", "V9.9.9"},    {"device time", "2024-02-29 13:14:15"},
                        {"sync time", "0"},       {"sn", "SN9999999999"}, {"sensor type", "XX"}};
// The walk test replaces the unit at position 1. The high of 45 stands against the 50 the
// instrument shows, which tells a loaded public list from a skipped one.
const Items kPublic = {{"sync time", "0"}, {"measurement unit", "ppm"}, {"range", "500"}, {"high", "45"},
                       {"low", "15"},      {"stel", "90"},              {"twa", "30"},   {"span", "60"},
                       {"password", "5678"}, {"vibrator", "0"}, {"fast start", "0"}, {"zero at start", "1"}};

// The private and public lists stand side by side at the top level with no element around them,
// unlike the GX670 template, which wraps both in a template element.
std::string TemplateXml(const Items& privateItems = kPrivate, const Items& publicItems = kPublic) {
  return "<?xml version=\"1.0\"?>\n<private>" + ItemsXml(privateItems) + "</private>\n<public>" +
         ItemsXml(publicItems) + "</public>\n";
}

// Holds one view with what it depends on: a folder, a cipher, a host with scripted prompts and a
// user table. A test shows an instrument first, then saves or writes a file and loads it, and
// compares the messages and the form.
template <class View>
struct Fixture {
  Fixture() {
    view.SetHost(&host);
    host.userTables = [this] { return std::make_unique<MemoryUserTable>(users); };
    // A fixed clock keeps the running time out of the form, so that two states of it can be
    // compared.
    view.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
  }
  template <class Model>
  void Show(Model& model) {
    // Attaches the model and then fills the fields from it, so later checks start from the
    // instrument's values.
    view.AttachProduct(nullptr, &model);
    view.RefreshFromProduct();
  }
  fs::path Path(const char* name = "t.kcd") const { return dir.path() / name; }
  // Builds the file without the view, so a test can give it an id or a content that the view's own
  // save would not produce for the attached instrument.
  fs::path Write(std::uint32_t id, const std::string& xml, const char* name = "t.kcd") {
    EXPECT_TRUE(TemplateContainer(cipher).Save(Path(name), id, xml));
    return Path(name);
  }
    // The unit chosen as a user chooses it.
  void ChooseUnit(const QString& name) {
    auto* combo = FindById<QComboBox>(&view, 1089);
    const int index = combo->findText(name);
    // findText gives -1 for a unit the list lacks; the message then names the missing unit.
    ASSERT_GE(index, 0) << name.toStdString();
    combo->setCurrentIndex(index);
    // Qt sends activated for a user's choice and not for setCurrentIndex, so it is emitted by hand
    // to reach the handlers of a real choice.
    emit combo->activated(index);
  }
  // Loads the file, answering the open prompt; the messages shown.
  QStringList Load(const fs::path& path) { return LoadTemplateFrom(host.prompt, path, [this] { view.LoadTemplate(); }); }
  // Answers the save prompt with the path and returns the messages shown, so a save that works
  // gives just text 239.
  QStringList Save(const fs::path& path) { return SaveTemplateAs(host.prompt, path, [this] { view.SaveTemplate(); }); }
  QStringList Run(const std::function<void()>& action) { return RunShowingMessages(host.prompt, action); }
  QLineEdit* Field(int id) { return FindById<QLineEdit>(&view, id); }
  QString Text(int id) { return Field(id)->text(); }

  // The file password in the test application's own settings folder.
  static bool UsePassword(FileCipher& cipher) {
    // The fixture's cipher is not handed to the view, so the same password also goes into the
    // settings; the files of Write and those of the view can then be read by either side. The
    // result is true so that a member initializer can call this.
    EXPECT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, kPassword));
    cipher.SetPassword(kPassword);
    return true;
  }

  // Members are initialized in the order declared, which matters here: the application comes
  // before any widget, the cipher before the password set on it, and the view last.
  bool app = (TestApp(), true);
  TempDir dir;
  FileCipher cipher;
  bool password = UsePassword(cipher);
  RecordingViewHost host;
  UserRows users;
  // Being last, the view is destroyed first, while the host and the user rows it was given still
  // exist.
  View view;
};

QStringList Texts(std::initializer_list<int> ids) {
  QStringList texts;
  for (const int id : ids) texts << UiText(id);
  return texts;
}

// The text begins with the id as eight hex digits and then has a line per item, made of the
// section, the name, an equals sign and the value.
std::string ScriptItems(const fs::path& file) { return TemplateScriptItems(file, kPassword); }

TEST(SingleGasTemplate, Gx600SaveLoadsBackUnchangedAndReadsInTheScript) {
  Fixture<CDlgGX600> f;
  TestGas gas;
  gas.Hardware(0x07, 0x01);
  f.Show(gas);
  // Chosen before the state is taken, so the round trip covers a unit other than the one first
  // shown and a name with a non-ASCII character.
  f.ChooseUnit(QStringLiteral("mg/m³"));
  const auto before = FormState(&f.view);
  EXPECT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string items = ScriptItems(f.Path());
  EXPECT_TRUE(items.starts_with("00010001 ")) << items;
  // These two lines depend on what the form shows, so they are built from the view; the ones below
  // are fixed values of the simulated instrument.
  const std::string shown[] = {"private device time=" + f.view.GetDeviceTimeText().toStdString() + "\n",
                               "public high=" + f.Text(1040).toStdString() + "\n"};
  for (const std::string& line : shown) EXPECT_NE(items.find(line), std::string::npos) << line << items;
  for (const char* line : {"private id=0x00010001\n",
                           "private sync time=1\n", "private sn=SN0000000042\n", "public bump interval=30\n",
                           "public calibration interval=180\n", "public measurement unit=mg/m³\n",
                           "public password=1234\n", "public vibrator=1\n",
                           "public fast start=1\n", "public zero at start=0\n"}) {
    EXPECT_NE(items.find(line), std::string::npos) << line << items;
  }
  // Saving does not count as loading: the flag is set by the load that follows.
  EXPECT_FALSE(f.view.IsTemplateLoaded());
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_EQ(FormState(&f.view), before);
  EXPECT_TRUE(f.view.IsTemplateLoaded());
  // The next apply sends every setting, also the unchanged ones.
  std::string status;
  ASSERT_TRUE(f.view.ApplyToProduct(status)) << status;
  for (const std::uint32_t uid : {kSetUser, kSetRtc, kSetSensorParameters, kSetAlarmDevice, kSetPassword, kSetFeature,
                                  kSetSilence, kSetIntervals}) {
    // None of these values was edited after the load, so a setting that is pending here was sent
    // because of the loaded flag.
    EXPECT_TRUE(gas.Pending(uid)) << std::hex << uid;
  }
}

// The view also serves families 0x000E, 0x000F, 0x0010 and 0x0014: an instrument of those
// loads the template it saved, and no instrument of another family does.
TEST(SingleGasTemplate, Gx600TemplatesOfTheOtherFamiliesLoadIntoTheirOwnFamilyOnly) {
  const std::string xml = TemplateXml();
  struct Case {
    std::uint32_t savedId;
    std::uint32_t instrumentId;
    int text;  // 0: loads
  };
  // The saved id must equal the instrument's in family and model, so 0x000E0001 is refused by
  // 0x000F0001 and by 0x000E0002. The last case is the exception: a file saved as 0x00010001 also
  // loads into 0x000E0001.
  const Case cases[] = {
      {0x000E0001, 0x000E0001, 0},   {0x000F0001, 0x000F0001, 0},   {0x00100001, 0x00100001, 0},
      {0x00140005, 0x00140005, 0},   {0x000E0001, 0x000F0001, 242}, {0x00140001, 0x00010001, 242},
      {0x000E0001, 0x000E0002, 242}, {0x00010001, 0x000E0001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.savedId << " into " << c.instrumentId);
    Fixture<CDlgGX600> f;
    TestGas gas(c.instrumentId);
    f.Show(gas);
    const fs::path path = f.Write(c.savedId, xml);
    EXPECT_EQ(f.Load(path), Texts({c.text == 0 ? 247 : c.text}));
    EXPECT_EQ(f.view.IsTemplateLoaded(), c.text == 0);
  }
  // Saved by the view from such an instrument, the file loads back into it unchanged.
  Fixture<CDlgGX600> f;
  // The files above were written by the fixture; this one takes its id from the view's own save.
  TestGas gas(0x000E0001);
  f.Show(gas);
  const auto before = FormState(&f.view);
  EXPECT_EQ(f.Save(f.Path()), Texts({239}));
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_EQ(FormState(&f.view), before);
}

TEST(SingleGasTemplate, Gx610SaveLoadsBackUnchangedWithItsMicroUnit) {
  Fixture<CDlgGX610> f;
  TestGas gas(kGx610);
  gas.SocketSensor(kH2sSensor);
  // The number 0x011F has bits 0 to 4 and bit 8 set, exactly the keys of the six pairs after it.
  gas.Parameters(0x011F, {{0, 50000}, {1, 20000}, {2, 100000}, {3, 35000}, {4, 100000}, {8, 2}}, 500000);
  f.Show(gas);
  auto* units = FindById<QComboBox>(&f.view, 1089);
  // The list spells the unit with the Greek letter mu and the file with the micro sign. The two
  // look alike but are different characters, so the view has to convert on saving and again on
  // loading, and the literals here must not be swapped.
  f.ChooseUnit(QStringLiteral("μmol/mol"));
  ASSERT_EQ(units->currentText(), QStringLiteral("μmol/mol"));
  const auto before = FormState(&f.view);
  EXPECT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string items = ScriptItems(f.Path());
  EXPECT_NE(items.find("public measurement unit=µmol/mol\n"), std::string::npos) << items;  // the micro sign
  // The GX610 save leaves out the password and the vibrator, which the GX600 save above does
  // contain.
  EXPECT_EQ(items.find("password"), std::string::npos);
  EXPECT_EQ(items.find("vibrator"), std::string::npos);
  EXPECT_NE(items.find("public span=100\n"), std::string::npos);
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_EQ(FormState(&f.view), before);
  EXPECT_EQ(units->currentText(), QStringLiteral("μmol/mol"));
}

TEST(SingleGasTemplate, SaveNeedsTheRequiredFields) {
  struct Case {
    const char* name;
    int field;
    bool gx610;
  };
  for (const Case c : {Case{"GX600 span", 1048, false}, Case{"GX600 password", 1049, false},
                       Case{"GX600 serial number", 1012, false}, Case{"GX610 high", 1040, true}}) {
    SCOPED_TRACE(c.name);
    if (c.gx610) {
      Fixture<CDlgGX610> f;
      TestGas gas(kGx610);
      f.Show(gas);
      f.Field(c.field)->clear();
      // No file prompt is scripted, since the save has to stop at the empty field before it asks
      // for a path.
      f.host.prompt.AllowMessages();
      f.view.SaveTemplate();
      EXPECT_EQ(f.host.prompt.messages, Texts({238}));
    } else {
      Fixture<CDlgGX600> f;
      TestGas gas;
      f.Show(gas);
      f.Field(c.field)->clear();
      f.host.prompt.AllowMessages();
      f.view.SaveTemplate();
      EXPECT_EQ(f.host.prompt.messages, Texts({238}));
    }
  }
  // An empty STEL does not stop a GX610 save; no instrument stops both.
  Fixture<CDlgGX610> f;
  TestGas gas(kGx610);
  f.Show(gas);
  // 1046 is the STEL field. It is cleared to show that the required fields of the GX610 do not
  // include it.
  f.Field(1046)->clear();
  EXPECT_EQ(f.Save(f.Path()), Texts({239}));
  f.view.DetachProduct();
  f.host.prompt.AllowMessages();
  f.view.SaveTemplate();
  f.view.LoadTemplate();
  // The first message is the 239 of the save that worked; after it come one 130 from the save and
  // one from the load without an instrument.
  EXPECT_EQ(f.host.prompt.messages.mid(1), Texts({130, 130}));
}

// Each refusal shows its text and leaves the form and the loaded flag as they were.
TEST(SingleGasTemplate, RefusalsLeaveTheFormUnchanged) {
  const std::string xml = TemplateXml();
  // The plaintext ends with the digest length, low byte last. Overwriting that byte alone gives a
  // file that decrypts well but states a length of 65, which is refused with text 245.
  const auto digestLength = [&](std::uint8_t low) {
    std::vector<std::uint8_t> plain = TemplateContainer::BuildPlaintext(0x00010001, xml);
    plain.back() = low;
    return plain;
  };
  // A text of 0 means the template loads, a positive one is the single message expected, and -1
  // accepts either 243 or 245. The damage, if there is one, is done to a file that was first
  // written correctly.
  struct Case {
    const char* name;
    bool gx610;
    std::uint32_t savedId;
    int text;  // 0: loads
    std::function<void(const fs::path&, FileCipher&)> damage;
  };
  const auto flipByte = [](const fs::path& path, FileCipher&) {
    // Opened for reading and writing, so the file is not truncated: one byte at offset 200 changes
    // and the length stays the same.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(200);
    file.put('\x5A');
  };
  // Cut to 40 bytes, the file cannot hold a full header, so it is refused with 241 before its
  // content matters.
  const auto truncate = [](const fs::path& path, FileCipher&) { fs::resize_file(path, 40); };
  const auto length65 = [&](const fs::path& path, FileCipher& cipher) { EXPECT_TRUE(cipher.EncryptFile(digestLength(65), path)); };
  // The two views judge the header differently. The GX600 wants the same model and takes the
  // station family 0x000B besides its own; the GX610 takes any of the models tried here within
  // family 0x0014 and answers 715, not 242, to another family.
  const Case cases[] = {
      {"GX600: family 0x000E into family 0x0001", false, 0x000E0001, 242, {}},
      {"GX600: family 0x0014 (a GX610 template) into family 0x0001", false, 0x00140001, 242, {}},
      {"GX600: another model", false, 0x00010002, 242, {}},
      {"GX600: station family, same model", false, 0x000B0001, 0, {}},
      {"GX610: a GX600 template", true, 0x00010001, 715, {}},
      {"GX610: another GX610 model", true, 0x00140002, 0, {}},
      {"GX600: a changed byte", false, 0x00010001, -1, flipByte},
      {"GX600: digest length 65", false, 0x00010001, 245, length65},
      {"GX610: too short for a header", true, 0x00140001, 241, truncate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A generic lambda, because the two views give two unrelated fixture types while the steps are
    // the same.
    const auto check = [&](auto& f, TestGas& gas) {
      f.Show(gas);
      const fs::path path = f.Write(c.savedId, xml);
      if (c.damage) c.damage(path, f.cipher);
      // Taken after the instrument is shown and the file is damaged, so a difference later can
      // come from the load alone.
      const auto before = FormState(&f.view);
      const QStringList shown = f.Load(path);
      if (c.text == 0) {
        EXPECT_EQ(shown, Texts({247}));
        EXPECT_EQ(f.Text(1040), "45");
        return;
      }
      // A changed byte may be noticed at either of two checks, so the test accepts both messages
      // but insists on exactly one.
      if (c.text < 0) {
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown == Texts({243}) || shown == Texts({245})) << shown.join('|').toStdString();
      } else {
        EXPECT_EQ(shown, Texts({c.text}));
      }
      EXPECT_EQ(FormState(&f.view), before);
      EXPECT_FALSE(f.view.IsTemplateLoaded());
    };
    if (c.gx610) {
      Fixture<CDlgGX610> f;
      TestGas gas(kGx610);
      check(f, gas);
    } else {
      Fixture<CDlgGX600> f;
      TestGas gas;
      check(f, gas);
    }
  }
}

TEST(SingleGasTemplate, WalkOfTheItems) {
  Items withUser = kPrivate;
  // Put in front, which moves the id to the second place: a template may start with the user.
  withUser.insert(withUser.begin(), {"userid", "0000000077"});
  Items wrongDevice = kPrivate;
  // Position 0 is the id item inside the XML. The header still carries the right id, so the file
  // passes the header test and is refused by the walk.
  wrongDevice[0].second = "0x00030001";
  Items withUnknown = kPublic;
  withUnknown.push_back({"colour", "blue"});
  Items mg = kPublic;
  mg[1].second = "mg/m3";
  Items odd = kPrivate;
  odd[4].second = "2024-02";  // a device time shorter than its layout
  // The id, the model and the device name. The model is applied, but the list ends early, so the
  // load reports 248 and the high stays at 50.
  const Items privateThree(kPrivate.begin(), kPrivate.begin() + 3);
  struct Case {
    const char* name;
    std::string xml;
    QStringList shown;
    bool loaded;         // the flag
    QString model;       // 1038 afterwards
    QString high;        // 1040 afterwards
    QString unit;        // 1089 afterwards
  };
  // The flag and the message are separate results. A missing public list shows no message and
  // still sets the flag, and the wrong device id shows 586 and 248 with the flag set; of these
  // cases, unparsable XML alone leaves it clear.
  const Case cases[] = {
      {"the whole template", TemplateXml(), Texts({247}), true, "GX-T1", "45", "ppm"},
      {"a leading userid", TemplateXml(withUser), Texts({247}), true, "GX-T1", "45", "ppm"},
      {"three private items", TemplateXml(privateThree), Texts({248}), true, "GX-T1", "50", "ppm"},
      {"mg/m3", TemplateXml(kPrivate, mg), Texts({247}), true, "GX-T1", "45", "mg/m³"},
      {"an unknown key", TemplateXml(kPrivate, withUnknown), Texts({247}), true, "GX-T1", "45", "ppm"},
      {"the wrong-device id", TemplateXml(wrongDevice), Texts({586, 248}), true, "", "50", "ppm"},
      {"a short device time", TemplateXml(odd), Texts({247}), true, "GX-T1", "45", "ppm"},
      {"no public list", "<private>" + ItemsXml(kPrivate) + "</private>", {}, true, "", "50", "ppm"},
      {"items without name or value", "<private><item/><item><name>model</name></item></private><public><item/></public>",
       Texts({248}), true, "", "50", "ppm"},
      {"unparsable XML", "<private><item></private>", Texts({246, 248}), false, "", "50", "ppm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture<CDlgGX600> f;
    TestGas gas;
    f.Show(gas);
    GlogCapture log;
    const QString modelBefore = f.Text(1038);
    const QDate dateBefore = FindById<QDateEdit>(&f.view, 1197)->date();
    EXPECT_EQ(f.Load(f.Write(0x00010001, c.xml)), c.shown);
    EXPECT_EQ(f.view.IsTemplateLoaded(), c.loaded);
    // An empty model in the table means that the field keeps the text it had before the load.
    EXPECT_EQ(f.Text(1038), c.model.isEmpty() ? modelBefore : c.model);
    EXPECT_EQ(f.Text(1040), c.high);
    EXPECT_EQ(FindById<QComboBox>(&f.view, 1089)->currentText(), c.unit);
    if (c.unit == "mg/m³") {
      // The file says mg/m3 in plain characters; the list and field 1166 both show it with the
      // raised three.
      EXPECT_EQ(f.Text(1166), "mg/m³");
    }
    if (c.xml == TemplateXml(withUser)) {
      EXPECT_STREQ(f.view.CurrentUser().userId.data(), "0000000077");
    }
    if (c.xml == TemplateXml(kPrivate, withUnknown)) {
      // An unknown key is logged once and skipped, and the items around it are still applied.
      EXPECT_EQ(log.Count("configuration pair: colour <--> blue not defined"), 1u);
    }
    if (c.xml == TemplateXml(odd)) {
      // A device time too short for its layout is passed over as a whole, so 2024-02 does not
      // change even the year and month.
      EXPECT_EQ(FindById<QDateEdit>(&f.view, 1197)->date(), dateBefore);
    }
    // Cases are recognised by their XML text, so the detailed checks run for the whole template
    // and not for its variants.
    if (c.xml == TemplateXml()) {
      EXPECT_EQ(FindById<QDateEdit>(&f.view, 1197)->date(), QDate(2024, 2, 29));
      EXPECT_FALSE(FindById<QCheckBox>(&f.view, 1019)->isChecked());
      EXPECT_EQ(f.Text(1049), "5678");
      EXPECT_TRUE(FindById<QCheckBox>(&f.view, 1051)->isChecked());
      EXPECT_EQ(f.Text(1012), "SN0000000042");  // sn is written but never read back
    }
  }
}

TEST(SingleGasTemplate, DisabledIntervalsAndSilenceAreNeitherSavedNorLoaded) {
  Fixture<CDlgGX600> f;
  TestGas gas;
  f.Show(gas);
  // 1218 is the bump interval, 1045 the calibration interval and 1022 the silence mode. All three
  // are disabled before the save and stay so for the load.
  for (const int id : {1218, 1045}) f.Field(id)->setEnabled(false);
  FindById<QCheckBox>(&f.view, 1022)->setEnabled(false);
  EXPECT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string items = ScriptItems(f.Path());
  for (const char* key : {"bump interval", "calibration interval", "silence mode"}) {
    EXPECT_EQ(items.find(key), std::string::npos) << key;
  }
  Items withIntervals = kPublic;
  // 99 and 98 differ from the 30 and 180 on the form, so a value that was applied to a disabled
  // field would show.
  withIntervals.push_back({"bump interval", "99"});
  withIntervals.push_back({"calibration interval", "98"});
  withIntervals.push_back({"silence mode", "1"});
  const bool silence = FindById<QCheckBox>(&f.view, 1022)->isChecked();
  EXPECT_EQ(f.Load(f.Write(0x00010001, TemplateXml(kPrivate, withIntervals))), Texts({247}));
  EXPECT_EQ(f.Text(1218), "30");
  EXPECT_EQ(f.Text(1045), "180");
  EXPECT_EQ(FindById<QCheckBox>(&f.view, 1022)->isChecked(), silence);
}

TEST(SingleGasTemplate, ALongUserIdIsRefusedAndNoPasswordIsLogged) {
  Fixture<CDlgGX600> f;
  TestGas gas;
  f.Show(gas);
  const UserRecord user = f.view.CurrentUser();
  Items longUser = kPrivate;
  // Eleven characters, one more than the ten-digit id that the walk test loads. The user is
  // refused and the rest of the template still loads, ending with 247.
  longUser.insert(longUser.begin(), {"userid", "12345678901"});
  GlogCapture log;
  EXPECT_EQ(f.Load(f.Write(0x00010001, TemplateXml(longUser))), Texts({247}));
  EXPECT_STREQ(f.view.CurrentUser().userId.data(), user.userId.data());
  EXPECT_TRUE(log.Contains("template user id of 11 characters refused"));

  // A GX600-view template of family 0x0014 passes the GX610's header test with its password.
  Fixture<CDlgGX610> g;
  TestGas gx610(kGx610);
  g.Show(gx610);
  GlogCapture gxLog;
  // The model differs (3 against 1) but the family is the GX610's, so the file is accepted. Its
  // public list holds a password item, which the GX610's own save does not write.
  EXPECT_EQ(g.Load(g.Write(0x00140003, TemplateXml())), Texts({247}));
  EXPECT_EQ(g.Text(1040), "45");
  EXPECT_TRUE(gxLog.Contains("configuration pair: password"));
  // The log may name the password key, as just checked, but no captured line may hold its value.
  for (const std::string& line : gxLog.Messages()) EXPECT_EQ(line.find("5678"), std::string::npos) << line;
}

// ---- the formaldehyde view ----

constexpr std::uint32_t kGx670 = 0x00110001;

// Writes the public sections in the order asked for, which a map alone could not express; at
// throws for a name the map lacks. The product id is decimal here: 1114113 is 17 * 65536 + 1, that
// is 0x00110001. The private list also holds a key, colour, that the view does not know.
std::string Gx670Xml(const std::map<std::string, Items>& sections, const std::vector<std::string>& order) {
  std::string xml = "<?xml version=\"1.0\"?>\n<template><private>" +
                    ItemsXml({{"device", "X"}, {"product_id", "1114113"}, {"model", "M"}, {"colour", "blue"}}) +
                    "</private><public>";
  for (const std::string& name : order) xml += "<" + name + ">" + ItemsXml(sections.at(name)) + "</" + name + ">";
  return xml + "</public></template>";
}

// The alarm section is empty but is still written as an element, since leaving it out changes the
// result. The ranges of sensor and user_gas differ, so field 1074 shows which of them was read.
const std::map<std::string, Items> kGx670Sections = {
    {"general", {{"sync_time", "0"}, {"password", "9876"}, {"diagnostic_enable", "0"}, {"datalog_interval", "120"}}},
    {"hardware", {{"backlight", "2"}, {"lcd_contrast", "55"}, {"language", "2"}, {"temperature_unit", "1"}}},
    {"alarm", {}},
    {"measurement", {{"measurement_unit", "0"}}},
    {"sensor", {{"range", "4.321"}}},
    {"user_gas", {{"range", "7"}}}};
const std::vector<std::string> kGx670Order = {"general", "hardware", "alarm", "measurement", "sensor", "user_gas"};

// The simulated read brings no device name; the page shows one as a read of a named device does.
template <class F>
void ShowGx670(F& f, TestHcho& gas) {
  // The name is typed after the refresh, because the refresh fills the form from the instrument
  // and would come over it.
  f.Show(gas);
  f.Field(1043)->setText("HCHO-1");
}

TEST(Gx670Template, SaveLoadsBackUnchangedAndReadsInTheScript) {
  Fixture<CDlgGX670> f;
  TestHcho gas;
  ShowGx670(f, gas);
  const auto before = FormState(&f.view);
  EXPECT_EQ(f.Save(f.Path()), Texts({239}));
  const std::string items = ScriptItems(f.Path());
  EXPECT_TRUE(items.starts_with("00110001 ")) << items;
  for (const char* line : {"private product_id=1114113\n", "private sn=HC0000000009\n", "general sync_time=1\n",
                           "general password=1234\n", "general datalog_interval=60\n", "hardware backlight=1\n",
                           "hardware lcd_contrast=40\n", "hardware language=0\n", "hardware temperature_unit=0\n",
                           "measurement measurement_unit="}) {
    EXPECT_NE(items.find(line), std::string::npos) << line << items;
  }
  EXPECT_EQ(f.Load(f.Path()), Texts({247}));
  EXPECT_EQ(FormState(&f.view), before);

  // A signed 32-bit decimal id.
  TestHcho negative;
  // The id is written as a signed number: 0xFFFF0001 is 4294901761, and less 4294967296 that gives
  // -65535.
  negative.SetInstrumentId(0xFFFF0001);
  ShowGx670(f, negative);
  EXPECT_EQ(f.Save(f.Path("negative.kcd")), Texts({239}));
  EXPECT_NE(ScriptItems(f.Path("negative.kcd")).find("private product_id=-65535\n"), std::string::npos);

  // The password must hold a character.
  ShowGx670(f, gas);
  f.Field(1210)->clear();
  f.host.prompt.AllowMessages();
  // The prompt keeps the messages of the two saves above, so their count is noted and just the
  // later ones are compared.
  const auto shown = f.host.prompt.messages.size();
  f.view.SaveTemplate();
  EXPECT_EQ(QStringList(f.host.prompt.messages.begin() + static_cast<long>(shown), f.host.prompt.messages.end()),
            Texts({238}));
}

TEST(Gx670Template, RefusalsLeaveThePageUnchanged) {
  const std::string xml = Gx670Xml(kGx670Sections, kGx670Order);
  struct Case {
    const char* name;
    std::uint32_t savedId;
    bool damaged;
    int text;  // 0 loads
  };
  // The GX670 takes its own exact id: another model and another family are both refused with 297,
  // where the single-gas views have wider rules.
  const Case cases[] = {
      {"another model of the family", 0x00110002, false, 297},
      {"another family, the same low bits", 0x00120001, false, 297},
      {"the same id", kGx670, false, 0},
      {"a changed byte", kGx670, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture<CDlgGX670> f;
    TestHcho gas;
    ShowGx670(f, gas);
    const fs::path path = f.Write(c.savedId, xml);
    if (c.damaged) {
      // Replaces one byte at offset 150 in place, without truncating the file.
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(150);
      file.put('\x5A');
    }
    const auto before = FormState(&f.view);
    const QStringList shown = f.Load(path);
    if (c.text == 0) {
      EXPECT_EQ(shown, Texts({247}));
      // The file holds 120 and the instrument shows 60, so 120 proves that the section was
      // applied.
      EXPECT_EQ(f.Text(1062), "120");
      continue;
    }
    if (c.text < 0) {
      EXPECT_TRUE(shown == Texts({243}) || shown == Texts({245})) << shown.join('|').toStdString();
    } else {
      EXPECT_EQ(shown, Texts({c.text}));
    }
    EXPECT_EQ(FormState(&f.view), before);
  }
}

TEST(Gx670Template, WalkOfTheSections) {
  auto sections = kGx670Sections;
  auto backlight3 = kGx670Sections;
  // Position 0 of hardware is the backlight, and position 3 of general, used below, is the datalog
  // interval; reordering kGx670Sections would break both.
  backlight3["hardware"][0].second = "3";
  auto interval4000 = kGx670Sections;
  interval4000["general"][3].second = "4000";
  // The measurement and sensor sections are present, yet the walk ends at the missing alarm: the
  // interval becomes 120 while the range keeps its old text.
  const std::vector<std::string> noAlarm = {"general", "hardware", "measurement", "sensor"};
  const std::vector<std::string> shuffled = {"sensor", "user_gas", "measurement", "hardware", "alarm", "general"};
  struct Case {
    const char* name;
    std::string xml;
    QStringList shown;
    QString interval;  // 1062 afterwards
    QString range;     // 1074 afterwards
  };
  // Sections are found by name, so a shuffled file loads like an ordered one. Without the template
  // root nothing is applied and no message appears. An empty range means that field 1074 keeps its
  // earlier text.
  const Case cases[] = {
      {"all sections", Gx670Xml(sections, kGx670Order), Texts({247}), "120", "4.321"},
      {"sections in any order", Gx670Xml(sections, shuffled), Texts({247}), "120", "4.321"},
      {"no alarm: general and hardware only", Gx670Xml(sections, noAlarm), Texts({248}), "120", ""},
      {"no template root", "<private>" + ItemsXml({{"password", "1"}}) + "</private>", {}, "60", ""},
      {"back light 3", Gx670Xml(backlight3, kGx670Order), Texts({305, 247}), "120", "4.321"},
      {"unparsable", "<template><private>", Texts({246, 248}), "60", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture<CDlgGX670> f;
    TestHcho gas;
    ShowGx670(f, gas);
    const QString rangeBefore = f.Text(1074);
    EXPECT_EQ(f.Load(f.Write(kGx670, c.xml)), c.shown);
    EXPECT_EQ(f.Text(1062), c.interval);
    EXPECT_EQ(f.Text(1074), c.range.isEmpty() ? rangeBefore : c.range);
    if (c.xml == Gx670Xml(sections, kGx670Order)) {
      EXPECT_EQ(f.Text(1210), "9876");
      EXPECT_FALSE(FindById<QCheckBox>(&f.view, 1019)->isChecked());
      EXPECT_EQ(f.view.Page()->GetLcdContrast(), 55);
      EXPECT_EQ(f.view.Page()->GetLanguageIndex(), 2);
      EXPECT_EQ(f.view.Page()->GetBacklightMode(), 2);
      EXPECT_EQ(f.view.Page()->GetTemperatureUnitText(), "1");
      EXPECT_EQ(f.Text(1043), "HCHO-1") << "identity items are never applied";
    }
    if (c.xml == Gx670Xml(backlight3, kGx670Order)) {
      // The refused 3 leaves the mode at 1, the value the simulated instrument brought, while the
      // sections after it are still loaded.
      EXPECT_EQ(f.view.Page()->GetBacklightMode(), 1);
    }
  }

  // An interval of 4000 is marked at once; the strict check shows its range, the load still ends with 247.
  Fixture<CDlgGX670> f;
  TestHcho gas;
  ShowGx670(f, gas);
  const QStringList shown = f.Load(f.Write(kGx670, Gx670Xml(interval4000, kGx670Order)));
  ASSERT_EQ(shown.size(), 2);
  // Compared by its beginning, because the message goes on after text 315 with the details of the
  // range.
  EXPECT_TRUE(shown[0].startsWith(UiText(315))) << shown[0].toStdString();
  EXPECT_EQ(shown[1], UiText(247));
  // The value outside the range is kept in the field and marked by the background colour, so the
  // user can see and correct it.
  EXPECT_EQ(f.Text(1062), "4000");
  EXPECT_EQ(FindById<CColorEdit>(&f.view, 1062)->BkColor(), QColor(255, 250, 205));
}

}  // namespace

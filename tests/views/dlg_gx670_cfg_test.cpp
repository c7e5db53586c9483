// The formaldehyde configuration page on its own: the range by measurement unit, the datalog
// interval and password checks, the wireless, temperature and language lists, the clock box, and
// the inner tab with recording log pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "controls/color_edit.h"
#include "model/hcho/hcho_gas.h"
#include "protocol/gas_lib.h"
#include "protocol/value_codec.h"
#include "support/recording_view_host.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/dlg_gx670_cfg.h"
#include "views/gx670_log_page_fakes.h"
#include "vornedlg/ui_text.h"

namespace {

// These tests drive the configuration page as a user or the host would, and read the result back
// from its widgets, from a recording host and from fake log pages. Each Fixture builds a page of
// its own, and the fakes write their calls into the fixture's log in the order they arrive. The
// intra mode reader looks at the flag when the page asks, so a test sets the flag before
// InsertTabs. Widgets are found by their numeric ids. The value codec is not part of the fixture:
// it is reached through a free function, so page and test see the same unit.
struct Fixture {
  Fixture() : pages(log) {
    page.SetViewHost(&host);
    page.SetIntraModeReader([this] { return intra; });
  }
  // A field counts as marked when its background is exactly this pale yellow, so a change of the
  // warning colour in the page has to be repeated here.
  bool Marked(int id) { return FindById<CColorEdit>(&page, id)->BkColor() == QColor(255, 250, 205); }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  QString Label(int id) { return FindById<QLabel>(&page, id)->text(); }
  QComboBox* Combo(int id) { return FindById<QComboBox>(&page, id); }
  void Choose(int id, int index) { ChooseEntry(Combo(id), index); }
  QStringList Entries(int id) { return EntriesOf(Combo(id)); }
  // The product's unit and range as the host hands them over after a read.
  void ShowRange(std::uint32_t unit, std::uint32_t range) {
    page.SetUnitTable();
    GetValueCodec().SetUnitType(unit);
    page.SetMeasurementUnitIndex(HchoGas::GetMeasurementUnitIndex(unit));
    SensorParameterRecord record;
    record.values[SensorParameterRecord::kRange] = range;
    page.SetSensorParameters(record);
  }

  // The comma expression calls TestApp() for its effect and stores true. Members are initialised
  // in the order they are declared, so this one has to stay first: Qt needs its application object
  // before the page below creates widgets. log has to stay ahead of pages, which is built from it.
  bool app = (TestApp(), true);
  std::vector<std::string> log;
  bool intra = false;
  Gx670LogPageFakes pages;
  RecordingViewHost host;
  CDlgGX670Cfg page;
};

TEST(Gx670CfgPage, RangeFollowsTheChosenUnitFromTheRangeAsRead) {
  Fixture f;
  f.ShowRange(7, 5000);
  EXPECT_EQ(f.Text(1074), "5000");
  EXPECT_EQ(f.Label(1178), "ppb");
  EXPECT_EQ(f.Combo(1216)->currentIndex(), -1);  // the formaldehyde list has no ppb
  EXPECT_EQ(f.Entries(1216), (QStringList{"10^-6", "ppm", "mg/m³", "μmol/mol"}));

  struct Step {
    int entry;
    const char* range;
    const char* label;
  };
  // The sensor's 5000 ppb is 5.00 ppm, and 5 times 1.226236 gives 6.13118 mg/m³. Entry 1 comes
  // again after mg/m³ to show that the conversion starts from the range as read and not from the
  // text last shown. Entry 0 comes last because the check after the loop needs it to be the
  // current one.
  for (const Step& step : {Step{1, "5.00", "ppm"}, Step{2, "6.13118", "mg/m³"}, Step{1, "5.00", "ppm"},
                           Step{3, "5.00", "μmol/mol"}, Step{0, "5.00", "10^-6"}}) {
    f.Choose(1216, step.entry);
    EXPECT_EQ(f.Text(1074), step.range) << step.label;
    EXPECT_EQ(f.Label(1178), QString::fromUtf8(step.label));
    // Choosing an entry also moves the shared codec to the unit, so later conversions agree with
    // the page.
    EXPECT_EQ(GetValueCodec().GetUnitType(), f.page.GetMeasurementUnitCode());
  }

  // The entry already current changes nothing, not even the label.
  f.page.SetRangeText("untouched");
  FindById<QLabel>(&f.page, 1178)->setText("label");
  f.Choose(1216, 0);
  EXPECT_EQ(f.Text(1074), "untouched");
  EXPECT_EQ(f.Label(1178), "label");
}

TEST(Gx670CfgPage, RecordForApplyCarriesTheUnitBitTheChosenUnitAndTheRangeAsRead) {
  Fixture f;
  f.ShowRange(7, 5000);
  // With nothing selected the page reports code 0, which is why the record below takes the
  // product's unit as an argument: 7 comes back as 7 here, while entry 2 later replaces it with 5.
  EXPECT_EQ(f.page.GetMeasurementUnitCode(), 0u);
  const SensorParameterRecord& kept = f.page.GetSensorRecordForApply(7);
  EXPECT_EQ(kept.mask, 0x0100);
  EXPECT_EQ(kept.values[SensorParameterRecord::kUnit], 7u);  // no entry chosen: the product's own unit
  EXPECT_EQ(kept.values[SensorParameterRecord::kRange], 5000u);
  f.Choose(1216, 2);
  f.page.SetRangeText("1");  // the text shown is not what goes back
  const SensorParameterRecord& chosen = f.page.GetSensorRecordForApply(7);
  EXPECT_EQ(chosen.values[SensorParameterRecord::kUnit], 5u);
  EXPECT_EQ(chosen.values[SensorParameterRecord::kRange], 5000u);
}

// Two checks share one field. The quiet one marks the field and reports by its result, and the
// strict one, run by ValidateAll, also shows a message. They differ on empty text: the quiet check
// lets it pass, the strict one refuses it with the range message. Blanks around a number are
// accepted. "1.5" lies between 1 and 3600 yet counts as invalid, and so does the twelve-digit
// number, which gets no range message although it holds only digits.
TEST(Gx670CfgPage, DatalogIntervalChecks) {
  struct Case {
    const char* text;
    bool quietPasses;
    bool quietMarks;
    const char* strictMessage;  // null when the strict check passes
  };
  const QString range = UiText(315) + " [1, 3600].";
  const Case cases[] = {
      {"3600", true, false, nullptr},   {"1", true, false, nullptr},       {" 60 ", true, false, nullptr},
      {"3601", false, true, "range"},   {"0", false, true, "range"},       {"1.5", false, true, "invalid"},
      {"1..2", false, true, "invalid"}, {"123456789012", false, true, "invalid"},
      {"12a", false, true, "invalid"},  {"", true, false, "range"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.page.SetDatalogIntervalText(c.text);  // the quiet check runs on the change
    // Looked at before any explicit check runs, so the mark can only come from the change of text.
    EXPECT_EQ(f.Marked(1062), c.quietMarks) << c.text;
    EXPECT_EQ(f.page.ValidateDatalogInterval(true), c.quietPasses) << c.text;
    EXPECT_TRUE(f.host.prompt.messages.isEmpty()) << c.text;
    // Messages are allowed only from here on; up to this point the quiet check must not have shown
    // one.
    f.host.prompt.AllowMessages();
    EXPECT_EQ(f.page.ValidateAll(), c.strictMessage == nullptr) << c.text;
    if (c.strictMessage != nullptr) {
      const QString expected = std::string(c.strictMessage) == "range" ? range : UiText(314);
      EXPECT_EQ(f.host.prompt.messages, QStringList{expected}) << c.text;
      // This holds for the empty text too, which the quiet check had left unmarked.
      EXPECT_TRUE(f.Marked(1062)) << c.text;
    }
  }
}

TEST(Gx670CfgPage, DatalogIntervalValueIs255WhenNotAWholeNumber) {
  Fixture f;
  // 600 comes back whole, so the result is not limited to a byte even though the fallback is 255.
  for (const auto& [text, value] : std::vector<std::pair<const char*, int>>{{"600", 600}, {"abc", 255}, {"1.5", 255}}) {
    f.page.SetDatalogIntervalText(text);
    EXPECT_EQ(f.page.GetDatalogInterval(), value) << text;
  }
}

TEST(Gx670CfgPage, PasswordFitsEightBytesOfTheCodePage) {
  struct Case {
    const char* text;
    bool passes;
  };
  // Length alone does not decide. "ABCDEFGĀ" has eight characters and "日本" only two, but both fail
  // because they hold characters the code page lacks; ü, ß and € are in it and pass. An empty
  // password is valid.
  const Case cases[] = {{"", true}, {"12345678", true}, {"123456789", false}, {"Grüße", true},
                        {"€uro", true}, {"日本", false}, {"ABCDEFGĀ", false}};
  for (const Case& c : cases) {
    Fixture f;
    // ValidateAll checks the interval as well, and an empty one would fail with its own message,
    // so a valid value keeps the outcome down to the password.
    f.page.SetDatalogIntervalText("60");
    f.page.SetPasswordText(QString::fromUtf8(c.text));
    EXPECT_EQ(f.Marked(1210), !c.passes) << c.text;
    f.host.prompt.AllowMessages();
    EXPECT_EQ(f.page.ValidateAll(), c.passes) << c.text;
    EXPECT_EQ(f.host.prompt.messages, c.passes ? QStringList{} : QStringList{UiText(881)}) << c.text;
  }
  // Masked, with the reveal toggle.
  Fixture f;
  auto* edit = FindById<CColorEdit>(&f.page, 1210);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  f.page.findChild<QToolButton*>("1210-reveal")->click();
  EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
}

TEST(Gx670CfgPage, WirelessTemperatureAndLanguageLists) {
  Fixture f;
  auto* none = FindById<QRadioButton>(&f.page, 1240);
  EXPECT_EQ(f.Entries(1321), (QStringList{"None", "Kivrel BLE"}));
  // 99 is none of the codes expected below, so a getter that left its output alone would show up.
  std::uint8_t code = 99;
  f.page.SetWirelessModule(7);
  EXPECT_EQ(f.Combo(1321)->currentIndex(), 1);
  EXPECT_EQ(none->text(), "Kivrel BLE");
  // isHidden() asks for the widget's own state. isVisible() would be false for everything here,
  // since the page itself is not shown.
  EXPECT_TRUE(none->isHidden());
  ASSERT_TRUE(f.page.GetWirelessModuleCode(code));
  EXPECT_EQ(code, 7);
  f.page.SetWirelessModule(4);  // no entry: unchanged
  EXPECT_EQ(f.Combo(1321)->currentIndex(), 1);
  // 255 selects the first entry but does not survive the round trip: what reads back is 0.
  f.page.SetWirelessModule(255);
  EXPECT_EQ(f.Combo(1321)->currentIndex(), 0);
  ASSERT_TRUE(f.page.GetWirelessModuleCode(code));
  EXPECT_EQ(code, 0);
  f.Combo(1321)->setCurrentIndex(-1);
  EXPECT_FALSE(f.page.GetWirelessModuleCode(code));

  f.page.SetTemperatureUnit(11);
  EXPECT_EQ(f.Combo(1230)->currentText(), "ºF");
  // Unit 12 has no entry. The search answers 2, and setting that unit leaves the list without a
  // selection, so the text getter, which gives the index and not the label, returns "-1".
  EXPECT_EQ(f.page.FindTemperatureUnitIndex(12), 2);
  f.page.SetTemperatureUnit(12);
  EXPECT_EQ(f.Combo(1230)->currentIndex(), -1);
  EXPECT_EQ(f.page.GetTemperatureUnitText(), "-1");

  struct LanguageCase {
    std::uint32_t mask;
    std::uint32_t current;
    QStringList entries;
    int selected;
  };
  // Bit n of the mask offers language n, so row and language number part where the mask has a gap:
  // with 0b0110, language 2 sits in row 1 and still reads back as 2. With 0b0101, language 1 is
  // not offered, nothing is selected and GetLanguageNumber returns false. Each fill replaces the
  // entries of the one before.
  const LanguageCase languages[] = {
      {0b0111, 2, {"English", "Simplified Chinese", "Traditional Chinese"}, 2},
      {0b0110, 2, {"Simplified Chinese", "Traditional Chinese"}, 1},
      {0b0101, 1, {"English", "Traditional Chinese"}, -1},
  };
  for (const LanguageCase& c : languages) {
    f.page.FillLanguageCombo(c.current, c.mask);
    EXPECT_EQ(f.Entries(1101), c.entries) << c.mask;
    EXPECT_EQ(f.page.GetLanguageIndex(), c.selected) << c.mask;
    std::uint8_t number = 99;
    EXPECT_EQ(f.page.GetLanguageNumber(number), c.selected >= 0) << c.mask;
    if (c.selected >= 0) {
      EXPECT_EQ(number, c.current) << c.mask;
    }
  }
}

TEST(Gx670CfgPage, PickersFollowTheSyncBox) {
  Fixture f;
  auto* box = FindById<QCheckBox>(&f.page, 1019);
  auto* date = FindById<QDateEdit>(&f.page, 1197);
  auto* time = FindById<QTimeEdit>(&f.page, 1213);
  EXPECT_TRUE(box->isChecked());
  EXPECT_FALSE(date->isEnabled());
  box->click();
  EXPECT_FALSE(f.page.IsSyncTime());
  EXPECT_TRUE(date->isEnabled() && time->isEnabled());
  f.page.ClearControls();  // checks the box again: the pickers follow it
  EXPECT_TRUE(f.page.IsSyncTime());
  EXPECT_FALSE(date->isEnabled() || time->isEnabled());
  box->click();
  box->click();
  EXPECT_TRUE(f.page.IsSyncTime());
  EXPECT_FALSE(date->isEnabled());
  // Any value but zero is meant to count as checked, hence 2 and not 1.
  f.page.SetSyncTime(2);
  EXPECT_TRUE(f.page.IsSyncTime());
  EXPECT_FALSE(date->isEnabled());
  f.page.SetSyncTime(0);
  EXPECT_FALSE(f.page.IsSyncTime());
  EXPECT_TRUE(date->isEnabled());

  // The year takes two bytes, high byte first: 0x07 times 256 plus 0xEA is 1792 + 234 = 2026.
  // Month, day, hour, minute and second follow, one byte each.
  f.page.SetDeviceTime({0x07, 0xEA, 3, 4, 5, 6, 7});
  EXPECT_EQ(f.page.GetDeviceTimeText(), "2026-03-04 05:06:07");
  f.page.SetDeviceTime({0x07, 0xEA, 13, 4, 5, 6, 7});  // month 13: the pickers keep their time
  EXPECT_EQ(f.page.GetDeviceTimeText(), "2026-03-04 05:06:07");
}

TEST(Gx670CfgPage, TabOrderFollowsTheLayout) {
  Fixture f;
  // The fixture has already set the host once; the second call shows that the tab order survives
  // being set up again.
  f.page.SetViewHost(&f.host);
  const std::vector<QString> expected = {"1043", "1038", "1012", "1015", "1197", "1213", "1019", "1210",
                                         "1210-reveal", "1285", "1160", "1161", "1162", "1145", "1101",
                                         "1230", "1321", "1074", "1062", "1216", "1472"};
  QWidget* widget = FindById(&f.page, 1043);
  for (std::size_t i = 1; i < expected.size(); ++i) {
    // Qt's focus chain is a ring, so the walk does not run off an end. A widget out of place stops
    // it at the wrong name, and the comparison reports the position.
    widget = widget->nextInFocusChain();
    // Labels and the editors' inner line edits take no focus of their own.
    while (widget->objectName().isEmpty() || !widget->objectName().front().isDigit() ||
           (widget->focusPolicy() & Qt::TabFocus) == 0) {
      widget = widget->nextInFocusChain();
    }
    EXPECT_EQ(widget->objectName().toStdString(), expected[i].toStdString()) << i;
  }
}

TEST(Gx670CfgPage, BacklightRadiosAndTemplateValues) {
  Fixture f;
  EXPECT_EQ(f.page.GetBacklightMode(), 0);
  EXPECT_EQ(f.page.GetBacklightText(), "0");
  f.page.SetBacklight(2);
  EXPECT_TRUE(FindById<QRadioButton>(&f.page, 1162)->isChecked());
  EXPECT_EQ(f.page.GetBacklightMode(), 2);
  // 3 has no radio, and the earlier choice of 2 remains. The template path below refuses 5 in the
  // same way but also tells the user, so its message has to be expected beforehand.
  f.page.SetBacklight(3);
  EXPECT_EQ(f.page.GetBacklightText(), "2");
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(305));
  f.page.SetBacklightFromTemplate(5);
  EXPECT_EQ(f.page.GetBacklightMode(), 2);
  f.page.SetBacklightFromTemplate(1);
  EXPECT_TRUE(FindById<QRadioButton>(&f.page, 1161)->isChecked());
}

TEST(Gx670CfgPage, InnerTabHoldsTheDatalogPageOnlyInIntraMode) {
  for (const bool intra : {false, true}) {
    Fixture f;
    f.intra = intra;
    f.page.InsertTabs();
    auto* tab = FindById<QTabWidget>(&f.page, 1472);
    ASSERT_EQ(tab->count(), intra ? 2 : 1);
    EXPECT_EQ(tab->tabText(0), UiText(292));
    if (intra) {
      EXPECT_EQ(tab->tabText(1), UiText(290));
    }
  }
}

TEST(Gx670CfgPage, TabChangeResumesTheButtonsOnlyWithoutARunningOperation) {
  Fixture f;
  f.intra = true;
  f.page.InsertTabs();
  auto* tab = FindById<QTabWidget>(&f.page, 1472);
  for (int option = 0; option <= 5; ++option) {
    f.host.ClearCalls();
    f.page.SetDatalogOption(option);
    // Every pass ends on tab 0, so this is a real change each time; Qt sends no signal when the
    // index stays the same. Two changes per pass give two ResumeButtons for options 0 and 4, and
    // none for the others.
    tab->setCurrentIndex(1);
    EXPECT_FALSE(f.page.SamplingPage()->isEnabled());
    tab->setCurrentIndex(0);
    EXPECT_FALSE(f.page.Datalog()->isEnabled());
    const bool resumes = option == 0 || option == 4;
    const std::vector<std::string> expected =
        resumes ? std::vector<std::string>{"ResumeButtons", "ResumeButtons"} : std::vector<std::string>{};
    EXPECT_EQ(f.host.Calls(), expected) << option;
  }
}

TEST(Gx670CfgPage, LogPagesGetTheirCallsInOrder) {
  for (const bool intra : {false, true}) {
    Fixture f;
    f.intra = intra;
    f.page.InsertTabs();
    HchoGas gas;
    GasLib library;
    // The library is set before the product because AttachProduct passes it on: the log shows
    // datalog.SetGasLibrary after datalog.AttachGX670, and only in intra mode.
    f.page.SetGasLibrary(&library);
    f.page.AttachProduct(&gas);
    f.page.ClearLogPages();
    f.page.ClearDatalogPage();
    f.page.EnableLogPages(false);
    f.page.SetDatalogOption(3);
    EXPECT_EQ(f.page.GetDatalogOption(), 3);
    f.page.FillDatalogTree(2);
    f.page.RefreshDatalogPage();
    f.page.SetUnitTable();
    // Entry 1 is ppm with unit code 2, which is the 2 in events.LoadEvents(2). The list has to be
    // filled by SetUnitTable before an entry can be chosen.
    f.Choose(1216, 1);
    f.page.RefreshEventsPage();
    std::vector<std::string> expected = {"events.AttachGX670(1)"};
    if (intra) expected.insert(expected.end(), {"datalog.AttachGX670", "datalog.SetGasLibrary"});
    expected.push_back("events.ClearView");
    if (intra) expected.push_back("datalog.ClearView");
    // ClearLogPages reaches the datalog page only in intra mode, while ClearDatalogPage reaches it
    // in both, so the intra run logs this call twice in a row.
    expected.push_back("datalog.ClearView");
    if (intra) expected.push_back("datalog.SetBrowsingEnabled(0)");
    expected.insert(expected.end(), {"datalog.SetViewMode(3)", "datalog.FillTreeFiltered(2)",
                                     "datalog.FillTreeFromProduct", "events.LoadEvents(2)"});
    EXPECT_EQ(f.log, expected) << intra;
    EXPECT_FALSE(f.page.SamplingPage()->isEnabled());
  }
}

}  // namespace

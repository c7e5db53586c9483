// The USB-disk sensor page: the layout by sensor kind, limit checks that report at the
// keystroke, interval checks by mode, the edit mask and the settings read back in raw units.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "controls/color_edit.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/pages/dlg_usb_sensor.h"
#include "vornedlg/ui_text.h"

namespace {

// Builds a settings record from raw values. STEL takes High's value and TWA takes Low's, so a test
// states two limits and gets four filled. The two intervals differ (180 and 30), so a mix-up
// between them would show in the values read back.
UsbSensorSettings Sensor(std::uint16_t id, std::uint8_t unit, std::uint32_t high, std::uint32_t low) {
  UsbSensorSettings s;
  s.sensorId = id;
  s.unit = unit;
  s.high = high;
  s.low = low;
  s.stel = high;
  s.twa = low;
  s.calibrationInterval = 180;
  s.bumpInterval = 30;
  return s;
}

class UsbSensorPageTest : public ::testing::Test {
 protected:
  // The prompt goes in first, so messages from the checks reach the fake. The page must also be
  // shown: Qt reports isVisible() as false for a child of a hidden window, and the layout tests
  // rely on that call.
  void SetUp() override {
    page.SetPrompt(&prompt);
    page.resize(page.minimumSizeHint().expandedTo(page.minimumSize()));
    page.show();
  }
  CColorEdit* Edit(int id) { return FindById<CColorEdit>(&page, id); }
  void Set(int id, const QString& text) { Edit(id)->setText(text); }
  // As a user types: each key is checked at once.
  void Key(int id, const QString& text) {
    // Emptied first, so the field passes through each prefix of the text: "61" is seen as "6" and
    // then as "61".
    Edit(id)->clear();
    QTest::keyClicks(Edit(id), text);
  }

  // Members are built in this order and destroyed in reverse. The QApplication has to exist before
  // any widget is constructed, and the prompt has to outlive the page that was given its address.
  QApplication& app = TestApp();
  FakePrompt prompt;
  CDlgUsbSensor page;
};

TEST_F(UsbSensorPageTest, AnLelSensorPacksItsIntervalsUnderLow) {
  // For this sensor and unit 500000 raw is one shown unit, so 10000000 reads "20" and 5000000
  // reads "10".
  page.SetSensor(Sensor(0x19, 4, 10000000, 5000000));
  page.SetEditMask(0x3F);
  RenderPage(&page, "usb_sensor_lel");
  EXPECT_EQ(page.LayoutTable(), 1);
  EXPECT_FALSE(Edit(1046)->isVisible());
  EXPECT_FALSE(Edit(1047)->isVisible());
  EXPECT_EQ(Edit(1040)->text(), "20");
  EXPECT_EQ(Edit(1041)->text(), "10");
  // With 1046 and 1047 hidden, the interval field has to move up: below Low without overlapping
  // it, and less than 12 pixels away.
  EXPECT_LT(Edit(1041)->geometry().bottom(), Edit(1045)->geometry().top());
  EXPECT_LT(Edit(1045)->geometry().top() - Edit(1041)->geometry().bottom(), 12);
  EXPECT_FALSE(FindById<QComboBox>(&page, 1089)->isEnabled());
  EXPECT_EQ(FindById<QComboBox>(&page, 1089)->currentText(), "%LEL");
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(252));
  // With Low still at 10, the first key "6" would leave High below Low and report too early. An
  // empty Low takes that comparison out, so the one expected message belongs to "61".
  Set(1041, "");
  Key(1040, "61");  // 6 passes, 61 is above the limit of 60
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(Edit(1040)->BkColor(), CColorEdit::kInvalidBackground);

  // The same page is reloaded rather than rebuilt, so switching sensor kind must bring back the
  // fields that the LEL layout hid.
  page.SetSensor(Sensor(0x01, 2, 50000, 35000));
  RenderPage(&page, "usb_sensor_co");
  EXPECT_EQ(page.LayoutTable(), 0);
  EXPECT_TRUE(Edit(1046)->isVisible());
  EXPECT_EQ(Edit(1040)->text(), "50");
  // Both sensors use 1000 raw per shown unit here, but the number of decimals depends on the
  // sensor: 50000 reads "50" on 0x01, and 15000 reads "15.0" on 0x02.
  page.SetSensor(Sensor(0x02, 2, 15000, 10000));
  EXPECT_EQ(Edit(1040)->text(), "15.0");
}

TEST_F(UsbSensorPageTest, LimitsAgainstEachOtherAndTheTable) {
  using Check = bool (CDlgUsbSensor::*)(bool);
  struct Case {
    const char* name;
    QString high, low, stel;
    std::uint8_t mask;
    Check check;
    int textId;  // 0: passes
  };
  // High must be strictly above Low (35 against 35 fails, 36 passes), while the table limit of
  // 1000 is itself allowed. An empty partner field skips the comparison. Mask 0x37 lacks bit 0x08
  // and so disables High; 0x2F lacks 0x10 and disables STEL. A disabled field passes even with
  // 5000.
  const Case cases[] = {
      {"High at Low", "35", "35", "1", 0x3F, &CDlgUsbSensor::ValidateHigh, 252},
      {"High above the limit", "1001", "35", "1", 0x3F, &CDlgUsbSensor::ValidateHigh, 252},
      {"High at the limit, Low empty", "1000", "", "1", 0x3F, &CDlgUsbSensor::ValidateHigh, 0},
      {"High above Low", "36", "35", "1", 0x3F, &CDlgUsbSensor::ValidateHigh, 0},
      {"Low above High", "35", "36", "1", 0x3F, &CDlgUsbSensor::ValidateLow, 256},
      {"Low at the limit, High empty", "", "1000", "1", 0x3F, &CDlgUsbSensor::ValidateLow, 0},
      {"STEL above the limit", "35", "20", "1001", 0x3F, &CDlgUsbSensor::ValidateStel, 260},
      {"disabled High", "5000", "35", "1", 0x37, &CDlgUsbSensor::ValidateHigh, 0},
      {"disabled STEL", "35", "20", "5000", 0x2F, &CDlgUsbSensor::ValidateStel, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page.SetSensor(Sensor(0x01, 2, 50000, 35000));
    page.SetEditMask(c.mask);
    Set(1040, c.high);
    Set(1041, c.low);
    Set(1046, c.stel);
    // Drops whatever was recorded while the fields were being filled, so the count below covers
    // the direct call alone.
    prompt.messages.clear();
    if (c.textId != 0) prompt.ExpectMessage(Prompt::Answer::kOk, UiText(c.textId));
    // Limits report in either mode.
    EXPECT_EQ((page.*c.check)(true), c.textId == 0);
    EXPECT_EQ(prompt.messages.size(), c.textId == 0 ? 0 : 1);
  }
  EXPECT_TRUE(prompt.Done());
}

TEST_F(UsbSensorPageTest, IntervalsAboveAYearFail) {
  page.SetSensor(Sensor(0x01, 2, 50000, 35000));
  page.SetEditMask(0x3F);
  struct Case {
    QString text;
    bool ok;
  };
  for (const Case& c : {Case{"365", true}, Case{"0", true}, Case{"", true}, Case{"366", false}, Case{"1000", false},
                        Case{"70000", false}}) {
    SCOPED_TRACE(c.text.toStdString());
    Set(1045, c.text);
    EXPECT_EQ(page.ValidateCalInterval(true), c.ok);  // silent: the mark only
    EXPECT_EQ(Edit(1045)->BkColor(), c.ok ? CColorEdit::kNormalBackground : CColorEdit::kInvalidBackground);
    // Queued only after the silent call, since the message belongs to the call with false.
    if (!c.ok) prompt.ExpectMessage(Prompt::Answer::kOk, UiText(361));
    EXPECT_EQ(page.ValidateCalInterval(false), c.ok);
  }
  prompt.ExpectMessage(Prompt::Answer::kOk, UiText(360));
  Set(1218, "366");
  // The loop left 70000 here. A valid 365 makes 1218 the only bad interval, so ValidateAll must
  // fail with text 360 and not 361.
  Set(1045, "365");
  EXPECT_FALSE(page.ValidateAll());
  EXPECT_TRUE(prompt.Done());
}

TEST_F(UsbSensorPageTest, SingleEditsFollowTheirMask) {
  struct Case {
    std::uint8_t mask;
    std::vector<bool> enabled;  // 1045, 1218, 1041, 1040, 1046, 1047
  };
  const std::vector<int> ids = {1045, 1218, 1041, 1040, 1046, 1047};
  for (const Case& c : {Case{0x04, {false, false, true, false, false, false}},
                        Case{0x06, {false, false, false, false, false, false}}}) {
    // Starts each case with everything disabled, so an enabled field can only come from the
    // single-edit call.
    page.SetEditMask(0);
    page.EnableSingleEdit(c.mask);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Edit(ids[i])->isEnabled(), c.enabled[i]) << int(c.mask) << " " << ids[i];
  }
  page.SetEditMask(0x3F);
  // 0xFB is the complement of 0x04: one set bit enables that field, one cleared bit disables it,
  // and the other fields keep their state.
  page.EnableSingleEdit(0xFB);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Edit(ids[i])->isEnabled(), ids[i] != 1041) << ids[i];
  // 0x06 has two bits set, so it names no single field and must change nothing. Repeating it from
  // a mixed state shows that it leaves the fields alone rather than disabling them all.
  page.EnableSingleEdit(0x06);
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Edit(ids[i])->isEnabled(), ids[i] != 1041) << ids[i];
}

TEST_F(UsbSensorPageTest, SettingsReturnInRawUnitsUnderTheTestLocale) {
  // At 10000000 raw per shown unit, 235000000 reads "23.5" and a typed "20.9" must come back as
  // 209000000.
  page.SetSensor(Sensor(0x03, 3, 235000000, 195000000));
  EXPECT_EQ(Edit(1040)->text(), "23.5");
  Set(1040, "20.9");
  // 70000 does not fit in 16 bits. Wrapping would give 4464, a plausible but wrong interval, so
  // the value is held at 65535.
  Set(1218, "70000");
  UsbSensorSettings s = page.GetSettings();
  EXPECT_EQ(s.sensorId, 0x03);
  EXPECT_EQ(s.unit, 3);
  EXPECT_EQ(s.high, 209000000u);
  EXPECT_EQ(s.low, 195000000u);
  EXPECT_EQ(s.bumpInterval, 0xFFFF);  // never wraps
  EXPECT_EQ(s.calibrationInterval, 180);
  page.SetSensor(Sensor(0x01, 2, 50000, 35000));
  Set(1041, "35");
  EXPECT_EQ(page.GetSettings().low, 35000u);
}

// Every sensor type and unit the disk's unit lists offer, with raw values on and off what the
// fields show: a page saved unchanged gives back the file's raw values, and a limit text the
// page showed, typed into another sensor's page, is written as a raw value shown the same.
TEST_F(UsbSensorPageTest, LimitsGoBackAsReadAndTypedTextsAsShown) {
  constexpr std::uint32_t kBare = 0xFFFE0000;
  constexpr std::uint8_t kDiskFamily = 14;
  // Includes values that fall between shown steps, such as 15049 at 1000 raw per unit, and
  // 16777217, the first whole number a 32-bit float cannot hold. Rebuilding the raw value from the
  // text or through a float would change them.
  const std::uint32_t raws[] = {0, 1, 999, 15049, 123457, 2999999, 16777217, 142776321, 2000000001};
  std::size_t sensorUnits = 0;
  std::vector<std::string> failures;
  // The counter is wider than a byte on purpose: an 8-bit one would wrap at 0xFF and the loop
  // would never end.
  for (std::uint16_t type = 0; type <= 0xFF; ++type) {
    const SensorUnitList list = SensorUnitLists::GetSensorUnitList(kDiskFamily, kBare + type);
    for (const std::uint32_t unit : list.units) {
      if (unit == 0) continue;
      ++sensorUnits;
      for (std::size_t i = 0; i < std::size(raws); ++i) {
        // Offsets 3, 5 and 7 in a table of nine give the four limits different values on each
        // pass, so swapped fields are caught. For i = 0 they are 0, 15049, 2999999 and 142776321.
        UsbSensorSettings read = Sensor(type, static_cast<std::uint8_t>(unit), raws[i], raws[(i + 3) % std::size(raws)]);
        read.stel = raws[(i + 5) % std::size(raws)];
        read.twa = raws[(i + 7) % std::size(raws)];
        page.SetSensor(read);
        const QString shownHigh = Edit(1040)->text();
        const UsbSensorSettings back = page.GetSettings();
        const std::string where = "sensor " + std::to_string(type) + " unit " + std::to_string(unit) + " raw " +
                                  std::to_string(raws[i]);
        if (back.high != read.high || back.low != read.low || back.stel != read.stel || back.twa != read.twa) {
          failures.push_back(where + ": unchanged limits changed");
        }
        // Typed where another value was shown, the text must come back as itself.
        page.SetSensor(Sensor(type, static_cast<std::uint8_t>(unit), raws[(i + 1) % std::size(raws)], 0));
        // When both raw values show the same text, typing it would not be an edit, so there is
        // nothing to test.
        if (Edit(1040)->text() == shownHigh) continue;
        Set(1040, shownHigh);
        // Only the text has to survive, not the first raw value: the typed text is turned into
        // raw, loaded again and compared as shown.
        page.SetSensor(Sensor(type, static_cast<std::uint8_t>(unit), page.GetSettings().high, 0));
        if (Edit(1040)->text() != shownHigh) {
          failures.push_back(where + ": typed " + shownHigh.toStdString() + ", reads back " +
                             Edit(1040)->text().toStdString());
        }
      }
    }
  }
  // Guards against a hollow pass: with empty unit lists the loops would do nothing and report no
  // failures.
  EXPECT_GT(sensorUnits, 20u);
  // front() on an empty vector would be undefined, but the streamed part is evaluated only when
  // the expectation fails, and then there is at least one entry.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << failures.front();
}

}  // namespace

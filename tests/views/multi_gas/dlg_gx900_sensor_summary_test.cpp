// The sensor summary page: rows from the installed sensors and from a template, the display
// names it keeps and gives back, what each change tells the configuration page, its checks and
// where Enter takes the focus.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>

#include "controls/color_edit.h"
#include "model/multi_gas/multi_gas.h"
#include "support/fake_prompt.h"
#include "support/model_read_state.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/sensor_summary_host.h"
#include "vornedlg/ui_text.h"

namespace {

using Page = CDlgGX900SensorSummary;
using Texts = std::vector<std::string>;

// The ids stand for the different naming rules. Whether a GX900 fill lets a name be edited, and
// whether collecting it writes it back, depends on the id. A test that swaps one id for another
// therefore changes what it proves.
constexpr std::uint32_t kCo = 0xFFFE0001;   // fixed name
constexpr std::uint32_t kPid = 0xFFFE0006;  // selectable gas: name editable and collected
constexpr std::uint32_t kLel = 0xFFFE0026;  // CH4 and LEL: editable and collected
constexpr std::uint32_t kCh4 = 0xFFFE0048;  // CH4 only: editable, not collected
constexpr std::uint32_t kCo2 = 0xFFFE001F;  // never editable

// Turns each notification into one string and keeps them in order of arrival, so a test can
// compare a whole sequence, or just the last entry, with literals. OnIntervalsChanged(30, 1,
// true), for example, is kept as "0x816 30 1 1".
class RecordingSummaryHost : public SensorSummaryHost {
 public:
  void OnSensorCheckClicked(int row, int kind, bool checked) override {
    calls.push_back("0x815 " + std::to_string(row) + " " + std::to_string(kind) + " " + (checked ? "1" : "0"));
  }
  void OnIntervalsChanged(int bump, int calibration, bool all) override {
    calls.push_back("0x816 " + std::to_string(bump) + " " + std::to_string(calibration) + " " + (all ? "1" : "0"));
  }
  void OnDisplayNameChanged(int row, std::string name) override {
    calls.push_back("0x817 " + std::to_string(row) + " " + name);
  }
  void OnIntervalFlags(std::uint8_t flags) override {
    char text[16];
    // Two upper-case hex digits, zero padded: 1 becomes "0x82F 01" and 0xFE becomes "0x82F FE".
    // The text takes 8 characters and a terminator, which fits the 16 bytes.
    std::snprintf(text, sizeof text, "0x82F %02X", flags);
    calls.push_back(text);
  }
  Texts calls;
};

// Builds an enabled record. An interval left at 0 counts as not set when a GX900 fill looks for
// the interval to show. A default-made record, as used in the fill test, stands for an empty slot.
MultiGasSensorRecord Sensor(std::uint32_t id, std::uint16_t bump = 0, std::uint16_t calibration = 0) {
  MultiGasSensorRecord record;
  record.enabled = 1;
  record.sensorId = id;
  record.bumpInterval = bump;
  record.calibrationInterval = calibration;
  return record;
}

QString TypeName(std::uint32_t id) { return QString::fromStdString(std::string(SensorGasTable::SensorTypeName(id))); }

// Attaches the host and the prompt before a test touches the page, so the messages sent by a fill
// are recorded too. Tests interested in later messages clear host.calls first.
struct Fixture {
  Fixture() {
    page.SetHost(&host);
    page.SetPrompt(&prompt);
  }
  CColorEdit* Name(int row) { return FindById<CColorEdit>(&page, Page::kNameIds[static_cast<std::size_t>(row)]); }
  QCheckBox* Bump(int row) { return FindById<QCheckBox>(&page, Page::kBumpIds[static_cast<std::size_t>(row)]); }
  QCheckBox* Cal(int row) { return FindById<QCheckBox>(&page, Page::kCalibrationIds[static_cast<std::size_t>(row)]); }
  CColorEdit* BumpDays() { return FindById<CColorEdit>(&page, Page::kBumpIntervalId); }
  CColorEdit* CalDays() { return FindById<CColorEdit>(&page, Page::kCalibrationIntervalId); }
  QCheckBox* All() { return FindById<QCheckBox>(&page, Page::kApplyToAllId); }
  int ShownRows() {
    int shown = 0;
    // The fixture never shows the page, so isVisible() would be false for every row.
    // isVisibleTo(&page) tells whether the row would appear if the page were shown.
    for (int row = 0; row < Page::kRows; ++row) shown += Name(row)->isVisibleTo(&page) ? 1 : 0;
    return shown;
  }
  // Types into a field as a user does: select all, then the keys.
  void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // Sending the keys of an empty string would do nothing and leave the selected text in place,
    // so clearing a field takes a real Delete key.
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
  }

  // Members are built in the order they are declared. Keeping this one ahead of page makes
  // TestApp() run before the first widget is constructed, and Qt widgets need an application
  // object to exist.
  struct AppFirst {
    AppFirst() { TestApp(); }
  } app;
  // The page holds pointers to host and prompt. Both are declared before it and so are destroyed
  // after it, which keeps the pointers valid to the end of the page's destructor.
  RecordingSummaryHost host;
  FakePrompt prompt;
  Page page;
};

TEST(SensorSummaryPage, StartsWithIntervalsOfOneDisabledAndNothingSentWithoutAHost) {
  TestApp();
  // A bare Page is used instead of Fixture, because Fixture would attach a host.
  Page page;
  EXPECT_EQ(page.GetBumpIntervalText(), "1");
  EXPECT_EQ(page.GetCalibrationIntervalText(), "1");
  EXPECT_FALSE(FindById<CColorEdit>(&page, Page::kBumpIntervalId)->isEnabled());
  EXPECT_FALSE(FindById<QCheckBox>(&page, Page::kApplyToAllId)->isChecked());
  EXPECT_EQ(FindById<QCheckBox>(&page, Page::kApplyToAllId)->text(), UiText(544));
  EXPECT_EQ(FindById<QLabel>(&page, 1327)->buddy(), FindById<CColorEdit>(&page, Page::kBumpIntervalId));
  // No host yet: typing and clicking send nothing and do not crash.
  FindById<CColorEdit>(&page, Page::kBumpIntervalId)->setText("0");
  // Both actions take paths that report to a host when one is set. There is nothing to compare
  // afterwards: getting past this line is the check.
  FindById<QCheckBox>(&page, Page::kApplyToAllId)->click();
}

// Records in slots 0, 2 and 3 (slot 1 empty) fill rows 1 to 3; names are looked up and stored
// by record index, never by row.
TEST(SensorSummaryPage, GX900FillUsesRecordIndexForNames) {
  Fixture f;
  MultiGas gas;
  MultiGasSensorRecord empty;
  // DisplayName takes the table entry, then the channel, then the name, and the channel is a
  // record index. Entry 0 names channel 2, the PID record. As slot 1 gives no row, that record
  // lands on row 1, so a lookup by row would find "ZZZ" instead of "VOC".
  MultiGasReadState(gas)
      .Sensors({Sensor(kCo, 0, 0), empty, Sensor(kPid, 30, 0), Sensor(kCo2, 60, 180)})
      .DisplayName(0, 2, "VOC")
      .DisplayName(1, 1, "ZZZ")  // slot 1 is empty: never shown
      .DisplayName(2, 3, "CO2X");  // only the first two entries are looked up
  f.page.FillFromSensors(Page::kLayoutGX900, gas.GetSensorRecords(), gas.GetDisplayNames(), gas.GetSensorCount());
  RenderPage(&f.page, "sensor_summary_gx900");

  EXPECT_EQ(f.ShownRows(), 3);
  EXPECT_EQ(f.Name(0)->text(), TypeName(kCo));
  EXPECT_FALSE(f.Name(0)->isEnabled());
  EXPECT_EQ(f.Name(1)->text(), "VOC");
  EXPECT_TRUE(f.Name(1)->isEnabled());
  EXPECT_EQ(f.Name(2)->text(), TypeName(kCo2));
  EXPECT_FALSE(f.Name(2)->isEnabled());
  // The CO record has 0 for both intervals and its boxes are still ticked, so the ticks do not
  // depend on the intervals.
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(f.Bump(row)->isChecked());
    EXPECT_TRUE(f.Cal(row)->isChecked());
  }
  // The first non-zero interval of each kind among the installed sensors.
  EXPECT_EQ(f.page.GetBumpIntervalText(), "30");
  // The two intervals are searched separately and may come from different sensors. For bump, CO's
  // 0 is skipped and PID's 30 wins over CO2's 60. For calibration, CO and PID both have 0, so
  // CO2's 180 is shown.
  EXPECT_EQ(f.page.GetCalibrationIntervalText(), "180");
  // Each row whose text passes the name check was reported (the CO2 type name has a digit).
  EXPECT_NE(std::find(f.host.calls.begin(), f.host.calls.end(), "0x817 1 VOC"), f.host.calls.end());

  f.Type(f.Name(1), "AB C");
  // Typing can report after every key, so the last call is the one that carries the finished text.
  EXPECT_EQ(f.host.calls.back(), "0x817 1 AB C");
  // Collecting matches entries by channel: row 1 came from record 2, so its text goes to the entry
  // whose channel is 2, which is entry 0. Entry 1 belongs to the empty slot and keeps its old
  // name.
  const auto& names = f.page.CollectDisplayNames();
  EXPECT_EQ(names[0].channel, 2);
  EXPECT_STREQ(names[0].name.data(), "AB C");
  EXPECT_STREQ(names[1].name.data(), "ZZZ");
  EXPECT_STREQ(names[2].name.data(), "CO2X");  // CO2 is never collected
  // The model's own table is untouched: the page works on its copy.
  EXPECT_STREQ(gas.GetDisplayNames()[0].name.data(), "VOC");

  // No installed sensor has an interval: both show 0.
  f.page.FillFromSensors(Page::kLayoutGX900, gas.GetSensorRecords(), nullptr, 1);
  // A count of 1 leaves just the CO record. The second fill has to replace the 30 and 180 of the
  // first one with 0, not keep them. It also runs without a name table, in which case the row
  // falls back to the type name.
  EXPECT_EQ(f.page.GetBumpIntervalText(), "0");
  EXPECT_EQ(f.page.GetCalibrationIntervalText(), "0");
  EXPECT_EQ(f.Name(0)->text(), TypeName(kCo));
}

TEST(SensorSummaryPage, RowsByLayoutAndCount) {
  struct Case {
    const char* name;
    int layout;
    std::vector<MultiGasSensorRecord> records;
    int rows;
  };
  const std::vector<MultiGasSensorRecord> seven(7, Sensor(kCo, 5, 5));
  // These records have no intervals. A GX900 fill would show that as "0", so the "1" expected
  // below for GX920 can only be the page's starting text.
  const std::vector<MultiGasSensorRecord> five(5, Sensor(kPid));
  const Case cases[] = {
      {"GX920 shows four of five", Page::kLayoutGX920, five, 4},
      {"GX900 shows six of seven", Page::kLayoutGX900, seven, 6},
      {"another layout only resets", 8, five, 0},
      {"no sensors", Page::kLayoutGX900, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // For the case without sensors the vector is empty and data() may be null, so the count of 0
    // has to keep the page from reading a record.
    f.page.FillFromSensors(c.layout, c.records.data(), nullptr, static_cast<std::uint16_t>(c.records.size()));
    EXPECT_EQ(f.ShownRows(), c.rows);
    // The names stay disabled for two different reasons: CO has a fixed name under GX900, while
    // the GX920 rows are PID sensors, whose names a GX900 fill with a name table makes editable.
    for (int row = 0; row < c.rows; ++row) EXPECT_FALSE(f.Name(row)->isEnabled());
    if (c.layout == Page::kLayoutGX920 && c.rows == 4) {
      EXPECT_EQ(f.page.GetBumpIntervalText(), "1");  // not touched
      RenderPage(&f.page, "sensor_summary_gx920");
    }
  }
}

// A name of more than 5 bytes in a multi-byte code page would overrun the 6-byte field.
TEST(SensorSummaryPage, CollectedNamesFitTheirField) {
  Fixture f;
  std::array<MultiGasDisplayName, 3> names{};
  // Ties entry 0 to record 0, the LEL sensor. The other two entries keep the unused channel they
  // are created with, so the CH4 sensor at index 1 has no entry to be written to.
  names[0].channel = 0;
  const MultiGasSensorRecord sensors[] = {Sensor(kLel), Sensor(kCh4)};
  f.page.FillFromSensors(Page::kLayoutGX900, sensors, names.data(), 2);
  EXPECT_TRUE(f.Name(1)->isEnabled());  // CH4: editable ...
  f.Name(0)->setText("ABCDEFGH");       // invalid, but collected as it stands
  f.Name(1)->setText("XY");             // ... but not collected, and no entry has channel 1
  const auto& collected = f.page.CollectDisplayNames();
  // Eight letters are cut to the five that fit: "ABCDE" fills bytes 0 to 4 of the field and byte 5
  // stays the terminator.
  EXPECT_STREQ(collected[0].name.data(), "ABCDE");
  EXPECT_EQ(collected[0].name[5], '\0');
  EXPECT_EQ(collected[1].channel, MultiGasDisplayName::kUnused);
  EXPECT_STREQ(collected[1].name.data(), "");
  f.Name(0)->setText("");
  // An empty text is collected as well. It overwrites the "ABCDE" from the call before instead of
  // leaving it there.
  EXPECT_STREQ(f.page.CollectDisplayNames()[0].name.data(), "");
}

TEST(SensorSummaryPage, DisplayNameChecksWhileTyping) {
  struct Case {
    const char* name;
    QString typed;
    bool marked;
    const char* sent;  // nullptr: nothing
  };
  // Marking and sending go together: a marked text sends nothing, and a valid one sends its
  // trimmed form, so " ab1 " arrives as "ab1". The empty text is the exception, being neither
  // marked nor sent.
  const Case cases[] = {
      {"blank inside", "AB C", false, "0x817 0 AB C"},
      {"trimmed", " ab1 ", false, "0x817 0 ab1"},
      {"six letters", "ABCDEF", true, nullptr},
      {"punctuation", "A-B", true, nullptr},
      {"8-bit letter", QString::fromUtf8("\xC3\xA9t\xC3\xA9"), true, nullptr},
      {"outside the 8-bit set", QString::fromUtf8("\xE6\xB0\x94"), true, nullptr},
      {"empty is valid and sends nothing", "", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    std::array<MultiGasDisplayName, 3> names{};
    const MultiGasSensorRecord sensors[] = {Sensor(kPid)};
    f.page.FillFromSensors(Page::kLayoutGX900, sensors, names.data(), 1);
    // Everything but the last key first; then what the last key sent.
    CColorEdit* edit = f.Name(0);
    edit->setFocus();
    // For "ABCDEF" this sets "ABCDE" and leaves the F to be typed. The empty case starts from "Q",
    // so that Backspace is the key that empties the field.
    edit->setText(c.typed.isEmpty() ? QStringLiteral("Q") : c.typed.left(c.typed.size() - 1));
    edit->end(false);
    // setText above may already have reported the shorter text, so the record is emptied here and
    // holds the effect of the last key alone.
    f.host.calls.clear();
    if (c.typed.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else if (c.typed.back().unicode() < 0x80) {
      QTest::keyClick(edit, c.typed.back().toLatin1());
    } else {
      edit->insert(c.typed.right(1));  // QTest types ASCII keys only
    }
    EXPECT_EQ(f.Name(0)->BkColor() == CColorEdit::kInvalidBackground, c.marked);
    if (c.sent == nullptr) {
      // The message after << is evaluated only when the check fails, that is when calls has an
      // entry, so front() does not read an empty vector.
      EXPECT_TRUE(f.host.calls.empty()) << f.host.calls.front();
    } else {
      EXPECT_EQ(f.host.calls, Texts{c.sent});
    }
  }
}

TEST(SensorSummaryPage, IntervalChangesAndTheirMessages) {
  struct Case {
    const char* name;
    int field;  // 1218 or 1045
    QString typed;
    Texts sent;
    bool marked;
  };
  // A valid non-zero interval sends the field's own bit, 01 for bump and 02 for calibration. Zero
  // sends the inverse of that bit, FE or FD. The flags come before the 0x816 messages, of which a
  // bump change sends two and a calibration change one. The other interval appears as its starting
  // 1, and the final 1 is the ticked apply-to-all box.
  const Case cases[] = {
      {"bump valid", Page::kBumpIntervalId, "30", {"0x82F 01", "0x816 30 1 1", "0x816 30 1 1"}, false},
      {"bump zero", Page::kBumpIntervalId, "0", {"0x82F FE", "0x816 0 1 1", "0x816 0 1 1"}, false},
      {"calibration valid", Page::kCalibrationIntervalId, "90", {"0x82F 02", "0x816 1 90 1"}, false},
      {"calibration zero", Page::kCalibrationIntervalId, "0", {"0x82F FD", "0x816 1 0 1"}, false},
      {"bump 366", Page::kBumpIntervalId, "366", {}, true},
      {"bump four digits", Page::kBumpIntervalId, "0030", {}, true},
      {"bump letters", Page::kBumpIntervalId, "ab", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.All()->click();  // enables both edits
    // Qt does not deliver key events to a disabled widget, so with the edits off the checks below
    // would fail for a misleading reason.
    ASSERT_TRUE(f.BumpDays()->isEnabled());
    auto* edit = FindById<CColorEdit>(&f.page, c.field);
    // Typing replaces the text key by key; look at what the last key sent.
    edit->setFocus();
    edit->selectAll();
    // For "30" this types the 3 over the selected text and leaves the 0 for later. For "0" there
    // is nothing to type yet: the old text stays selected and the last key replaces it.
    QTest::keyClicks(edit, c.typed.left(c.typed.size() - 1));
    f.host.calls.clear();
    QTest::keyClicks(edit, c.typed.right(1));
    EXPECT_EQ(f.host.calls, c.sent);
    EXPECT_EQ(edit->BkColor() == CColorEdit::kInvalidBackground, c.marked);
    // A bad interval colours the field while typing but opens no box. The boxes come from
    // ValidateAll.
    EXPECT_TRUE(f.prompt.prompts.empty());
  }
}

TEST(SensorSummaryPage, ApplyToAllTakesABadIntervalAsOne) {
  Fixture f;
  f.BumpDays()->setText("xy");
  f.host.calls.clear();
  f.All()->click();
  EXPECT_EQ(f.BumpDays()->text(), "1");
  ASSERT_FALSE(f.host.calls.empty());
  EXPECT_EQ(f.host.calls.back(), "0x816 1 1 1");
  EXPECT_TRUE(f.BumpDays()->isEnabled());
  EXPECT_TRUE(f.CalDays()->isEnabled());
  f.All()->click();
  EXPECT_EQ(f.host.calls.back(), "0x816 1 1 0");
  EXPECT_FALSE(f.BumpDays()->isEnabled());

  f.host.calls.clear();
  f.Bump(0)->setVisible(true);
  f.Bump(0)->click();
  f.Cal(0)->click();
  // The numbers are the row, the kind (0 for bump, 1 for calibration) and the new state of the
  // box.
  EXPECT_EQ(f.host.calls, (Texts{"0x815 0 0 1", "0x815 0 1 1"}));
}

TEST(SensorSummaryPage, ValidateAllChecksIntervalsOnlyWithApplyToAll) {
  Fixture f;
  f.All()->click();
  f.Type(f.BumpDays(), "366");
  EXPECT_EQ(f.BumpDays()->BkColor(), CColorEdit::kInvalidBackground);
  EXPECT_TRUE(f.prompt.prompts.empty());
  f.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(360));
  EXPECT_FALSE(f.page.ValidateAll());
  EXPECT_TRUE(f.prompt.Done());
  EXPECT_EQ(f.prompt.prompts[0].icon, Prompt::Icon::kWarning);

  f.All()->click();  // off: intervals are not checked at all
  f.BumpDays()->setText("366");
  EXPECT_TRUE(f.page.ValidateAll());

  // Every failing field shows its own box, in row, bump, calibration order.
  std::array<MultiGasDisplayName, 3> names{};
  const MultiGasSensorRecord sensors[] = {Sensor(kPid)};
  f.page.FillFromSensors(Page::kLayoutGX900, sensors, names.data(), 1);
  f.Name(0)->setText("TOOLONG");
  // The order matters. The fill rewrites the interval texts, and ticking this box turns a bad
  // interval into 1, so the bad texts are set after both. Set earlier, they would be gone before
  // ValidateAll reads them.
  f.All()->click();
  f.BumpDays()->setText("400");
  f.CalDays()->setText("12a");
  f.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(359));
  f.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(360));
  f.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(250));
  EXPECT_FALSE(f.page.ValidateAll());
  EXPECT_TRUE(f.prompt.Done()) << f.prompt.messages.join("|").toStdString();

  // A valid bump interval runs the apply step, which takes a bad calibration interval as 1.
  f.Name(0)->setText("OK");
  // The same "12a" drew box 250 above, where the bump interval was bad too. With a valid 7 the
  // calibration text becomes 1 before it is judged, so ValidateAll succeeds and no box is
  // expected.
  f.BumpDays()->setText("7");
  f.CalDays()->setText("12a");
  EXPECT_TRUE(f.page.ValidateAll());
  EXPECT_EQ(f.CalDays()->text(), "1");
}

TEST(SensorSummaryPage, TemplateRecordFillsRowsAndIntervals) {
  struct Case {
    const char* name;
    std::int32_t rowCount;
    int shown;
  };
  // The row count is signed and comes from the record, so it is held between 0 and 6: 9 shows six
  // rows and -1 shows none.
  for (const Case c : {Case{"none", 0, 0}, Case{"two", 2, 2}, Case{"above six", 9, 6}, Case{"negative", -1, 0}}) {
    SCOPED_TRACE(c.name);
    Fixture f;
    SensorSummaryRecord record;
    record.rowCount = c.rowCount;
    // Fills every row of the record whatever the count says, so which rows appear is decided by
    // rowCount and not by empty names.
    for (std::size_t i = 0; i < record.rows.size(); ++i) {
      std::snprintf(record.rows[i].name.data(), record.rows[i].name.size(), "S%zu", i);
      // Odd rows get the bump tick and even ones do not, so reading the wrong row would give the
      // wrong answer: row 0 must say "0" and row 1 "1".
      record.rows[i].bumpEnable = i % 2;
      record.rows[i].calibrationEnable = 1;
    }
    record.applyToAll = 1;
    record.bumpInterval = 45;
    record.calibrationInterval = 200;
    f.page.FillFromRecord(record);
    EXPECT_EQ(f.ShownRows(), c.shown);
    EXPECT_TRUE(f.All()->isChecked());
    EXPECT_EQ(f.page.GetApplyToAllText(), "1");
    EXPECT_EQ(f.page.GetBumpIntervalText(), "45");
    EXPECT_EQ(f.page.GetCalibrationIntervalText(), "200");
    if (c.shown >= 2) {
      EXPECT_EQ(f.page.GetDisplayNameText(1), "S1");
      EXPECT_EQ(f.page.GetBumpEnableText(0), "0");
      EXPECT_EQ(f.page.GetBumpEnableText(1), "1");
      EXPECT_EQ(f.page.GetCalibrationEnableText(1), "1");
    }
    // Rows run from 0 to 5. Index 6 is past the last one and is answered with "0".
    EXPECT_EQ(f.page.GetBumpEnableText(6), "0");
  }
}

TEST(SensorSummaryPage, ApplyGroupShowsForInstrumentIdsEndingInTwo) {
  TestApp();
  Page page;
  // The last hex digit alone does not decide: 0x00170012 also ends in 2 and stays hidden, while
  // 0x0012F002 shows the group although its low half is not 0x0002. One page serves every id, so
  // the group must also be hidden again after it was shown.
  for (const auto& [id, shown] : std::vector<std::pair<std::uint32_t, bool>>{
           {0x00120002, true}, {0x0012F002, true}, {0x00120001, false}, {0x00170012, false}}) {
    page.SetInstrumentId(id);
    page.UpdateApplyGroupVisibility();
    EXPECT_EQ(FindById<QGroupBox>(&page, Page::kApplyGroupId)->isVisibleTo(&page), shown) << std::hex << id;
  }
}

// Enter moves between the page's fields and never closes the dialog around it; Escape neither.
TEST(SensorSummaryPage, EnterMovesTheFocusInsideItsDialog) {
  TestApp();
  QDialog dialog;
  auto* page = new Page(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(page);
  std::array<MultiGasDisplayName, 3> names{};
  const MultiGasSensorRecord sensors[] = {Sensor(kPid)};
  page->FillFromSensors(Page::kLayoutGX900, sensors, names.data(), 1);
  // The interval edits start disabled and a disabled widget cannot take the focus, so apply-to-all
  // is ticked before the moves are tried.
  FindById<QCheckBox>(page, Page::kApplyToAllId)->click();
  dialog.show();
  dialog.activateWindow();
  struct Case {
    int from;
    int to;
  };
  for (const Case c : {Case{Page::kCalibrationIntervalId, Page::kApplyToAllId},
                       Case{Page::kBumpIntervalId, Page::kCalibrationIntervalId},
                       Case{Page::kNameIds[0], Page::kApplyToAllId}}) {
    QWidget* from = FindById(page, c.from);
    from->setFocus();
    QTest::keyClick(from, Qt::Key_Return);
    // Asks the dialog for its own focus child, which Qt keeps even when the window system has not
    // made the window active.
    EXPECT_EQ(dialog.focusWidget(), FindById(page, c.to)) << c.from;
    EXPECT_TRUE(dialog.isVisible());
  }
  QTest::keyClick(FindById(page, Page::kBumpIntervalId), Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  // Rejected is 0 as well, the same as the starting result, so it is the visibility check above
  // that tells an open dialog from a rejected one.
  EXPECT_EQ(dialog.result(), 0);
}

}  // namespace

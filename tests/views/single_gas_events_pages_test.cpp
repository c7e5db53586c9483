// The single-gas event pages: column widths as fractions of the list, rows of each page's
// record kinds, the unit change, the user cell through the host's user table, the user name,
// the context menu only with rows, the GX610 page's column order and highlight, the factory
// registration, and the export's dialog, messages and failures.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include <cstring>
#include <fstream>
#include <sstream>

#include "controls/list_ctrl.h"
#include "datalog/datalog_parser.h"
#include "datalog/record_builder.h"
#include "model/single_gas/single_gas.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_gx600_device_events.h"
#include "views/pages/dlg_gx610_device_alarms.h"
#include "views/pages/page_factory.h"

namespace {

// The peak goes in as ppb whatever unit a page shows: 52000 reads as 52.0 in ppm with one decimal
// and as 52000 in ppb with none. The user id defaults to 0 for the records that name no user.
std::vector<std::uint8_t> AlarmRecord(std::uint8_t kind, std::uint8_t code, EventTime start, int seconds,
                                      std::uint32_t peakPpb, std::uint64_t userId = 0) {
  return AlarmEvent(kind, code, start, seconds, peakPpb, userId);
}
// The tests pass kind 11 for a bump test and kind 8 for a calibration. The kind has to match the
// getter read after decoding, GetBumpRecord or GetCalibrationRecord.
std::vector<std::uint8_t> GasTestRecord(std::uint8_t kind, EventTime at, bool passed, std::uint32_t ppb) {
  return GasTestEvent(kind, at, passed, ppb);
}

// Answers ExistsById for one user and records what it was asked.
class OneUserTable final : public UserTable {
 public:
  // The vector belongs to the test and must outlive the table. The page gets its tables from the
  // host's factory, so what they were asked has to be kept outside them.
  explicit OneUserTable(std::vector<UserRecord>* asked) : asked_(asked) {}
  bool SelectOrderById(std::int16_t, const char*) override { return false; }
  // Follows the last lookup: 1 after a match, -1 before any lookup and after a miss.
  int GetCount() const override { return found_ ? 1 : -1; }
  void MoveFirst() override {}
  bool MoveNext() override { return false; }
  UserRecord ReadCurrent() const override {
    UserRecord row;
    // Copies the 11 characters of the name without a terminating null, so the null has to be in
    // the row already.
    if (found_) std::memcpy(row.userName.data(), "Night Shift", 11);
    return row;
  }
  // Records the whole key before comparing, so misses can be checked too. The result is kept in
  // found_, which GetCount and ReadCurrent answer from until the next lookup. Ids are compared as
  // text of ten digits, so user 42 matches as 0000000042.
  bool ExistsById(const UserRecord& record) override {
    asked_->push_back(record);
    found_ = std::string(record.userId.data()) == "0000000042";
    return found_;
  }

 private:
  std::vector<UserRecord>* asked_;
  bool found_ = false;
};

// One parser serves all the pages of a test. A test decodes a record and hands the parser's record
// to a page before it decodes the next one.
class EventPagesTest : public testing::Test {
 protected:
  EventPagesTest() {
    // The application object has to exist before a test body creates its first widget.
    TestApp();
    parser.SetGasLibrary(&tables.DefaultGasLibrary());
  }

  // Decodes a record as the hosts do: ppm with one decimal, gas 1.
  void Decode(const std::vector<std::uint8_t>& record) {
    // A failed ASSERT leaves this helper and not the calling test, which then goes on with
    // whatever the parser holds.
    ASSERT_EQ(parser.ParseRecord(record.data(), record.size(), 255), 0);
    parser.SetSensorFormat(2, 1, 1);
  }
  // Adds three rows: High for 120 s (0:02:00) without a user, Low for 210 s (0:03:30) by user 42,
  // and STEL for 25 hours by user 77. The last one shows that durations past a day stay in hours,
  // as 25:00:00.
  void AddAlarms(CDlgSingleGasEvents& page) {
    Decode(AlarmRecord(1, 0x71, {2025, 3, 5, 8, 15, 0}, 120, 52000));
    page.AddAlarmRow(parser.GetAlarmRecord(), true);
    Decode(AlarmRecord(9, 0x73, {2025, 3, 6, 10, 0, 5}, 210, 30500, 42));
    page.AddAlarmRow(parser.GetAlarmRecord(), true);
    Decode(AlarmRecord(10, 0x77, {2025, 3, 7, 0, 0, 0}, 25 * 3600, 99900, 77));
    page.AddAlarmRow(parser.GetAlarmRecord(), true);
  }
  // Makes the list's client area w pixels wide.
  static void SetListWidth(CDlgSingleGasEvents& page, int w) {
    // The page is first shown at its own minimum width, so that the list is laid out and the
    // difference between the list and its viewport can be measured.
    page.resize(page.minimumWidth(), 300);
    page.show();
    WaitForQueuedCalls();
    const int frame = page.List()->width() - page.List()->viewport()->width();
    // The minimum is dropped because the wanted width may lie below it, and resize would then stop
    // short. The frame is added since w counts the viewport alone; the assert at the end confirms
    // that the rest of the page takes no width.
    page.setMinimumWidth(0);
    page.resize(w + frame, 300);
    WaitForQueuedCalls();
    ASSERT_EQ(page.List()->viewport()->width(), w);
  }
  // Reads as many cells as the list has columns, so a comparison also fails on a missing or an
  // extra column.
  static std::vector<std::string> Row(const CListCtrl* list, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < list->GetColumnCount(); ++c) cells.push_back(list->GetItemText(row, c).toStdString());
    return cells;
  }
  static std::vector<std::string> Headings(const CListCtrl* list) {
    std::vector<std::string> headings;
    for (int c = 0; c < list->GetColumnCount(); ++c) headings.push_back(list->GetColumnHeading(c).toStdString());
    return headings;
  }
  static std::vector<int> Widths(const CListCtrl* list) {
    std::vector<int> widths;
    for (int c = 0; c < list->GetColumnCount(); ++c) widths.push_back(list->GetColumnWidth(c));
    return widths;
  }

  // Declared before the parser, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  DefaultDatalogTables tables;
  DatalogParser parser{tables};
};

TEST_F(EventPagesTest, ColumnsAreFractionsOfTheListWidth) {
  struct Case {
    int layout;
    bool gx610;
    std::vector<std::string> headings;
    std::vector<int> widths;
  };
  // The widths add up to more than the list. At 500 pixels layouts 0 and 1 come to 600 and layout
  // 3 comes to 550, so the last column runs past the right edge.
  const Case cases[] = {
      {0, false, {"NO.", "Type", "Reading", "Time", "Duration"}, {50, 100, 75, 100, 275}},
      {1, false, {"NO.", "Type", "Result", "Reading after Cal", "Time"}, {50, 100, 75, 100, 275}},
      {3, false, {"NO.", "User ID", "Type", "Reading", "Time", "Duration"}, {50, 75, 75, 75, 90, 185}},
      {0, true, {"NO.", "Type", "Reading", "Duration", "Time"}, {50, 100, 75, 100, 275}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    std::unique_ptr<CDlgSingleGasEvents> page;
    if (c.gx610) {
      page = std::make_unique<CDlgGX610DeviceAlarms>();
    } else {
      page = std::make_unique<CDlgGX600DeviceEvents>();
    }
    // The list gets its 500 pixels before the layout is chosen, so the expected widths are plain
    // shares: 10% is 50 and 15% is 75.
    SetListWidth(*page, 500);
    page->UpdateColumnWidths(c.layout);
    EXPECT_EQ(Headings(page->List()), c.headings);
    EXPECT_EQ(Widths(page->List()), c.widths);
    EXPECT_EQ(page->ColumnWidths(c.layout, 500), c.widths);
    // The columns follow the page when it is resized.
    page->resize(page->width() + 100, 300);
    // The list takes all of the 100 added pixels, from 500 to 600. The queued layout has to run
    // before the widths are read.
    WaitForQueuedCalls();
    EXPECT_EQ(Widths(page->List()), page->ColumnWidths(c.layout, 600));
  }
}

// A host sets the layout before the page is ever shown; the widths follow once it is laid out.
TEST_F(EventPagesTest, ColumnsSetBeforeTheFirstShowFollowTheList) {
  CDlgGX600DeviceEvents page;
  page.UpdateColumnWidths(3);
  page.resize(page.minimumSize());
  page.show();
  WaitForQueuedCalls();
  EXPECT_EQ(Widths(page.List()), page.ColumnWidths(3, page.List()->viewport()->width()));
  // Column 4 is Time, with 90 of every 500 pixels in layout 3. More than 100 pixels therefore
  // needs a list wider than about 555, which widths left over from before the layout would not
  // show.
  EXPECT_GT(page.List()->GetColumnWidth(4), 100);
}

TEST_F(EventPagesTest, RowsShowEachPagesRecordsAndTheUnitChangeKeepsThem) {
  CDlgGX600DeviceEvents alarms;
  alarms.UpdateColumnWidths(0);
  AddAlarms(alarms);
  const CListCtrl* list = alarms.List();
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"1", "High", "52.0 (ppm)", "03/05/2025 08:15:00", "0:02:00"}));
  EXPECT_EQ(Row(list, 2), (std::vector<std::string>{"3", "STEL", "99.9 (ppm)", "03/07/2025 00:00:00", "25:00:00"}));
  EXPECT_EQ(alarms.GetUnitId(), 2);

  // ppb with no decimals: same rows, same order, numbered from 1.
  alarms.LoadEvents(7, 0, 1);
  // The arguments are unit, decimals and gas. The page redraws the rows it was given earlier, with
  // no record added again: a peak of 30500 goes from 30.5 (ppm) to 30500 (ppb).
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"1", "High", "52000 (ppb)", "03/05/2025 08:15:00", "0:02:00"}));
  EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"2", "Low", "30500 (ppb)", "03/06/2025 10:00:05", "0:03:30"}));
  EXPECT_EQ(alarms.GetRowCount(), 3);
  EXPECT_EQ(alarms.GetUnitId(), 7);
  alarms.LoadEvents(2, 1, 1);
  EXPECT_EQ(Row(list, 0)[2], "52.0 (ppm)");

  CDlgGX600DeviceEvents bumpCal;
  bumpCal.UpdateColumnWidths(1);
  // Bump tests and calibrations share one list and one numbering; the Type column tells them
  // apart.
  Decode(GasTestRecord(11, {2025, 3, 5, 8, 0, 0}, true, 50000));
  bumpCal.AddBumpRow(parser.GetBumpRecord());
  Decode(GasTestRecord(8, {2025, 3, 6, 9, 0, 0}, true, 100000));
  bumpCal.AddCalibrationRow(parser.GetCalibrationRecord());
  EXPECT_EQ(Row(bumpCal.List(), 0),
            (std::vector<std::string>{"1", "Bump Test", "Passed", "50.0 (ppm)", "03/05/2025 08:00:00"}));
  EXPECT_EQ(Row(bumpCal.List(), 1),
            (std::vector<std::string>{"2", "Calibration", "Passed", "100.0 (ppm)", "03/06/2025 09:00:00"}));
  bumpCal.LoadEvents(7, 0, 1);  // layout 1: left alone
  EXPECT_EQ(Row(bumpCal.List(), 0)[3], "50.0 (ppm)");
  bumpCal.ClearEvents();
  EXPECT_EQ(bumpCal.List()->GetItemCount(), 0);
  EXPECT_EQ(bumpCal.GetRowCount(), 0);
  EXPECT_EQ(Headings(bumpCal.List()).size(), 5u);  // the columns stay

  CDlgGX610DeviceAlarms gx610;
  gx610.UpdateColumnWidths(0);
  AddAlarms(gx610);
  EXPECT_EQ(Row(gx610.List(), 0), (std::vector<std::string>{"1", "High", "52.0 (ppm)", "0:02:00", "03/05/2025 08:15:00"}));
  gx610.show();
  gx610.LoadEvents(7, 0, 1);
  // The unit change starts a highlight that ends by itself while events are processed, so the test
  // runs the event loop until it is off and then reads the new text.
  EXPECT_TRUE(gx610.IsFlashing());
  EXPECT_TRUE(ProcessEventsUntil([&] { return !gx610.IsFlashing(); }));
  EXPECT_EQ(Row(gx610.List(), 0)[2], "52000 (ppb)");
}

TEST_F(EventPagesTest, UserCellNamesTheUserFoundElseShowsTheId) {
  // Declared before the page, so that the host, the list of lookups and the product are destroyed
  // after the page that refers to them.
  RecordingViewHost host;
  std::vector<UserRecord> asked;
  SingleGas product;
  CDlgGX600DeviceEvents page;
  page.SetHost(&host);
  page.AttachProduct(&product);
  page.UpdateColumnWidths(3);
  AddAlarms(page);  // without a user table
  EXPECT_EQ(Row(page.List(), 0)[1], "");
  // Without a table the cell falls back to the id itself, padded with zeros to ten digits.
  EXPECT_EQ(Row(page.List(), 1)[1], "0000000042");
  page.ClearEvents();
  // Set only after the first round of rows, so the same records are shown once without and once
  // with a user table.
  host.userTables = [&] { return std::make_unique<OneUserTable>(&asked); };
  AddAlarms(page);
  EXPECT_EQ(Row(page.List(), 0)[1], "");  // kind 1 carries no user
  EXPECT_EQ(Row(page.List(), 1)[1], "Night Shift");
  EXPECT_EQ(Row(page.List(), 2)[1], "0000000077");
  // Two lookups for three rows: the record of kind 1 is not looked up, while 42 is found and 77 is
  // missed.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_STREQ(asked[0].userId.data(), "0000000042");
  EXPECT_STREQ(asked[0].instrumentSn.data(), product.GetProductSn());
  EXPECT_STREQ(asked[0].userName.data(), "");
  EXPECT_EQ(asked[0].productModel, 1);
  EXPECT_EQ(asked[0].deviceKind, 1);
  EXPECT_EQ(Row(page.List(), 1), (std::vector<std::string>{"2", "Night Shift", "Low", "30.5 (ppm)",
                                                           "03/06/2025 10:00:05", "0:03:30"}));

  page.SetUserName("ABCDEFGHIJKLMNOPQRST");
  // Of the 20 letters the first 15 are kept.
  EXPECT_EQ(page.GetUserName(), "ABCDEFGHIJKLMNO");
  page.SetUserName("Shift A");
  EXPECT_EQ(page.GetUserName(), "Shift A");
}

TEST_F(EventPagesTest, ContextMenuOnlyWithRowsAndTheExportsMessages) {
  TempDir dir;
  RecordingViewHost host;
  SingleGas product;  // no event records: the alarm export writes an empty file
  CDlgGX600DeviceEvents page;
  page.SetHost(&host);
  page.AttachProduct(&product);
  page.UpdateColumnWidths(0);
  page.resize(900, 260);
  page.show();
  WaitForQueuedCalls();
  // Sent straight to the viewport, because an empty list has no cell to right-click.
  QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(30, 30), page.List()->viewport()->mapToGlobal(QPoint(30, 30)));
  QApplication::sendEvent(page.List()->viewport(), &none);
  WaitForQueuedCalls();
  EXPECT_EQ(OpenMenu(), nullptr);

  AddAlarms(page);
  const std::filesystem::path file = dir.path() / "alarms.csv";
  // The answers are queued before the menu command runs, since the export asks for the file and
  // shows its message inside that command.
  host.prompt.ExpectSaveFile(QString::fromStdString(file.string()))
      .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Datalog exported successfully."));
  RightClickCell(page.List(), 1, 1);
  ASSERT_TRUE(TriggerMenuCommand(CDlgSingleGasEvents::kExportCommand));
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_TRUE(std::filesystem::exists(file));
  // The page shows three rows, yet the file is empty: the export takes its records from the
  // product and not from the list.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir.path());

  // Cancelled: nothing written, nothing shown.
  host.prompt.ExpectSaveFile(QString());
  page.OnExportEventLog();
  EXPECT_TRUE(host.prompt.Done());

  // A target that cannot be written: 189 with the path, the old file kept, the folder unchanged.
  { std::ofstream(file, std::ios::binary) << "old"; }
  // The folder "gone" is not created, so opening the file fails on its path.
  const QString missing = QString::fromStdString((dir.path() / "gone" / "x.csv").string());
  host.prompt.ExpectSaveFile(missing).ExpectMessage(
      Prompt::Answer::kOk, QStringLiteral("Failed to open file '") + missing + QStringLiteral("'"));
  page.OnExportEventLog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kError);
  // The folder is remembered from the successful export, so a failed one must not replace it with
  // "gone".
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir.path());
  std::ifstream in(file, std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "old");
}

TEST_F(EventPagesTest, FactoryMakesTheRealPagesAndEachLayoutRenders) {
  QWidget host;
  SingleGasEventsPage* gx600 = CreateGX600EventsPage(&host);
  SingleGasEventsPage* gx610 = CreateGX610AlarmsPage(&host);
  ASSERT_NE(dynamic_cast<CDlgGX600DeviceEvents*>(gx600), nullptr);
  ASSERT_NE(dynamic_cast<CDlgGX610DeviceAlarms*>(gx610), nullptr);
  EXPECT_EQ(gx600->parent(), &host);
  struct Case {
    const char* name;
    bool gx610;
    int layout;
  };
  for (const Case& c : {Case{"gx600_alarm_layout0", false, 0}, Case{"gx600_alarm_layout3", false, 3},
                        Case{"gx600_bump_calibration", false, 1}, Case{"gx610_alarm", true, 0}}) {
    std::unique_ptr<CDlgSingleGasEvents> page;
    if (c.gx610) {
      page = std::make_unique<CDlgGX610DeviceAlarms>();
    } else {
      page = std::make_unique<CDlgGX600DeviceEvents>();
    }
    page->resize(page->minimumSize());
    page->show();
    WaitForQueuedCalls();
    // Set after the page is shown and laid out, so the columns are measured on the list's final
    // width.
    page->UpdateColumnWidths(c.layout);
    if (c.layout == 1) {
      Decode(GasTestRecord(11, {2025, 3, 5, 8, 0, 0}, true, 50000));
      page->AddBumpRow(parser.GetBumpRecord());
      // This calibration fails while the bump test above passes, so the rendered page holds both
      // results.
      Decode(GasTestRecord(8, {2025, 3, 6, 9, 0, 0}, false, 100000));
      page->AddCalibrationRow(parser.GetCalibrationRecord());
    } else {
      AddAlarms(*page);
    }
    page->RedrawList();
    RenderPage(page.get(), c.name);
  }
}

}  // namespace

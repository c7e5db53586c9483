// The datalog page: the session tree with its labels and filter settings, the record list of
// each instrument kind, the multi-gas grid with STEL and TWA (from the page or from the worker),
// which controls show for which source, the context menus, and how it looks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "controls/multi_line_header_grid_ctrl.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "model/pid/pid_gas.h"
#include "model/station/cal_station.h"
#include "platform/utf16_text.h"
#include "support/datalog_test_session.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/pages/page_factory.h"
#include "vornedlg/revolv_dlg.h"

namespace {

// 2024-03-31 00:30:00 UTC, half an hour before Berlin's clocks go from 02:00 to 03:00.
constexpr std::int64_t kBeforeDst = 1711845000;
// Sensor ids. A test gives the same id to a session's column list and to a sensor record, and the
// page finds unit and decimals through that match; a column whose id has no record shows an empty
// cell.
constexpr std::uint16_t kCo = 0x01;
constexpr std::uint16_t kH2s = 0x02;
constexpr std::uint16_t kO2 = 0x03;
constexpr std::uint16_t kLel = 0x19;
constexpr std::uint16_t kLel41 = 0x41;
constexpr std::uint16_t kPid = 0x06;

// Sets the count first, then writes each record through the pointer for its index. The pointer is
// not checked, so the list must be no longer than what the product can hold.
void SetSensors(MultiGas& gas, const std::vector<MultiGasSensorRecord>& sensors) {
  gas.SetSensorModuleCount(static_cast<std::uint16_t>(sensors.size()));
  for (std::size_t i = 0; i < sensors.size(); ++i) *gas.MutableSensorRecord(i) = sensors[i];
}

QStringList TreeLabels(const CDlgDeviceDatalog& page) {
  QStringList labels;
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) labels << page.Tree()->topLevelItem(i)->text(0);
  return labels;
}

// Reads the integer stored behind each item. It is the zero-based index into the product's session
// list, while the number in the label counts from one: item data 11 belongs to the label that
// starts with 12.
std::vector<int> TreeData(const CDlgDeviceDatalog& page) {
  std::vector<int> data;
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) {
    data.push_back(page.Tree()->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  }
  return data;
}

// Headers and cells are read from the model and not from the view, so these helpers also work on a
// page that was never shown.
QStringList Headers(const CDlgDeviceDatalog& page) {
  QStringList headers;
  for (int c = 0; c < page.ListModel()->columnCount(); ++c) {
    headers << page.ListModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  }
  return headers;
}

QStringList Row(const CDlgDeviceDatalog& page, int row) {
  QStringList cells;
  for (int c = 0; c < page.ListModel()->columnCount(); ++c) cells << page.ListModel()->CellText(row, c);
  return cells;
}

// Goes through the tree's own selection, so the page reacts as it does to a user's choice. Without
// a running worker the records are in place when this returns; with one, the session may still be
// pending.
void Select(CDlgDeviceDatalog& page, int item) { page.Tree()->setCurrentItem(page.Tree()->topLevelItem(item)); }

TEST(DatalogPage, IsThePageTheHostsGet) {
  // Qt needs its application object before the first widget is built, so each test here makes this
  // call first.
  TestApp();
  QWidget parent;
  DatalogPage* page = CreateDatalogPage(&parent);
  EXPECT_NE(dynamic_cast<CDlgDeviceDatalog*>(page), nullptr);
}

TEST(DatalogPage, TreeListsTheSessionsAsTheProductHoldsThem) {
  TestApp();
  // Labels show local time, so the zone is fixed; otherwise the expected texts would depend on the
  // machine that runs the test.
  ScopedZone berlin("Europe/Berlin");
  CDlgDeviceDatalog page;
  MultiGas gas;
  page.AttachRQ130(&gas);
  page.FillTreeFromProduct();
  EXPECT_EQ(page.Tree()->topLevelItemCount(), 0) << "no sessions";
  EXPECT_FALSE(FindById<QPushButton>(&page, CDlgDeviceDatalog::kSummaryId)->isEnabled());

  // Twelve sessions newest first, ten minutes apart, across the change to summer time; the
  // fourth has no rows.
  for (int k = 0; k < 12; ++k) {
    // Session k gets k + 1 rows of one reading each, so the row count in brackets also shows which
    // session a label came from. Session 3 gets none.
    std::vector<std::vector<std::uint32_t>> rows(static_cast<std::size_t>(k == 3 ? 0 : k + 1), {1000});
    // Start times fall as k rises. k = 0 adds 6600 s to 00:30 UTC, giving 02:20 UTC or 04:20
    // summer time; k = 8 lands exactly on 01:00 UTC, the moment of the change; k = 9 is ten
    // minutes earlier and still shows 01:50.
    gas.GetDatalogSessions().push_back(Session(kBeforeDst + 600 * (11 - k), 60, {kCo}, rows));
  }
  // The locale decides the order of the date parts: year first here, month first with en_US
  // further down.
  page.SetDateLocale("zh_CN.UTF-8");
  page.FillTreeFromProduct();
  const QStringList labels = TreeLabels(page);
  ASSERT_EQ(labels.size(), 12);
  EXPECT_EQ(labels[0], "1 2024/03/31 04:20:00 (1)");
  EXPECT_EQ(labels[2], "3 2024/03/31 04:00:00 (3)");
  // Two spaces stand before the bracket because the date between them is empty: with no rows there
  // is no first time to show.
  EXPECT_EQ(labels[3], "4  (0)") << "a session without rows keeps its number";
  EXPECT_EQ(labels[8], "9 2024/03/31 03:00:00 (9)") << "summer time";
  EXPECT_EQ(labels[9], "10 2024/03/31 01:50:00 (10)") << "winter time";
  EXPECT_EQ(labels[11], "12 2024/03/31 01:30:00 (12)");
  EXPECT_EQ(TreeData(page), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(FindById<QPushButton>(&page, CDlgDeviceDatalog::kSummaryId)->isEnabled());

  // The parse worker's one-by-one fill adds to what is there.
  page.ClearView();
  page.SetDateLocale("en_US.UTF-8");
  // The argument is a zero-based index. With twelve sessions 11 is the last valid one and gets the
  // label number 12, while 12 must leave the tree as it is.
  page.FillTreeFiltered(11);
  page.FillTreeFiltered(12);  // beyond the list: nothing
  EXPECT_EQ(TreeLabels(page), QStringList{"12 03/31/2024 01:30:00 (12)"});
}

TEST(DatalogPage, FilterSettingsPickTheirRows) {
  TestApp();
  // Each case gives the stored texts, the combo rows and values expected from them, and the texts
  // the store must hold afterwards. A combo row is a position and not a number of days: row 6 is 7
  // days, row 7 is 10 and row 14 is 1000.
  const struct {
    const char* days;
    int daysRow;
    int lastDays;
    const char* filter;
    int filterRow;
    int filterId;
    const char* daysAfter;
    const char* filterAfter;
  } cases[] = {
      {"7", 6, 7, "3", 3, 3, "7", "3"},
      {"8", -1, 0, "9", -1, 9, "8", "9"},     // not in the tables: no row, the id as given
      {"1000", 14, 1000, "0", 0, 0, "1000", "0"},
      {"", 0, 0, "", 0, 0, "All", "0"},      // unreadable: the first rows, written back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    // Stored before the page exists, so the case holds whether the settings are read on
    // construction, on attach or on fill.
    GetSettingsStore().SetLogDays(c.days);
    GetSettingsStore().SetLogFilter(c.filter);
    CDlgDeviceDatalog page;
    MultiGas gas;
    page.AttachGX900(&gas);
    page.FillTreeFromProduct();
    EXPECT_EQ(FindById<QComboBox>(&page, CDlgDeviceDatalog::kLastDaysId)->currentIndex(), c.daysRow);
    // 0 stands for no limit in days. It comes from the row "All" and also from a number the table
    // lacks, such as 8, which leaves the combo at -1 and the stored text untouched.
    EXPECT_EQ(page.GetLastDays(), c.lastDays);
    EXPECT_EQ(FindById<QComboBox>(&page, CDlgDeviceDatalog::kFilterId)->currentIndex(), c.filterRow);
    EXPECT_EQ(page.GetFilterId(), c.filterId);
    std::string text;
    GetSettingsStore().GetLogDays(text);
    EXPECT_EQ(text, c.daysAfter);
    GetSettingsStore().GetLogFilter(text);
    EXPECT_EQ(text, c.filterAfter);
  }
  // Choosing a row stores its text or id.
  CDlgDeviceDatalog page;
  auto* days = FindById<QComboBox>(&page, CDlgDeviceDatalog::kLastDaysId);
  days->setCurrentIndex(7);
  // setCurrentIndex does not send activated, which Qt keeps for a user's choice. The test
  // therefore sends it by hand, after the row is set, so that a handler reading either the combo
  // or the argument finds the same row.
  emit days->activated(7);
  auto* filter = FindById<QComboBox>(&page, CDlgDeviceDatalog::kFilterId);
  filter->setCurrentIndex(4);
  emit filter->activated(4);
  std::string text;
  GetSettingsStore().GetLogDays(text);
  EXPECT_EQ(text, "10");
  GetSettingsStore().GetLogFilter(text);
  EXPECT_EQ(text, "4");
  EXPECT_EQ(days->count(), 15);
  EXPECT_EQ(filter->itemText(3), "Passed Bumps");
}

TEST(DatalogPage, RecordListOfEachInstrumentKind) {
  TestApp();
  ScopedZone utc("UTC");
  const std::int64_t t0 = 1709604000;  // 2024-03-05 02:00:00 UTC

  {
    SCOPED_TRACE("formaldehyde: raw counts as integers");
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    HchoGas gas;
    // 4294967295 is the largest 32-bit value. It would appear as -1 if the count passed through a
    // signed integer on its way to the cell. The second row's time is the start plus one interval
    // of 30 s.
    gas.GetDatalogSessions().push_back(Session(t0, 30, {0x2B}, {{123}, {4294967295u}}));
    page.AttachGX670(&gas);
    page.FillTreeFromProduct();
    Select(page, 0);
    EXPECT_EQ(Headers(page), (QStringList{"Start Time", "Raw count"}));
    EXPECT_EQ(Row(page, 0), (QStringList{"03/05/2024 02:00:00", "123"}));
    EXPECT_EQ(Row(page, 1), (QStringList{"03/05/2024 02:00:30", "4294967295"}));
    EXPECT_EQ(page.GetListColumnCount(), 2);
  }
  {
    SCOPED_TRACE("photo-ionisation with a wireless module: user and site on every row");
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    PidGas gas;
    gas.SetCurrentUserSupported(true);
    // Eleven characters go in and the row below shows the first eight.
    gas.SetUserNameText("WORKER01XYZ");
    gas.SetSiteIdText("SITE-7");
    gas.SetMeasurementUnit(2);
    CustomGasRecord custom{};
    custom.gasId = 3;
    Utf8ToUtf16Field("Solvent A", custom.name, GasRecord::kTextLength);
    gas.SetCustomGasCount(1);
    gas.SetCustomGas(0, custom);
    // The id equals custom.gasId above, which is how the column header comes to carry the custom
    // gas's name. Unit 2 supplies the "ppm" in its brackets.
    gas.SetMeasurementGas(3);
    gas.GetDatalogSessions().push_back(Session(t0, 60, {kPid}, {{1500}, {3000}}));
    page.AttachGX680(&gas);
    page.FillTreeFromProduct();
    Select(page, 0);
    EXPECT_EQ(Headers(page), (QStringList{"Start Time", "User ID", "Site ID", "Solvent A(ppm)"}));
    // Readings are stored in thousandths, so the second row's 3000 is shown as 3.
    EXPECT_EQ(Row(page, 1), (QStringList{"03/05/2024 02:01:00", "WORKER01", "SITE-7", "3"}));
  }
  {
    SCOPED_TRACE("first row of kind 2: counts");
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    MultiGas gas;
    SetSensors(gas, {Sensor(kCo, 2, 1), Sensor(kO2, 3, 1)});
    // The last argument is the kind of the rows. Kind 2 shows the stored numbers unscaled and puts
    // CTS in the headers, although both sensors have a unit and one decimal: 1234 stays 1234 and
    // does not become 1.2.
    gas.GetDatalogSessions().push_back(Session(t0, 60, {kCo, kO2}, {{1234, 209000000}}, 2));
    page.AttachRQ130(&gas);
    page.FillTreeFromProduct();
    Select(page, 0);
    EXPECT_EQ(Headers(page), (QStringList{"Start Time", "CO(CTS)", "O2(CTS)"}));
    EXPECT_EQ(Row(page, 0), (QStringList{"03/05/2024 02:00:00", "1234", "209000000"}));
  }
  // The high alarm picks the unit of this sensor's column. 7500000 is 15 % of the 50000000 range
  // and still selects %LEL; one less selects ppm. The same reading of 10000000 is then either
  // 20.0, its share of the range in per cent, or 10000.0, its value in thousandths of a ppm.
  const struct {
    const char* name;
    std::int32_t highAlarm;
    const char* header;
    const char* value;
  } lel41[] = {
      {"high alarm 15 %LEL", 7500000, "%LEL", "20.0"},
      {"high alarm below", 7499999, "ppm", "10000.0"},
  };
  for (const auto& c : lel41) {
    SCOPED_TRACE(c.name);
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    MultiGas gas;
    MultiGasSensorRecord lel = Sensor(kLel41, 4, 1);
    lel.range = 50000000;
    lel.highAlarm = c.highAlarm;
    // 0xFFFF decimals empty the cell and leave the header alone, so the column keeps its place and
    // its unit.
    SetSensors(gas, {lel, Sensor(kH2s, 2, 0xFFFF)});
    gas.GetDatalogSessions().push_back(Session(t0, 60, {kLel41, kH2s}, {{10000000, 5000}}));
    page.AttachRQ130(&gas);
    page.FillTreeFromProduct();
    Select(page, 0);
    const QStringList headers = Headers(page);
    ASSERT_EQ(headers.size(), 3);
    // Checks the unit at the end of the header and leaves the gas name open.
    EXPECT_TRUE(headers[1].endsWith(QStringLiteral("(%1)").arg(c.header))) << headers[1].toStdString();
    EXPECT_EQ(headers[2], "H2S(ppm)");
    EXPECT_EQ(Row(page, 0), (QStringList{"03/05/2024 02:00:00", c.value, ""})) << "decimals 0xFFFF: empty";
  }
  {
    SCOPED_TRACE("diffusion multi-gas, a sensor without a record, a new download");
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    MulDiffuGas gas;
    // No sensor records are set on this product. The column still exists, but its cell has to stay
    // empty.
    gas.GetDatalogSessions().push_back(Session(t0, 60, {kCo}, {{1000}}));
    page.AttachGX920(&gas);
    page.FillTreeFromProduct();
    Select(page, 0);
    EXPECT_EQ(Row(page, 0), (QStringList{"03/05/2024 02:00:00", ""}));
    // The list is the page's own copy: the product's list may go.
    gas.GetDatalogSessions().clear();
    EXPECT_EQ(page.ListModel()->rowCount(), 1);
    // Item 0 is still the current item. Clearing the selection first makes choosing it again a
    // real change, so the page looks the session up once more.
    page.Tree()->clearSelection();
    Select(page, 0);  // an index the new list no longer has
    EXPECT_EQ(page.ListModel()->rowCount(), 0);
  }
}

// Computes the same sessions twice, once with the worker and once through the page, and compares
// row by row. The page's way must give identical figures, because a user sees either one depending
// on whether the worker runs.
TEST(DatalogPage, PageStelAndTwaEqualTheWorkers) {
  TestApp();
  ScopedZone utc("UTC");
  const std::int64_t t0 = 1709604000;
  // The selected session (index 0) starts 300 s after the earlier one of the same day ends.
  std::vector<DatalogSessionGroup> sessions;
  std::vector<std::vector<std::uint32_t>> newer;
  // The CO reading of row 0 is 0, so whatever STEL that row shows comes entirely from the earlier
  // session.
  for (int r = 0; r < 40; ++r) newer.push_back({static_cast<std::uint32_t>(1000 * (r % 7)), 209000000, 2500000, 300});
  std::vector<std::vector<std::uint32_t>> older(20, {50000, 209000000, 0, 900});
  sessions.push_back(Session(t0, 60, {kCo, kO2, kLel, kH2s}, newer));
  // Twenty rows span 19 intervals, 1140 s, so with the 300 s gap this session starts 1440 s before
  // the newer one. That is 01:36 on the same UTC day, which lets its rows count towards the newer
  // session's figures.
  sessions.push_back(Session(t0 - 300 - 60 * 19, 60, {kCo, kO2, kLel, kH2s}, older));
  sessions.push_back(Session(t0 - 86400, 60, {kCo}, {{90000}}));  // the day before: not used

  // The worker gets its own copy. The original list stays without exposure figures, so the page
  // below cannot simply show what the worker has already written.
  std::vector<DatalogSessionGroup> byWorker = sessions;
  {
    // The inner scope destroys the worker before its results are read, while byWorker outlives it.
    StelTwaWorker worker;
    worker.Start(byWorker);
    // A wait answers kComputing at once while the worker is inside that very session.
    ASSERT_TRUE(ProcessEventsUntil([&] { return worker.WaitSessionComputed(0) == StelTwaWorker::kComputed; }));
  }
  CDlgDeviceDatalog page;
  MultiGas gas;
  SetSensors(gas, {Sensor(kCo, 2, 0), Sensor(kO2, 3, 1), Sensor(kLel, 4, 0), Sensor(kH2s, 2, 1)});
  gas.GetDatalogSessions() = sessions;
  page.AttachGX900(&gas);
  // No worker has been started on this product, so selecting the session makes the page compute
  // the figures itself, within the call.
  page.FillTreeFromProduct();
  Select(page, 0);
  ASSERT_NE(page.RecordGrid(), nullptr);
  // The page is never shown here, so isVisible would be false in any case. isVisibleTo tells
  // whether the list would appear if the page were shown.
  EXPECT_FALSE(page.List()->isVisibleTo(&page));
  // The page writes its figures into the product's own session, which is why they can be read back
  // here.
  const DatalogSampleColumns& mine = gas.GetDatalogSessions()[0].samples;
  ASSERT_TRUE(mine.HasExposure());
  for (std::size_t k = 0; k < mine.Size(); ++k) {
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(mine.Stel(k, c), byWorker[0].samples.Stel(k, c)) << k << "/" << c;
      EXPECT_EQ(mine.Twa(k, c), byWorker[0].samples.Twa(k, c)) << k << "/" << c;
    }
    EXPECT_EQ(mine.Stel(k, 1) + mine.Twa(k, 1) + mine.Stel(k, 2) + mine.Twa(k, 2), 0u) << "O2 and LEL";
  }
  // The earlier session's 50 ppm count in the first row's STEL: ten of its rows (600 s) lie
  // within the 900 s before it.
  EXPECT_EQ(mine.Stel(0, 0), (50000u * 60 * 10) / 900);
  EXPECT_EQ(page.RecordGrid()->Model().rowCount(), 40);
}

// A slow worker: the page waits without blocking and shows only the session last selected.
TEST(DatalogPage, PendingSessionLetsTheEventLoopRun) {
  TestApp();
  ScopedZone utc("UTC");
  MultiGas gas;
  SetSensors(gas, {Sensor(kCo, 2, 0)});
  for (int i = 0; i < 4; ++i) {
    gas.GetDatalogSessions().push_back(Session(1709604000 - 86400 * i, 60, {kCo}, {{1000}, {2000}, {3000}}));
  }
  // A fourth row, one interval after the third at 120 s. The different row count is what tells
  // session 2 from session 1 in the last check.
  gas.GetDatalogSessions()[2].samples.Append(1709604000 - 86400 * 2 + 180, 0, std::vector<std::uint32_t>{4000});
  CDlgDeviceDatalog page;
  page.resize(800, 400);
  page.show();
  page.AttachGX900(&gas);
  page.FillTreeFromProduct();
  gas.Lock();  // holds the worker inside its first session
  gas.StartStelTwaThread();
  // Waits until the worker has entered session 0 and stands at the lock. From then on session 1
  // cannot be finished before Unlock, so the next selection is sure to find it pending.
  ProcessEventsUntil([&] { return gas.GetStelTwaWorker().GetComputingSession() == 0; });
  // This thread holds the lock and releases it further down. A selection that blocked until the
  // worker was done would therefore never return.
  Select(page, 1);
  EXPECT_EQ(page.GetPendingSession(), 1);
  EXPECT_TRUE(page.BusyWindow()->isVisible());
  bool ranMeanwhile = false;
  // A zero timer fires only when the event loop turns, so the flag shows that events are still
  // handled while the page waits.
  QTimer::singleShot(0, [&] { ranMeanwhile = true; });
  WaitForQueuedCalls();
  EXPECT_TRUE(ranMeanwhile);
  // The newer choice replaces the pending session. A result for session 1 that arrives later must
  // not be shown.
  Select(page, 2);
  EXPECT_EQ(page.GetPendingSession(), 2);
  gas.Unlock();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.GetPendingSession() < 0; }));
  // Lets calls still queued for the page run first, so a late result for session 1 would show up
  // in the checks below.
  WaitForQueuedCalls();
  EXPECT_FALSE(page.BusyWindow()->isVisible());
  ASSERT_NE(page.RecordGrid(), nullptr);
  EXPECT_EQ(page.RecordGrid()->Model().rowCount(), 4) << "session 2's four rows, not session 1's three";
  gas.Cleanup();
}

TEST(DatalogPage, ControlsShownPerSource) {
  TestApp();
  CDlgDeviceDatalog page;
  page.resize(800, 400);
  page.show();
  // The controls that come and go together. The export button is kept apart because the station
  // and the drive show this row without it.
  const int row[] = {CDlgDeviceDatalog::kLastLabelId, CDlgDeviceDatalog::kLastDaysId,
                     CDlgDeviceDatalog::kDaysLabelId, CDlgDeviceDatalog::kFilterLabelId,
                     CDlgDeviceDatalog::kFilterId,    CDlgDeviceDatalog::kSummaryId,
                     CDlgDeviceDatalog::kCertificateId};
  // isVisible is true only if the parents are visible too, hence the show() above.
  const auto visible = [&](int id) { return FindById<QWidget>(&page, id)->isVisible(); };
  const auto anyRowVisible = [&] {
    bool any = visible(CDlgDeviceDatalog::kExportId);
    for (const int id : row) any = any || visible(id);
    return any;
  };
  EXPECT_FALSE(anyRowVisible()) << "nothing attached";
  PidGas pid;
  page.AttachGX680(&pid);
  EXPECT_FALSE(anyRowVisible());
  EXPECT_TRUE(page.Tree()->isVisible());
  EXPECT_TRUE(page.List()->isVisible());
  EXPECT_FALSE(page.TextPane()->isVisible());

  CalStation station;
  station.SetInstrumentId(0x00030003);  // family 16: its log files are not exported
  page.AttachGX800(&station);
  for (const int id : row) EXPECT_TRUE(visible(id)) << id;
  EXPECT_FALSE(visible(CDlgDeviceDatalog::kExportId));
  EXPECT_FALSE(page.List()->isVisible());
  EXPECT_TRUE(page.TextPane()->isVisible());

  // A log drive as the source shows the same row as the station. The certificate button is there
  // but disabled until an item is selected.
  page.SetDriveLetter('E');
  for (const int id : row) EXPECT_TRUE(visible(id)) << id;
  EXPECT_FALSE(visible(CDlgDeviceDatalog::kExportId));
  EXPECT_TRUE(FindById<QComboBox>(&page, CDlgDeviceDatalog::kLastDaysId)->isEnabled());
  EXPECT_FALSE(FindById<QPushButton>(&page, CDlgDeviceDatalog::kCertificateId)->isEnabled()) << "nothing selected";

  page.ResetProducts();
  EXPECT_FALSE(anyRowVisible());
}

// Moving between hosts does not move the controls: the layout places them, not the attaches.
TEST(DatalogPage, RepeatedAttachesKeepTheGeometry) {
  TestApp();
  CDlgDeviceDatalog page;
  page.resize(800, 400);
  page.show();
  PidGas pid;
  page.AttachGX680(&pid);
  // Layout changes are carried out by posted events. The positions are final only after these have
  // run, so both measurements wait for them.
  WaitForQueuedCalls();
  const QRect tree = page.Tree()->geometry();
  const QRect list = page.List()->geometry();
  page.AttachGX680(&pid);
  WaitForQueuedCalls();
  EXPECT_EQ(page.Tree()->geometry(), tree);
  EXPECT_EQ(page.List()->geometry(), list);
  EXPECT_LT(tree.top(), 20) << "the hidden filter row leaves its height to the tree";
}

// Lists the commands of the open context menu, with " off" after a disabled one, and closes it
// again so that the next request starts clean. It relies on the page opening its menu without
// blocking: the emit before it must return with the menu still open. No menu gives an empty list.
QStringList MenuCommands() {
  QMenu* menu = OpenMenu();
  QStringList ids;
  if (menu == nullptr) return ids;
  for (QAction* action : menu->actions()) ids << action->objectName() + (action->isEnabled() ? "" : " off");
  menu->close();
  WaitForQueuedCalls();
  return ids;
}

TEST(DatalogPage, MenuEntriesPerPath) {
  TestApp();
  ScopedZone utc("UTC");
  CDlgDeviceDatalog page;
  page.resize(800, 400);
  page.show();
  MultiGas gas;
  SetSensors(gas, {Sensor(kCo, 2, 0)});
  gas.GetDatalogSessions().push_back(Session(1709604000, 60, {kCo}, {{1000}, {2000}}));
  gas.GetDatalogSessions().push_back(Session(1709604000 - 86400, 60, {kCo}, {{1000}}));

  page.AttachRQ130(&gas);
  page.FillTreeFromProduct();
  emit page.List()->customContextMenuRequested({5, 5});
  EXPECT_EQ(MenuCommands(), QStringList{}) << "no session selected";
  Select(page, 0);
  emit page.List()->customContextMenuRequested({5, 5});
  // 32774 needs a selected item and 32775 does not, as the station part below shows. 32776, the
  // certificate, appears only there.
  EXPECT_EQ(MenuCommands(), (QStringList{"32774", "32775"})) << "instrument: no certificate";

  // The same product through the other attach: the records now sit in the grid, and its own signal
  // opens the menu. 32775 is listed but disabled until the STEL and TWA of every session are
  // ready.
  page.AttachGX900(&gas);
  page.FillTreeFromProduct();
  Select(page, 0);
  ASSERT_NE(page.RecordGrid(), nullptr);
  emit page.RecordGrid()->RightClicked(5, 5);
  EXPECT_EQ(MenuCommands(), (QStringList{"32774", "32775 off"})) << "the worker has not computed every session";
  gas.StartStelTwaThread();
  ASSERT_TRUE(ProcessEventsUntil([&] { return gas.AllSessionsComputed(); }));
  emit page.RecordGrid()->RightClicked(5, 5);
  EXPECT_EQ(MenuCommands(), (QStringList{"32774", "32775"}));

  // A station lists its own records: the multi-gas sessions go with their product.
  GetSettingsStore().SetLogDays("All");
  GetSettingsStore().SetLogFilter("0");
  CalStation station;
  station.SetInstrumentId(0x00040F01);
  station.StationLogRecords() = {{"STN_BUMP_20240305_080910", "Bump result:Pass\r\n"},
                                 {"STN_BUMP_20240304_080910", "Bump result:Pass\r\n"}};
  page.AttachGX800(&station);
  // Attaching alone empties the tree; the station's records appear only with the fill that
  // follows.
  EXPECT_EQ(page.Tree()->topLevelItemCount(), 0);
  page.FillTreeFromStation();
  ASSERT_EQ(page.Tree()->topLevelItemCount(), 2);
  emit page.TextPane()->customContextMenuRequested({5, 5});
  EXPECT_EQ(MenuCommands(), QStringList{}) << "reports not ready";
  page.SetReportsReady(true);
  page.Tree()->clearSelection();
  emit page.TextPane()->customContextMenuRequested({5, 5});
  EXPECT_EQ(MenuCommands(), QStringList{"32775"}) << "no item selected";
  Select(page, 1);
  emit page.TextPane()->customContextMenuRequested({5, 5});
  EXPECT_EQ(MenuCommands(), (QStringList{"32774", "32775", "32776"}));
  gas.Cleanup();
}

// Has no expectations: it builds typical pages and hands them to RenderPage under a name, so their
// looks are judged from the pictures.
TEST(DatalogPage, LooksRight) {
  TestApp();
  ScopedZone utc("UTC");
  const std::int64_t t0 = 1709604000;
  {
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    HchoGas gas;
    for (int k = 0; k < 3; ++k) {
      std::vector<std::vector<std::uint32_t>> rows;
      // Values rise by 7 from 100 to 373, so rows in the wrong order would be easy to spot.
      for (int r = 0; r < 40; ++r) rows.push_back({static_cast<std::uint32_t>(100 + 7 * r)});
      gas.GetDatalogSessions().push_back(Session(t0 - 3600 * k, 30, {0x2B}, rows));
    }
    page.AttachGX670(&gas);
    page.FillTreeFromProduct();
    RenderPage(&page, "datalog_page_formaldehyde");
    Select(page, 0);
    RenderPage(&page, "datalog_page_formaldehyde");
  }
  {
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    PidGas gas;
    gas.SetCurrentUserSupported(true);
    gas.SetUserNameText("WORKER01");
    gas.SetSiteIdText("NORTH-GATE");
    gas.SetMeasurementUnit(2);
    gas.SetMeasurementGas(2);
    gas.GetDatalogSessions().push_back(Session(t0, 60, {kPid}, std::vector<std::vector<std::uint32_t>>(30, {12500})));
    page.AttachGX680(&gas);
    page.FillTreeFromProduct();
    page.show();
    Select(page, 0);
    RenderPage(&page, "datalog_page_pid_wireless");
  }
  {
    CDlgDeviceDatalog page;
    page.SetDateLocale("en_US.UTF-8");
    MultiGas gas;
    SetSensors(gas, {Sensor(kCo, 2, 0), Sensor(kH2s, 2, 1), Sensor(kO2, 3, 1), Sensor(kLel, 4, 0)});
    for (int k = 0; k < 5; ++k) {
      std::vector<std::vector<std::uint32_t>> rows;
      for (int r = 0; r < 60; ++r) {
        rows.push_back({static_cast<std::uint32_t>(1000 * (r % 9)), 1500, 209000000, 2500000});
      }
      // Sessions start 7200 s apart and last 3540 s, so they do not overlap. The first two fall on
      // the same UTC day, 02:00 and 00:00, and the other three on the day before.
      gas.GetDatalogSessions().push_back(Session(t0 - 7200 * k, 60, {kCo, kH2s, kO2, kLel}, rows));
    }
    page.AttachGX900(&gas);
    page.FillTreeFromProduct();
    page.show();
    Select(page, 0);
    RenderPage(&page, "datalog_page_multi_gas");
  }
}

}  // namespace

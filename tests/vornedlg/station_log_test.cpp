// Download Log and Clear Log of a station through the main window, with a fake station log
// behind the model seam: the test records are decoded into the station's entries (a damaged
// one is skipped), a failed read ends the operation as failed, the family-7 station lists the
// report files of a folder the user chooses, and every path ends exactly once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <condition_variable>
#include <mutex>

#include "../model/log_lines.h"
#include "datalog/datalog_text_record.h"
#include "fake_model_operations.h"
#include "support/fake_prompt.h"
#include "model/station/cal_station.h"
#include "protocol/crc.h"
#include "support/widget_test_app.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "support/test_device_view.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/item_data.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/station_log_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A station test record: kind 253, CRC-8 of the text, the text (200 characters at least).
Bytes TextRecord(const std::string& header, bool damaged = false) {
  // The text is padded with x to 220 characters, which meets the minimum length. With the kind
  // byte and the checksum the record is 222 bytes long. The header is what stands before the first
  // line break.
  std::string text = header + "\r\n--";
  text.resize(220, 'x');
  Bytes record = {253, Crc8(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint16_t>(text.size()))};
  // Flipping all eight bits guarantees a checksum that differs from the right one, while the text
  // stays intact.
  if (damaged) record[1] ^= 0xFF;
  record.insert(record.end(), text.begin(), text.end());
  return record;
}

// The read methods run on a worker thread while the test keeps the event loop going. The mutex
// guards just the entered and released flags. The other fields are set before the download starts
// and read after the workers have ended, and a new test should keep to that.
class FakeStationLog : public StationLogDevice {
 public:
  int ModelFamily() const override { return family; }
  void PrepareLogReader() override { calls.emplace_back("prepare"); }
  // This is the read path for a station that holds log files. As in a real transfer, a stop
  // request is noticed after the page in flight has ended, not during it.
  bool ReadLogFileNames(const StopCheck& stopAsked) override {
    calls.emplace_back("names");
    if (holdFirstRecord) {
      HoldUntilReleased();
      if (stopAsked()) return false;
    }
    return readOk;
  }
  bool ReadDatalog(const Progress& progress, const StopCheck& stopAsked) override {
    calls.emplace_back("datalog");
    const auto total = static_cast<std::uint32_t>(records.size());
    progress(total, 0);
    // When held, the read counts as one record done, and TestRecord gives out nothing beyond that.
    // A stopped download can therefore deliver exactly the first record.
    readCount = holdFirstRecord ? 1 : total;
    if (holdFirstRecord) {
      HoldUntilReleased();
      progress(total, 1);
      // The stop is polled after the progress report for record 1, so that record is already
      // counted when the read ends as stopped.
      if (stopAsked()) return false;
    }
    progress(total, total);
    return readOk;
  }
  // A record or name page whose reading cannot be cut short: it ends when the test lets it.
  void HoldUntilReleased() {
    std::unique_lock lock(mutex);
    // The flag is set under the lock before the wait, so a test that sees it knows the worker has
    // reached the hold. The wait checks its predicate first, so a Release that came earlier is not
    // lost.
    entered = true;
    held.wait(lock, [this] { return released; });
  }
  // The released flag is never set back, so one object can hold a worker just once. A test that
  // needs several holds has to make a new object for each.
  void Release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    held.notify_all();
  }
  bool Entered() {
    std::lock_guard lock(mutex);
    return entered;
  }
  std::uint32_t GetLogRecordCount() const override { return static_cast<std::uint32_t>(records.size()); }
  std::span<const std::uint8_t> TestRecord(std::uint32_t index) const override {
    // Records past readCount look like empty ones to the caller. GetLogRecordCount still reports
    // the full number, which is how a status such as 1/4 comes about.
    if (index >= readCount) return {};
    return records.at(index);
  }
  std::vector<DatalogTextLine>& StationLogRecords() override { return entries; }
  void SetLogDownloaded(bool value) override { downloaded = value; }

  int family = 5;
  bool readOk = true;
  bool holdFirstRecord = false;
  std::uint32_t readCount = 0;
  std::mutex mutex;
  std::condition_variable held;
  bool entered = false;
  bool released = false;
  bool downloaded = false;
  std::vector<Bytes> records;
  std::vector<DatalogTextLine> entries;
  std::vector<std::string> calls;
};

// Apart from the station log, each request is answered with null or a failure, so a test that
// strays into a detector download, a clear or a power off gets nothing to work with.
class FakeProvider : public DatalogDeviceProvider {
 public:
  std::shared_ptr<DatalogDownloadDevice> DownloadDevice(const SelectedDevice&) override { return nullptr; }
  std::unique_ptr<DatalogClearDevice> ClearDevice(const SelectedDevice&) override { return nullptr; }
  std::shared_ptr<StationLogDevice> StationLog(const SelectedDevice&) override { return station; }
  PowerOffResult PowerOff(const SelectedDevice&) override { return PowerOffResult::kFailed; }
  // The test can swap this pointer between rounds, and the next request then gets the new object.
  std::shared_ptr<FakeStationLog> station = std::make_shared<FakeStationLog>();
};

// Each port and ordinal leads to the same product, so the link written into the tree item does not
// matter. The product's address also serves as the key for its serial number.
class OneStationDirectory : public DeviceDirectory {
 public:
  Product* FindProductByPort(std::uint32_t) override { return &product; }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t ordinal) override {
    return {&product, static_cast<std::uint16_t>(ordinal)};
  }
  bool IsInfoRead(const Product&) override { return true; }
  int ModelSubType(const Product&) override { return 0; }
  std::uint32_t InstrumentId(const Product&) override { return 0; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}
  Product product;
};

class StationLogTest : public testing::Test {
 protected:
  StationLogTest() {
    // Qt needs its application object before the first widget is made.
    TestApp();
    // The counter is shared by the whole process, so a value left by an earlier test would make
    // the new window look busy.
    BusyCounter() = 0;
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceDirectory(&directory);
    window->SetDatalogDeviceProvider(&provider);
    models.serials[&directory.product] = "SN-0001";
    window->SetModelOperations(&models);
  }
  // The window was given the addresses of the fakes, so it has to go before them. Its place as the
  // last member keeps the same order.
  ~StationLogTest() override { window.reset(); }

  void SelectStation(std::uint32_t code) {
    QTreeWidgetItem* item = window->InsertDeviceItem(window->RootItem(), "station", StationItemData(code, 1, false));
    // Making the item current is what selects the device. The wait that follows lets workers
    // started by the selection finish, so they cannot mix with the operation under test.
    window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->setCurrentItem(item);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
  }
  // Selects the station and starts its download, whose worker then holds its first record.
  void StartHeldDownload(FakeStationLog& station, std::uint32_t code) {
    // The hold has to be set before the click, because the worker may reach the read at once.
    station.holdFirstRecord = true;
    SelectStation(code);
    auto* download = window->findChild<QPushButton*>(QString::number(VorneCtrl::kDownload));
    // A click on a disabled Qt button does nothing, so the button is enabled by hand, whatever the
    // button plan decided.
    download->setEnabled(true);
    download->click();
    // From here on the worker is known to be inside the read, so what the test does next really
    // meets a record in flight.
    ASSERT_TRUE(ProcessEventsUntil([&] { return station.Entered(); }));
  }
  std::string Press(int id) {
    auto* button = window->findChild<QPushButton*>(QString::number(id));
    button->setEnabled(true);
    button->click();
    // A fatal assertion needs a function that returns void, so a timeout is reported here without
    // ending the test. The status text returned is the one left after the workers have ended.
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
    return window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text().toStdString();
  }
  TestDeviceView* StationView() { return TestViewOf(*window, ViewSlot::kGX800); }

  TestDeviceViews views;
  FakePrompt prompt;
  OneStationDirectory directory;
  FakeProvider provider;
  FakeModelOperations models;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(StationLogTest, TestRecordsAreDecodedAndADamagedOneIsSkipped) {
  LogLines log;
  FakeStationLog& station = *provider.station;
  // The four records are a good one, one with a wrong checksum, an empty one and another good one.
  // Decoding has to carry on past both bad ones, which leaves two entries.
  station.records = {TextRecord("Bump 1"), TextRecord("Bump 2", true), {}, TextRecord("Bump 3")};
  // The old entry shows that a download replaces the list and does not add to it.
  station.entries = {{"old", "entry"}};
  SelectStation(ViewCode::kStation5);
  EXPECT_EQ(Press(VorneCtrl::kDownload), UiText(153).toStdString());
  EXPECT_EQ(station.calls, (std::vector<std::string>{"prepare", "datalog"}));
  ASSERT_EQ(station.entries.size(), 2u);
  EXPECT_EQ(station.entries[0].header, "Bump 1");
  EXPECT_EQ(station.entries[1].header, "Bump 3");
  // The position counts from zero, so 1 is the second record, the damaged one.
  EXPECT_TRUE(log.Contains("Datalog parse error result: 3 of pos: 1"));
  EXPECT_TRUE(station.downloaded);
  ASSERT_NE(StationView(), nullptr);
  EXPECT_EQ(StationView()->StationDatalogShown(), 1);
  EXPECT_TRUE(StationView()->ReportsReady());
  // The counter has to be back at zero on every path, since a leftover count would keep the window
  // treating the operation as running.
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_EQ(window->GetViewOperationState(ViewCode::kStation5), 4);
}

TEST_F(StationLogTest, FailedReadEndsAsFailed) {
  provider.station->readOk = false;
  // The flag starts as true, so finding it false proves that the failed download cleared it.
  provider.station->downloaded = true;
  SelectStation(ViewCode::kStation12);
  EXPECT_EQ(Press(VorneCtrl::kDownload), UiText(157).toStdString());
  EXPECT_FALSE(provider.station->downloaded);
  EXPECT_EQ(StationView()->StationDatalogShown(), 0);
  EXPECT_EQ(BusyCounter().load(), 0);
}

// Yes to the question when the window is closed during a station download stops it; a close
// while the station's worker still reads its record waits for that record, says so, and the
// download ends as stopped with the records read counted, never as completed.
TEST_F(StationLogTest, CloseWaitsForTheRecordInFlightAndSaysSo) {
  FakeStationLog& station = *provider.station;
  // Four records with the hold after the first give the 1/4 expected in the final status.
  station.records = {TextRecord("Bump 1"), TextRecord("Bump 2"), TextRecord("Bump 3"), TextRecord("Bump 4")};
  StartHeldDownload(station, ViewCode::kStation5);

  prompt.ExpectMessage(Prompt::Answer::kYes, UiText(7853));
  // The first close is used up by the question: the answer asks the worker to stop, but the window
  // stays open while the record is still being read.
  EXPECT_FALSE(window->close()) << "Yes leaves the window open";
  EXPECT_TRUE(prompt.Done());
  EXPECT_GT(BusyCounter().load(), 0) << "the worker still reads its record";

  auto* status = window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus));
  QString shownWhileWaiting;
  // Runs in the close's wait for the worker, the first event loop after the press.
  QTimer::singleShot(0, window.get(), [&] {
    shownWhileWaiting = status->text();
    station.Release();
  });
  EXPECT_TRUE(window->close());
  EXPECT_EQ(shownWhileWaiting, UiText(7852));
  EXPECT_EQ(window->Workers().Running(), 0);
  EXPECT_EQ(BusyCounter().load(), 0);
  const QString end = status->text();
  EXPECT_TRUE(end.startsWith(UiText(7850))) << end.toStdString();
  // The status has two parts, the stop message and the count of records read out of the total.
  EXPECT_TRUE(end.endsWith(UiText(7851) + " 1/4.")) << end.toStdString();
  ASSERT_EQ(station.entries.size(), 1u) << "the record read is kept";
  EXPECT_EQ(station.entries[0].header, "Bump 1");
}

// The close question and the stop status name what the station holds: its test records, or a
// family-16 station's log files; never a detector's sessions.
TEST_F(StationLogTest, CloseQuestionAndStopStatusNameWhatTheStationHolds) {
  // The three values after the family are the text id of the question, the text id of the stop
  // status and the words both have to contain.
  struct Case {
    int family;
    int question;
    int stopped;
    const char* holds;
  };
  for (const Case c : {Case{5, 7853, 7850, "test records"}, Case{16, 7854, 7855, "log files"}}) {
    SCOPED_TRACE(c.family);
    // A new fake is needed for each round, because a released one would no longer hold its worker.
    provider.station = std::make_shared<FakeStationLog>();
    FakeStationLog& station = *provider.station;
    station.family = c.family;
    station.records = {TextRecord("Bump 1"), TextRecord("Bump 2")};
    // Both rounds select the same kind of tree item and differ in the family the log device
    // reports. The wording therefore has to come from the device and not from the view code.
    StartHeldDownload(station, ViewCode::kStation15);
    prompt.ExpectMessage(Prompt::Answer::kYes, UiText(c.question));
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(prompt.Done());
    station.Release();
    // The workers and the busy counter are both awaited, because the status is read right after
    // this and must be the final one.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0 && BusyCounter().load() == 0; }));
    const QString status = window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text();
    EXPECT_TRUE(status.startsWith(UiText(c.stopped))) << status.toStdString();
    for (const QString& text : {UiText(c.question), status}) {
      EXPECT_TRUE(text.contains(c.holds)) << text.toStdString();
      EXPECT_FALSE(text.contains("session")) << text.toStdString();
    }
    // Each wording is also checked against the other family's words, so a text that named both
    // would fail.
    EXPECT_FALSE(UiText(c.question).contains(c.family == 16 ? "record" : "log file"));
    EXPECT_FALSE(status.contains(c.family == 16 ? "record" : "log file"));
  }
}

TEST_F(StationLogTest, FourInletStationButtonStartsNothing) {
  SelectStation(ViewCode::kStation16);
  // Press enables the button by force, so this covers the handler itself: even when the click
  // arrives, the station is not asked and no operation is counted.
  Press(VorneCtrl::kDownload);
  EXPECT_TRUE(provider.station->calls.empty());
  EXPECT_EQ(BusyCounter().load(), 0);
}

TEST_F(StationLogTest, ReportFolderIsListedOnlyWhenChosen) {
  TempDir folder;
  SelectStation(ViewCode::kStation7);
  // An empty answer is how the fake reports a cancelled dialog. The view must then get no folder,
  // and the busy counter must end at zero.
  prompt.ExpectFolder("");  // the user cancels
  Press(VorneCtrl::kDownload);
  EXPECT_EQ(StationView()->ReportsFolder(), "");
  EXPECT_EQ(BusyCounter().load(), 0);

  prompt.ExpectFolder(QString::fromStdString(folder.path().string()));
  EXPECT_EQ(Press(VorneCtrl::kDownload), UiText(153).toStdString());
  EXPECT_EQ(StationView()->ReportsFolder(), folder.path().string());
  EXPECT_TRUE(provider.station->calls.empty());  // the station itself is not asked
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(prompt.Done());
  // The cancelled dialog is recorded as well, so the accepted one is the second entry.
  ASSERT_EQ(prompt.prompts.size(), 2u);
  EXPECT_EQ(prompt.prompts[1].kind, FakePrompt::Kind::kFolder);
  EXPECT_EQ(prompt.prompts[1].text, UiText(636));
}

// The code that 0x7F8 carries follows the station's family.
TEST(StationClearDevice, StartedCodeByFamily) {
  FakeModelOperations models;
  ProductLogDevices devices(models);
  // The last id belongs to no known station family and gives 0, but it still gets a clear device.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0x00010F00, 0x10F00}, {0x00030001, 0x30001}, {0x00040F01, 0x40F01},
      {0x00030002, 0x30002}, {0x00120F01, 0x120F01}, {0x00030003, 0x30003}, {0x00030005, 0}};
  for (const auto& [id, code] : cases) {
    SCOPED_TRACE(id);
    CalStation station;
    station.SetInstrumentId(id);
    SelectedDevice device;
    // The view code stays the same for each id, so the started code can come from nothing but the
    // station's instrument id.
    device.viewCode = ViewCode::kStation5;
    device.station = &station;
    const auto clear = devices.ClearDevice(device);
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->StartedCode(), code);
  }
  Product plain;
  SelectedDevice device;
  device.viewCode = ViewCode::kStation5;
  device.station = &plain;
  // The view code names a station but the object is a plain Product, so both lookups have to check
  // the class of the object and return null.
  EXPECT_EQ(devices.ClearDevice(device), nullptr);
  EXPECT_EQ(devices.StationLog(device), nullptr);
}

}  // namespace

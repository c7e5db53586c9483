// The live readings page: the interval checks, the busy flag, the columns, the record file and
// the reading worker, which runs as an operation of the window, with a fake instrument and a
// short interval second.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "controls/grid_list_ctrl_ex.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_record.h"
#include "model/pid/pid_gas.h"
#include "model/product/live_reading_source.h"
#include "protocol/byte_reader.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_real_data.h"
#include "views/pages/page_factory.h"

namespace {

using namespace std::chrono_literals;

// An instrument whose readings count up: reading k shows "k.0" ppm at 2026-12-14 10:00:k.
class FakeSource final : public LiveReadingSource {
 public:
  // The worker calls this and SetMode on its own thread while the test reads the log, hence the
  // lock. The returned mode is the one the page must give back at the end.
  std::uint8_t EnterReadingMode() override {
    const std::lock_guard lock(mutex);
    calls.push_back("enter");
    return modeAtStart;
  }
  void SetMode(std::uint8_t mode) override {
    const std::lock_guard lock(mutex);
    calls.push_back("mode " + std::to_string(mode));
    // Set under the same lock as the log entry: once Calls() shows the "mode" entry, this time is
    // set too and the test may read it.
    restoredAt = std::chrono::steady_clock::now();
  }
  std::optional<DisplayReadingRecord> Read() override {
    // With answering off, no reading is counted and the worker has nothing to deliver, so a test
    // can hand the page its own readings.
    if (!answering) return std::nullopt;
    const int k = ++readings;
    return Reading(k, sensors);
  }
  static DisplayReadingRecord Reading(int k, int sensors) {
    DisplayReadingRecord r{};
    // The year takes two bytes, then month, day, hour, minute and second follow. The minute stays
    // 0 and the second wraps at 60: reading 2 is 10:00:02, reading 61 is 10:00:01.
    WriteU16Be(r.timestamp, 2026);
    r.timestamp[2] = 12;
    r.timestamp[3] = 14;
    r.timestamp[4] = 10;
    r.timestamp[6] = static_cast<std::uint8_t>(k % 60);
    r.status[2] = static_cast<std::uint8_t>(sensors);
    // The record has room for six entries, so a larger sensor count must not be used to fill it.
    for (int i = 0; i < std::min(sensors, 6); ++i) {
      // The label names reading and position: entry 5 of reading 4 is "4.5". Flag 2 on the first
      // entry shows as "ppm", flag 3 on the others as "%".
      std::snprintf(r.entries[i].label, sizeof r.entries[i].label, "%d.%d", k, i);
      r.entries[i].flags = static_cast<std::uint8_t>(i == 0 ? 2 : 3);
    }
    return r;
  }
  // Returns a copy taken under the lock, so a caller can compare it while the worker goes on
  // logging.
  std::vector<std::string> Calls() {
    const std::lock_guard lock(mutex);
    return calls;
  }

  std::mutex mutex;
  std::vector<std::string> calls;
  std::chrono::steady_clock::time_point restoredAt{};
  std::atomic<bool> answering{true};
  std::atomic<int> readings{0};
  // This and modeAtStart have no lock. A test must set them before Start, when no worker reads
  // them yet.
  int sensors = 3;
  std::uint8_t modeAtStart = 8;
};

// The page with the fake instrument in place of the product's link.
class FakeReadingPage : public CDlgDeviceRealData {
 public:
  explicit FakeReadingPage(std::shared_ptr<FakeSource> source) : source_(std::move(source)) {}

 protected:
  // The page owns the source it gets, while the test must still read the log after the worker or
  // the page is gone. The forwarder belongs to the page and shares the one FakeSource with the
  // test.
  std::unique_ptr<LiveReadingSource> MakeSource() override {
    struct Forward final : LiveReadingSource {
      explicit Forward(std::shared_ptr<FakeSource> target) : to(std::move(target)) {}
      std::uint8_t EnterReadingMode() override { return to->EnterReadingMode(); }
      void SetMode(std::uint8_t mode) override { to->SetMode(mode); }
      std::optional<DisplayReadingRecord> Read() override { return to->Read(); }
      std::shared_ptr<FakeSource> to;
    };
    return std::make_unique<Forward>(source_);
  }

 private:
  std::shared_ptr<FakeSource> source_;
};

void SetSerial(Product& product, const char* serial) {
  const std::string reply = std::string("\x10\x17", 2) + serial;
  ASSERT_EQ(product.ParseProductSn(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                   static_cast<std::uint16_t>(reply.size())), 0);
}

// Four positions with the third switched off leave three installed sensors. The gap shows whether
// columns follow the installed sensors or just the positions.
std::vector<MultiGasSensorRecord> ThreeSensors() {
  std::vector<MultiGasSensorRecord> sensors(4);
  const std::uint32_t ids[] = {0xFFFE0001, 0xFFFE0002, 0xFFFE0003, 0xFFFE0004};
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    sensors[i].enabled = i == 2 ? 0 : 1;  // the third position is empty
    sensors[i].sensorId = ids[i];
  }
  return sensors;
}

// A missing file reads as empty, the same as a file without content; tests that need the
// difference ask exists() as well.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class RealDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)GetSettingsStore().SetRealDataInterval(2);
    (void)GetSettingsStore().SetRealTimeFilePath((dir.path() / "live.csv").string());
    // The settings above are stored before the page is made, so it starts with interval 2 and
    // live.csv and not with what an earlier test left behind.
    page = std::make_unique<FakeReadingPage>(source);
    page->SetHost(&host);
    page->SetClock([] { return MakeLocalTime(2026, 12, 14, 11, 0, 0); });
    // An interval second lasts 10 ms here, so the interval of 2 is a wait of 20 ms.
    page->SetSecondLength(10ms);
    SetSerial(product, "KR0042");
    page->AttachMultiGas(&product, &product);
    sensors = ThreeSensors();
    page->SetupColumns(sensors.data(), static_cast<int>(sensors.size()));
  }
  QLineEdit* Edit(int id) { return FindById<QLineEdit>(page.get(), id); }
  QPushButton* Button(int id) { return FindById<QPushButton>(page.get(), id); }
  // The path is asked for each time because Browse and a reset change it during a test.
  std::string Record() { return ReadFile(page->GetRecordPath()); }
  // The readings' worker has given the mode back and ended, and the page has seen the window
  // let go: Start may be pressed again.
  void WaitForTheWorkerToEnd() {
    // Two steps are needed: the host lets go of the operation first, and the page learns of it
    // through a queued call. Pressing Start between the two could find the page not ready.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !host.OperationHeld(); }));
    WaitForQueuedCalls();
  }
  // Start and Stop are the same button, so this may be called only while the page is reading;
  // otherwise it would start a worker.
  void Stop() {
    page->ClickStartButton();
    WaitForTheWorkerToEnd();
  }

  struct AppFirst {
    AppFirst() { TestApp(); }
  } app;
  TempDir dir;
  RecordingViewHost host;
  MultiGas product;
  std::vector<MultiGasSensorRecord> sensors;
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  // Declared last, so the page and its worker go before the product, the source and the host they
  // use. Being a pointer, it also lets a test close the page early.
  std::unique_ptr<FakeReadingPage> page;
};

TEST_F(RealDataTest, IntervalOutsideOneToSixtyOrNotWholeIsRefused) {
  struct Case {
    const char* text;
    const char* message;  // null: accepted
    const char* shown;
  };
  const QString range = QStringLiteral("The update interval time must be in range [1, 60].");
  const QString invalid = QStringLiteral("The update interval time is invalid.");
  // A number out of range puts the old 2 back into the field; a text that is no whole number stays
  // for the user to correct. The accepted values come last, since they change the interval the
  // refusals fall back on.
  for (const Case& c : {Case{"0", "range", "2"}, Case{"61", "range", "2"}, Case{"1.5", "invalid", "1.5"},
                        Case{"abc", "invalid", "abc"}, Case{" 1 ", nullptr, " 1 "}, Case{"60", nullptr, "60"}}) {
    const int before = page->GetInterval();
    if (c.message != nullptr) {
      host.prompt.ExpectMessage(Prompt::Answer::kOk, std::string(c.message) == "range" ? range : invalid);
    }
    Edit(1177)->setText(QString::fromLatin1(c.text));
    page->OnEnChangeUpdateInterval();
    EXPECT_TRUE(host.prompt.Done()) << c.text;
    EXPECT_EQ(Edit(1177)->text(), QString::fromLatin1(c.shown)) << c.text;
    if (c.message == nullptr) {
      // Blanks around the number are accepted and stay in the field: " 1 " gives interval 1.
      EXPECT_EQ(page->GetInterval(), QString::fromLatin1(c.text).trimmed().toInt()) << c.text;
    } else {
      EXPECT_EQ(page->GetInterval(), before) << c.text;
      EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kWarning) << c.text;
    }
  }
}

TEST_F(RealDataTest, BusyFlagRefusesStartAndChangesNothing) {
  page->SetActiveFlag();
  host.prompt.ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Please wait other process completed!"));
  page->ClickStartButton();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_FALSE(page->IsReading());
  EXPECT_FALSE(page->HasWorker());
  EXPECT_EQ(Button(1011)->text(), QStringLiteral("Start"));
  // The refusal comes before anything is written, so not even a heading reaches the file.
  EXPECT_TRUE(Record().empty());
}

TEST_F(RealDataTest, ColumnsFollowTheInstalledSensors) {
  const auto headings = [&] {
    QStringList texts;
    for (int c = 0; c < page->List()->GetColumnCount(); ++c) texts << page->List()->GetColumnHeading(c);
    return texts;
  };
  // Each sensor takes two columns, the value under its gas name and the unit under an empty
  // heading: 1 + 3 * 2 + 1 = 8.
  EXPECT_EQ(headings(), (QStringList{"PC Time", "CO", "", "H2S", "", "SO2", "", "Device Time"}))
      << "position three is not installed";
  EXPECT_EQ(page->GetHeadingLine(), QStringLiteral("PC Time,CO,,H2S,,SO2,,Device Time\r\n"));

  sensors[2].enabled = 1;
  // A count of 3 covers the first three positions, now including O2; SO2 in the fourth drops out.
  page->SetupColumns(sensors.data(), 3);
  EXPECT_EQ(page->GetHeadingLine(), QStringLiteral("PC Time,CO,,H2S,,O2,,Device Time\r\n"));
  page->show();
  page->OnRealtimeData(FakeSource::Reading(1, 3));
  RenderPage(page.get(), "live_readings_three_sensors");

  page->ResetProducts();
  page->SetupColumns(sensors.data(), 3);
  EXPECT_EQ(headings(), (QStringList{"PC Time"}));
  // Without a product the sensors are ignored and there is no Device Time, so the line ends in the
  // comma after PC Time.
  EXPECT_EQ(page->GetHeadingLine(), QStringLiteral("PC Time,"));

  PidGas pid;
  page->AttachPidGas(&pid);
  std::vector<MultiGasSensorRecord> one(1);
  // The sensor is given here by its measurement gas and not by a sensor id. One sensor makes 1 + 2
  // + 1 = 4 columns.
  one[0].measurementGasId = 1;
  page->SetupColumns(one.data(), 1);
  ASSERT_EQ(page->List()->GetColumnCount(), 4);
  EXPECT_FALSE(page->List()->GetColumnHeading(1).isEmpty());
  EXPECT_EQ(page->List()->GetColumnHeading(3), QStringLiteral("Device Time"));
}

// The record file as Start, readings, Stop, Start, a reset and Browse leave it.
TEST_F(RealDataTest, RecordFileIsAppendedInTheOrderOfStartsAndReadings) {
  source->answering = false;  // the test hands the page its readings
  page->ClickStartButton();
  EXPECT_TRUE(page->IsReading());
  EXPECT_EQ(Edit(1184)->text(), QStringLiteral("Real-time Data"));
  EXPECT_EQ(Button(1011)->text(), QStringLiteral("Stop"));
  // Browse is locked while reading, so the record file cannot change under a running worker.
  EXPECT_FALSE(Button(1055)->isEnabled());
  page->OnRealtimeData(FakeSource::Reading(1, 3));
  page->OnRealtimeData(FakeSource::Reading(2, 3));
  Stop();
  EXPECT_EQ(Button(1011)->text(), QStringLiteral("Start"));
  page->ClickStartButton();  // Start again: the heading only
  // Changed while the readings run, the comments are not written at once; they reach the file at
  // the next Start.
  Edit(1184)->setText(QStringLiteral("Tank 3, north"));
  Stop();
  page->ClickStartButton();  // new comments: their line, then the heading
  const std::string first =
      "KORA \tSN: KR0042\r\n"
      "Real-time Data\r\n"
      "PC Time,CO,,H2S,,SO2,,Device Time\r\n"
      "12/14/2026 11:00:00,1.0,ppm,1.1,%,1.2,%,12/14/2026 10:00:01\r\n"
      "12/14/2026 11:00:00,2.0,ppm,2.1,%,2.2,%,12/14/2026 10:00:02\r\n"
      "PC Time,CO,,H2S,,SO2,,Device Time\r\n"
      "\"Tank 3, north\"\r\n"
      "PC Time,CO,,H2S,,SO2,,Device Time\r\n";
  // Read without handling events first: the headings and lines are in the file by the time the
  // calls above return. The first time in a line is the page's fixed clock, the last one comes
  // from the reading.
  EXPECT_EQ(Record(), first);
  const std::filesystem::path first_path = page->GetRecordPath();

  // A reset: the default file, and the product line again at the next Start.
  page->InitDefaults();
  EXPECT_FALSE(page->IsReading());
  // The page stops reading at once, but its worker may still be giving the mode back. The next
  // Start must wait for that.
  WaitForTheWorkerToEnd();
  EXPECT_EQ(Edit(1177)->text(), QStringLiteral("2"));
  EXPECT_EQ(page->GetRecordPath(), GetCommonUtils().RealtimeFolder() / "RealtimeData.csv");
  // The default file lies outside the test's own folder and may hold lines from an earlier run;
  // Start appends, so the exact comparison needs it gone.
  std::filesystem::remove(page->GetRecordPath());
  page->ClickStartButton();
  // Only the product line returns after a reset; the comments line is not written again.
  EXPECT_EQ(Record(), "KORA \tSN: KR0042\r\nPC Time,CO,,H2S,,SO2,,Device Time\r\n");
  // The record names the instrument's user: the user's alone, in a folder of the user's alone.
  using std::filesystem::perms;
  // The mask drops bits such as set-group-id, which a folder can carry without any change to who
  // may read it.
  EXPECT_EQ(std::filesystem::status(page->GetRecordPath()).permissions() & perms::all,
            perms::owner_read | perms::owner_write);
  EXPECT_EQ(std::filesystem::status(GetCommonUtils().RealtimeFolder()).permissions() & perms::all, perms::owner_all);
  Stop();

  // Browse while stopped: nothing written until the next Start, which adds no product line.
  const auto other = dir.path() / "other.csv";
  host.prompt.ExpectSaveFile(QString::fromStdString(other.string()));
  QTest::mouseClick(Button(1055), Qt::LeftButton);
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(page->GetRecordPath(), other);
  EXPECT_EQ(Edit(1182)->text(), QStringLiteral("other.csv"));
  // Choosing a path creates the file at once, but empty.
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(ReadFile(other).empty());
  std::string saved;
  ASSERT_TRUE(GetSettingsStore().GetRealTimeFilePath(saved));
  EXPECT_EQ(saved, other.string());
  page->ClickStartButton();
  EXPECT_EQ(ReadFile(other), "PC Time,CO,,H2S,,SO2,,Device Time\r\n");
  EXPECT_EQ(ReadFile(first_path), first) << "the earlier file is left alone";

  // Python's csv reads the heading and data lines with equal field counts.
  int exitCode = -1;
  const std::string counts = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + first_path.string(),
      &exitCode);
  EXPECT_EQ(exitCode, 0);
  // Product and comments lines have one field, headings and readings eight. "Tank 3, north" counts
  // as one because it is quoted.
  EXPECT_EQ(counts, "1\n1\n8\n8\n8\n8\n1\n8\n");
}

TEST_F(RealDataTest, AMissingRecordFileShowsTheMessageAndKeepsTheRow) {
  source->answering = false;
  page->ClickStartButton();
  std::filesystem::remove(page->GetRecordPath());
  host.prompt.ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Failed to open file '") +
                                                     QString::fromStdString(page->GetRecordPath().string()) +
                                                     QStringLiteral("'"));
  // A reading does not create the file anew: the user gets the message, the row stays in the list,
  // and the path stays missing.
  page->OnRealtimeData(FakeSource::Reading(1, 2));
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(page->List()->GetItemCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(page->GetRecordPath()));
}

// A reading with more entries than the record holds shows six.
TEST_F(RealDataTest, EntriesBeyondSixAreDropped) {
  DisplayReadingRecord reading = FakeSource::Reading(4, 6);
  // The record now claims nine entries but holds six. Trusting that count would read past the end
  // of the array.
  reading.status[2] = 9;
  page->OnRealtimeData(reading);
  const std::string line = Record();
  // No Start came before, so the file holds this line alone. Two times and six pairs are 14
  // fields, which makes 13 commas.
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 1 + 2 * 6) << line;
  EXPECT_NE(line.find(",4.5,%,12/14/2026 10:00:04\r\n"), std::string::npos) << line;
}

TEST_F(RealDataTest, WorkerDeliversEveryReadingInOrderAndStopRestoresTheMode) {
  source->modeAtStart = 5;
  Edit(1177)->setText(QStringLiteral("1"));
  page->OnEnChangeUpdateInterval();
  page->ClickStartButton();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page->List()->GetItemCount() >= 5; }));
  page->ClickStartButton();
  // The second call is the restored mode, so no further reading comes after it. Readings already
  // on their way are queued calls and have to be handled before the rows are counted.
  ASSERT_TRUE(ProcessEventsUntil([&] { return source->Calls().size() == 2; }));
  WaitForQueuedCalls();
  const int rows = page->List()->GetItemCount();
  EXPECT_EQ(source->Calls(), (std::vector<std::string>{"enter", "mode 5"}));
  for (int r = 0; r < rows; ++r) {
    EXPECT_EQ(page->List()->GetItemText(r, 1), QString::number(r + 1) + QStringLiteral(".0")) << "row " << r;
  }
  // Every row has its line, in the same order, none lost or doubled.
  const std::string record = Record();
  std::size_t at = 0;
  for (int r = 0; r < rows; ++r) {
    // Each search starts at the previous match, so a line out of order is not found.
    at = record.find("," + std::to_string(r + 1) + ".0,ppm,", at);
    ASSERT_NE(at, std::string::npos) << "row " << r;
  }
  // The three extra lines are product, comments and heading. With the search above, the exact
  // count rules out a doubled line.
  EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 3 + rows);
  EXPECT_EQ(page->GetRecordPath().filename(), "live.csv");
}

TEST_F(RealDataTest, StopEndsALongWaitAtOnceAndClosingThePageJoinsTheWorker) {
  // A wait of 60 such seconds outlasts the hang guard: only Stop ends it within the guard.
  constexpr auto kSecond = 5s;
  static_assert(60 * kSecond > kHangGuard);
  page->SetSecondLength(kSecond);
  Edit(1177)->setText(QStringLiteral("60"));
  page->OnEnChangeUpdateInterval();
  page->ClickStartButton();
  // Waits until the worker has entered the reading mode, so that Stop meets it in its long wait
  // and not before it began.
  ASSERT_TRUE(ProcessEventsUntil([&] { return source->Calls().size() == 1; }));
  const auto stopped = std::chrono::steady_clock::now();
  page->ClickStartButton();
  ASSERT_TRUE(ProcessEventsUntil([&] { return source->Calls().size() == 2; }));
  EXPECT_LT(source->restoredAt - stopped, 60 * kSecond) << "the wait was not waited out";
  EXPECT_EQ(source->Calls().back(), "mode 8") << "the mode read at Start was 8";

  WaitForTheWorkerToEnd();
  page->ClickStartButton();
  ASSERT_TRUE(ProcessEventsUntil([&] { return source->Calls().size() == 3; }));
  const auto closing = std::chrono::steady_clock::now();
  // Destroying the page must join the worker. The log is checked right after without handling
  // events, so the mode has to be restored by the time reset() returns.
  page.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 60 * kSecond) << "the wait was not waited out";
  EXPECT_EQ(source->Calls(), (std::vector<std::string>{"enter", "mode 8", "enter", "mode 8"}));
  // The wait comes before the first reading, so a worker stopped during it has read nothing.
  EXPECT_EQ(source->readings.load(), 0);
}

// The readings are an operation of the window: Start is refused while another one holds it, and
// a new selection, Search or close (the window ending its workers) ends them as Stop does; a
// reset waits for the worker to give the mode back.
TEST_F(RealDataTest, ReadingsRunAsAnOperationOfTheWindow) {
  // With 60 such seconds the worker stays in its wait for a minute and holds the operation during
  // the checks.
  page->SetSecondLength(1s);
  Edit(1177)->setText(QStringLiteral("60"));
  page->OnEnChangeUpdateInterval();
  std::atomic<bool> otherEnds{false};
  // This worker ignores its stop token and holds the window until otherEnds is set, so the refusal
  // does not depend on timing.
  host.StartWorker([&](std::stop_token) {
    while (!otherEnds.load()) std::this_thread::sleep_for(1ms);
  });
  page->ClickStartButton();
  EXPECT_FALSE(page->IsReading()) << "Start while another operation holds";
  EXPECT_TRUE(source->Calls().empty());
  otherEnds = true;
  WaitForTheWorkerToEnd();
  host.ClearCalls();

  const struct {
    const char* ending;
    std::function<void()> end;
  } cases[] = {
      {"the window ends its workers", [&] { host.StopWorkers(); }},
      {"a reset", [&] { page->ResetProducts(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    // The reset case takes the product away, and Start does nothing without one, so each round
    // attaches it again.
    page->AttachMultiGas(&product, &product);
    // Cleared without the lock, which is allowed only because the previous worker has ended by
    // now.
    source->calls.clear();
    page->ClickStartButton();
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"Press", "StartWorker"}));
    ASSERT_TRUE(ProcessEventsUntil([&] { return source->Calls().size() == 1; }));
    EXPECT_TRUE(page->IsReading());
    EXPECT_TRUE(host.OperationHeld());
    c.end();
    // No events are handled between the ending and this check, so both endings must block until
    // the worker has restored the mode.
    EXPECT_EQ(source->Calls(), (std::vector<std::string>{"enter", "mode 8"})) << "the mode back first";
    WaitForTheWorkerToEnd();
    EXPECT_FALSE(page->IsReading());
    EXPECT_EQ(Button(1011)->text(), QStringLiteral("Start"));
    EXPECT_TRUE(Button(1011)->isEnabled());
    host.ClearCalls();
  }
}

TEST_F(RealDataTest, StartWithoutAProductDoesNothing) {
  // SetUp attached a product; taking it away is what makes Start a no-op here, with no worker and
  // nothing in the record file.
  page->ResetProducts();
  page->ClickStartButton();
  EXPECT_FALSE(page->IsReading());
  EXPECT_FALSE(page->HasWorker());
  EXPECT_TRUE(Record().empty());
}

TEST_F(RealDataTest, FactoryMakesTheRealPage) {
  QWidget parent;
  // A page of another class makes the cast give null.
  EXPECT_NE(dynamic_cast<CDlgDeviceRealData*>(CreateLiveReadingsPage(&parent)), nullptr);
}

}  // namespace

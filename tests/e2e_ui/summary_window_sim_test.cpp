// The bump and calibration summary through the real main window against dorod-instrument-sim:
// Download Log of stations that keep text records (families 5 and 12) and log files (family
// 16), then the page's Summary opens the program's own summary dialog with the expected lines;
// the family-16 files are read from the station while the window keeps handling events.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "e2e/gated_serial.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/station/cal_station.h"
#include "support/render_page.h"
#include "support/station_datalog_view.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "views/dlg_datalog_summary.h"
#include "vornedlg/ui_text.h"

namespace {

// Each test builds a SummaryWindow, which starts the simulated instrument, opens the main window,
// finds the one station and selects it. The test has to check `opened` before it touches `view`.
// RunSummary then hands the shown dialog and its list to a callback, where rows are compared as
// display text. The family-16 test also shares a WriteGate with the serial link, so it can stop
// the reader between two requests and examine the window meanwhile.
std::filesystem::path Fixtures() { return TestSourceDir() / "fixtures" / "summary"; }

// Takes every column of the model, so an expected row needs one string per column, empty cells
// included.
QStringList RowTexts(const QTableView* list, int row) {
  QStringList texts;
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    texts << list->model()->index(row, column).data().toString();
  }
  return texts;
}

struct SummaryWindow {
  // wrap: put around each serial link the window opens.
  explicit SummaryWindow(std::vector<std::string> simArgs, SerialWrap wrap = {}) : rig(std::move(simArgs)) {
    App();
    ::setenv("LC_TIME", "en_US.UTF-8", 1);
    ListRecordsOfEveryDate();
    // Set before Open and Search, so the links opened from then on are already wrapped.
    rig.SerialLinks().wrapSerial = std::move(wrap);
    // Only the kGX800 slot gets the station view; the pointer kept in `view` belongs to its Qt
    // parent. Other slots get a plain DeviceView.
    opened = rig.Open([this](ViewSlot slot, QWidget* parent) -> DeviceView* {
      if (slot != ViewSlot::kGX800) return new DeviceView(parent);
      view = new StationDatalogView(parent);
      return view;
    });
    if (!opened) return;
    // Exactly one found device is required, so child(0) below can only be the simulated station.
    opened = rig.Search() && rig.Window().RootItem()->childCount() == 1;
    if (!opened) return;
    rig.Select(rig.Window().RootItem()->child(0));
    // Selecting the station sets the window working; a test may press buttons only once no worker
    // runs and Search is enabled again. A timeout leaves `opened` false.
    opened = WaitFor(
        [this] { return rig.Window().Workers().Running() == 0 && rig.Button(VorneCtrl::kSearch)->isEnabled(); });
  }
  ~SummaryWindow() {
    if (opened) rig.CloseWindow();
  }
  // Presses the page's Summary; act runs while the dialog is shown and gets its list.
  void RunSummary(const std::function<void(CDlgDatalogSummary&, QTableView&)>& act) {
    // Registered before the click, because the dialog is handled while click() is still running. A
    // failed ASSERT in here or in `act` leaves only that callback, and the test goes on after
    // RunSummary.
    rig.Prompt().ExpectModal([&](QDialog& dialog) {
      auto* summary = qobject_cast<CDlgDatalogSummary*>(&dialog);
      ASSERT_NE(summary, nullptr);
      auto* list = FindById<QTableView>(summary, CDlgDatalogSummary::kListId);
      ASSERT_NE(list, nullptr);
      act(*summary, *list);
    });
    FindById<QPushButton>(view->Page(), CDlgDeviceDatalog::kSummaryId)->click();
    EXPECT_TRUE(rig.Prompt().Done());
  }

  WindowSimRig rig;
  StationDatalogView* view = nullptr;
  bool opened = false;
};

// A record with several sensors stays one row with its values joined by slashes in sensor order:
// "CO/H2S/O2" with "Passed/---/Failed" gives H2S the "---". Calibration rows end in two "---"
// cells.
TEST(SummaryWindowSim, TextRecordsOfFamilies5And12) {
  const struct {
    int family;
    const char* folder;
    std::vector<QStringList> rows;
  } cases[] = {
      {5,
       "records_single",
       {{"1", "12/10/2026", "08:09:10", "Bump Test", "STN000000005", "Bay 1", "1.02", "LOT-123", "GX600A000123", "2.10",
         "CO", "Passed", "Passed", "Passed", "Passed"},
        {"2", "12/11/2026", "14:15:16", "Calibration", "STN000000005", "Bay 2", "1.02", "LOT-77", "GX610A000124", "2.11",
         "H2S", "Failed", "Failed", "---", "---"}}},
      {12,
       "records_sensor",
       {{"1", "12/10/2026", "08:09:10", "Bump Test", "STN000000012", "Hall", "3.00", "LOT-A1/LOT-B2", "GX900B000300",
         "1.40", "CO/H2S/O2", "Failed", "Passed/---/Failed", "Passed", "Passed"},
        {"2", "12/11/2026", "14:15:16", "Calibration", "STN000000012", "", "3.00", "LOT-A1", "GX900B000301", "1.40", "CO",
         "Passed", "Passed", "---", "---"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family));
    SummaryWindow w({"--family", std::to_string(c.family), "--sn", c.family == 5 ? "STN000000005" : "STN000000012",
                     "--station-reports", (Fixtures() / c.folder).string()});
    ASSERT_TRUE(w.opened);
    // The download has to finish first: for these families the summary is built from the records
    // it brought in.
    EXPECT_EQ(w.rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
    w.RunSummary([&](CDlgDatalogSummary&, QTableView& list) {
      ASSERT_EQ(list.model()->rowCount(), static_cast<int>(c.rows.size()));
      for (std::size_t row = 0; row < c.rows.size(); ++row) EXPECT_EQ(RowTexts(&list, static_cast<int>(row)), c.rows[row]);
    });
  }
}

TEST(SummaryWindowSim, LogFilesOfFamily16AreReadWhileTheWindowStaysResponsive) {
  // The reader is held before its second request, in the middle of the files, while the window
  // is looked at.
  auto gate = std::make_shared<WriteGate>();
  SummaryWindow w({"--family", "16", "--sn", "STN000000016", "--station-reports", (Fixtures() / "logfiles").string(),
                   "--pace", "115200"},
                  GatedSerial::Wrap(gate));
  ASSERT_TRUE(w.opened);
  auto* station = w.rig.FirstModel<CalStation>();
  ASSERT_NE(station, nullptr);
  // Only the file names are read here, while the gate still lets everything through; the contents
  // are left for the summary to fetch.
  ASSERT_TRUE(station->ReadLogFileNames());
  w.view->ShowStationDatalog();
  // Counted after the names were read, so any growth comes from the summary's own requests.
  const std::size_t requests = w.rig.Sim().JournalLines("request").size();
  // Closing the gate earlier would spend the one permitted write on the search or the file names.
  gate->CloseAfter(1);
  w.RunSummary([&](CDlgDatalogSummary& dialog, QTableView& list) {
    // Opens the gate on every way out, including a failed ASSERT, so that the reader is not left
    // held while the window closes.
    struct Reopen {
      WriteGate& gate;
      ~Reopen() { gate.Open(); }
    } reopen{*gate};
    // Also ends when the reading finishes, so a reader that never sends a second request fails at
    // the next check with its message instead of a timeout.
    ASSERT_TRUE(WaitFor([&] { return gate->Holding() || !dialog.IsReading(); }));
    ASSERT_TRUE(gate->Holding()) << "the files were read without a second request";
    EXPECT_GT(w.rig.Sim().JournalLines("request").size(), requests) << "the reading began";
    EXPECT_TRUE(dialog.IsReading());
    // The reads are an operation of the window, on one of its workers.
    EXPECT_TRUE(w.rig.Window().OperationHeld());
    EXPECT_EQ(w.rig.Window().Workers().Running(), 1);
    EXPECT_FALSE(FindById<QPushButton>(&dialog, CDlgDatalogSummary::kExportId)->isEnabled());
    RenderPage(&dialog, "datalog_summary_reading", QSize(1000, 380));
    // Queued calls and timer events are served while the reader waits in the middle of the files.
    bool served = false;
    // Queued although it is the same thread: the flag can turn true only if the event loop runs.
    QMetaObject::invokeMethod(qApp, [&] { served = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitFor([&] { return served; }));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(20);
    EXPECT_TRUE(WaitFor([&] { return ticks >= 3; }));
    tick.stop();
    // Checked again, since events served after the reading had ended would prove nothing.
    EXPECT_TRUE(gate->Holding());
    EXPECT_TRUE(dialog.IsReading());

    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return !dialog.IsReading() && w.rig.Window().Workers().Running() == 0; }));
    // The worker's end may leave calls in the queue, so they are run before the final state is
    // checked.
    WaitForQueuedCalls();
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_TRUE(FindById<QPushButton>(&dialog, CDlgDatalogSummary::kExportId)->isEnabled());
    ASSERT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(RowTexts(&list, 0), (QStringList{"1", "12/10/2026", "08:09:10", "Bump Test", "STN000000016", "", "1.00",
                                               "LOT-9", "GX900B000302", "2.00", "CO/H2S", "Passed", "Passed/---",
                                               "Passed", "Failed"}));
    EXPECT_EQ(RowTexts(&list, 1).mid(0, 4), (QStringList{"2", "12/11/2026", "14:15:16", "Calibration"}));
    EXPECT_EQ(RowTexts(&list, 1).mid(10, 5), (QStringList{"O2", "Passed", "Passed", "---", "---"}));
  });
  EXPECT_GT(w.rig.Sim().JournalLines("request").size(), requests) << "read from the station";
}

}  // namespace

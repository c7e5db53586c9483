// The log operations of the real main window and its own views against dorod-instrument-sim,
// with a screen reader asking the window all along: their workers change no widget and make or
// destroy no object of the window themselves; every change they ask for is made on the
// user-interface thread, where the screen reader's questions are answered.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <string_view>
#include <vector>

#include "e2e_ui/ui_thread_watch.h"
#include "e2e_ui/window_sim_rig.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "KDOCKING";
constexpr int kTextDownloadCompleted = 153;
constexpr int kTextCleared = 155;

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "\n  " + line;
  return text;
}

bool Idle(WindowSimRig& rig) { return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }

// The window found the one instrument (or the station with its one docked instrument), and the
// instrument is selected and read.
bool SelectInstrument(WindowSimRig& rig, bool docked) {
  if (!rig.Search() || rig.Window().RootItem()->childCount() != 1) return false;
  QTreeWidgetItem* item = rig.Window().RootItem()->child(0);
  if (docked) {
    rig.Select(item);
    if (!WaitFor([&] { return Idle(rig); }) || item->childCount() != 1) return false;
    item = item->child(0);
  }
  rig.Select(item);
  return WaitFor([&] { return Idle(rig); }) && rig.StatusText() == "Get configurations completed.";
}

// Presses the button with the screen reader reading the window until every worker has ended;
// what the workers did off the user-interface thread.
std::vector<std::string> PressWhileRead(WindowSimRig& rig, int button) {
  UiThreadWatch watch;
  QTimer reader;
  int reads = 0;
  QObject::connect(&reader, &QTimer::timeout, [&] { reads += watch.Read(rig.Window()) > 0 ? 1 : 0; });
  reader.start(kLookAgainMs);
  // The screen reader has read the window before the press, as it has when a user presses.
  reads += watch.Read(rig.Window()) > 0 ? 1 : 0;
  rig.Button(button)->setEnabled(true);
  rig.Button(button)->click();
  EXPECT_TRUE(WaitFor([&] { return Idle(rig); }));
  reader.stop();
  EXPECT_GT(reads, 0) << "the screen reader never read the window";
  return watch.OffUiThread();
}

struct LogCase {
  const char* name;
  std::vector<std::string> simArgs;
  bool docked = false;
};

std::vector<std::string> Detector(const char* family, const char* serial) {
  return {"--family", family, "--sn", serial, "--access-code", kAccessCode,
          "--events", "12", "--datalog-records", "2000", "--datalog-sessions", "36", "--log-packet", "512"};
}

// A station with one docked detector whose datalog has more sessions than the download decodes
// itself: the parse worker switches the relay back to the detector and takes over.
std::vector<std::string> DockingStation(const char* family, const char* serial) {
  return {"--family", family, "--sn", serial, "--docked", "1", "--access-code", kAccessCode,
          "--events", "12", "--datalog-records", "2000", "--datalog-sessions", "36", "--log-packet", "512"};
}

std::vector<std::string> TestStation(const char* family, const char* serial) {
  return {"--family", family, "--sn", serial, "--station-records", "40"};
}

// Download Log, then Clear Log, with the screen reader reading the window; both end as they
// should, and neither worker touched the window.
void DownloadAndClear(const LogCase& c) {
  SCOPED_TRACE(c.name);
  WindowSimRig rig(c.simArgs, kAccessCode);
  ASSERT_TRUE(rig.Open({}));
  rig.Window().show();  // widgets announce their changes only while shown
  const auto flags = [](std::string_view name) {
    return name == "GX920IntraMode" || name == "GX670IntraMode" || name == "ReadEventFlag";
  };
  rig.LogDevices().SetSysParaFlagReader(flags);
  rig.Window().SetSysParaFlagReader(flags);
  rig.Prompt().AllowMessages();
  ASSERT_TRUE(SelectInstrument(rig, c.docked)) << rig.StatusText();

  std::vector<std::string> offUiThread = PressWhileRead(rig, VorneCtrl::kDownload);
  EXPECT_TRUE(offUiThread.empty()) << "Download Log:" << Lines(offUiThread);
  EXPECT_EQ(rig.StatusText(), UiText(kTextDownloadCompleted).toStdString());

  offUiThread = PressWhileRead(rig, VorneCtrl::kClear);
  EXPECT_TRUE(offUiThread.empty()) << "Clear Log:" << Lines(offUiThread);
  EXPECT_EQ(rig.StatusText(), UiText(kTextCleared).toStdString());
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// Download Log&Event of a diffusion detector docked in a family-16 station.
TEST(ScreenReaderWindowSim, DockedDiffusionDownloadAndClearLeaveTheWindowToItsThread) {
  App();
  DownloadAndClear({"diffusion docked in a family-16 station", DockingStation("16", "STN000000016"), true});
}

// The other families with a log, docked and on their own links, and the stations' own logs.
TEST(ScreenReaderWindowSim, EveryFamilysLogWorkersLeaveTheWindowToItsThread) {
  App();
  const LogCase cases[] = {
      {"diffusion docked in a family-15 station", DockingStation("15", "STN000000015"), true},
      {"multi-gas docked in a family-12 station", DockingStation("12", "STN000000012"), true},
      {"family-22 diffusion", Detector("22", "DIF000000022")},
      {"multi-gas", Detector("11", "MGSIM0000011")},
      {"photo-ionisation", Detector("10", "PID000000001")},
      {"formaldehyde", Detector("9", "HCSIM0000009")},
      {"family-5 station", TestStation("5", "STN000000005")},
      {"family-12 station", TestStation("12", "STN000000012")},
  };
  for (const LogCase& c : cases) DownloadAndClear(c);
}

}  // namespace

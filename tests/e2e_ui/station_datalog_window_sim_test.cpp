// Station logs in the main window against dorod-instrument-sim: Download Log of stations that
// keep text records (families 5, 12, 15) and log files (family 16) and of a family-7 station's
// report folder lists the reports in the datalog page, shows their shaped texts and hands the
// shown text with the family's certificate kind to the dialog opener.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "communication/station_report_list.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/station/cal_station.h"
#include "support/recent_report_folder.h"
#include "support/recording_report_dialogs.h"
#include "support/run_command.h"
#include "support/station_datalog_view.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "vornedlg/ui_text.h"

namespace {

// Each test starts a simulated station of one family, opens the window on it through
// StationWindow, downloads or selects reports and compares the page with texts computed from the
// same fixture files. Those texts go through the shaping helpers also used here directly, so the
// comparisons show which shaping a family gets rather than prove the helpers themselves.
// Certificates and summaries end in a recording object, where the tests read the kind and text
// that were handed over. File dialogs are answered by the rig's prompt, whose answers have to be
// queued before the press that needs them.
std::filesystem::path Fixtures() { return TestSourceDir() / "fixtures" / "station_reports"; }

// Binary mode keeps each CR LF as it is. A missing file gives an empty string and no failure of
// its own.
std::string ReadFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text pane gives its lines back with LF alone, so "a\r\nb" has to be compared as "a\nb".
std::string Shown(std::string text) {
  std::erase(text, '\r');
  return text;
}

QStringList Labels(const CDlgDeviceDatalog& page) {
  QStringList labels;
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) labels << page.Tree()->topLevelItem(i)->text(0);
  return labels;
}

// The number is the row plus one, followed by the time formatted from the report's name.
QString Label(int number, const std::string& name) {
  return QString::number(number) + " " + QString::fromStdString(FormatSessionTime(name));
}

// The main window with the test station view in the station slot and a recording opener.
struct StationWindow {
  // Each stage records its success in opened and a failed one ends the constructor, so a test has
  // to assert opened before it uses the page.
  explicit StationWindow(std::vector<std::string> simArgs) : rig(std::move(simArgs)) {
    App();
    ListRecordsOfEveryDate();
    // Only the kGX800 slot gets the datalog view; its parent widget owns it and view merely points
    // to it. If that slot is never asked for, view stays null.
    opened = rig.Open([this](ViewSlot slot, QWidget* parent) -> DeviceView* {
      if (slot != ViewSlot::kGX800) return new DeviceView(parent);
      view = new StationDatalogView(parent);
      return view;
    });
    if (!opened) return;
    rig.Window().SetReportDialogs(&dialogs);
    // Exactly one station must be listed, since the first item is selected without looking at it.
    opened = rig.Search() && rig.Window().RootItem()->childCount() == 1;
    if (!opened) return;
    rig.Select(rig.Window().RootItem()->child(0));
    // A family-16 station is read once more on a worker before its pages show.
    opened = WaitFor(
        [this] { return rig.Window().Workers().Running() == 0 && rig.Button(VorneCtrl::kSearch)->isEnabled(); });
  }
  // Closes the window only if the start succeeded in full.
  ~StationWindow() {
    if (opened) rig.CloseWindow();
  }
  CDlgDeviceDatalog& Page() { return *view->Page(); }
  // Takes a zero-based row. The queued calls are served so that the page can react, but a log file
  // read on a worker has to be awaited by the caller.
  void SelectReport(int row) {
    Page().Tree()->setCurrentItem(Page().Tree()->topLevelItem(row));
    WaitForQueuedCalls();
  }
  // "Generate certificate" from the text pane's menu.
  bool GenerateCertificate() {
    // Emits the menu signal directly in place of a right click; the command is then looked up in
    // the menu, and the result is false if it could not be triggered.
    emit Page().TextPane()->customContextMenuRequested({5, 5});
    return TriggerMenuCommand(CDlgDeviceDatalog::kCertificateCommand);
  }

  // Declared before the rig and so destroyed after it, because the window holds its address.
  RecordingReportDialogs dialogs;
  WindowSimRig rig;
  StationDatalogView* view = nullptr;
  bool opened = false;
};

TEST(StationDatalogWindowSim, TextRecordsOfFamilies5And12And15) {
  const struct {
    int family;
    int kind;
  } cases[] = {{5, 0}, {12, 1}, {15, 2}};
  const std::string bump = ReadFixture(Fixtures() / "records" / "01_bump.txt");
  // Drops the header line with its CR LF; the pane and the certificate are expected to hold the
  // body only.
  const std::string body = bump.substr(bump.find("\r\n") + 2);
  for (const auto& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family));
    StationWindow w({"--family", std::to_string(c.family), "--sn", "STN000000042", "--station-reports",
                     (Fixtures() / "records").string()});
    ASSERT_TRUE(w.opened);
    ASSERT_NE(w.view, nullptr);
    EXPECT_EQ(w.rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
    // The fixture files are called 01_bump.txt and the like, so the names behind these labels
    // cannot come from the file names.
    EXPECT_EQ(Labels(w.Page()), (QStringList{Label(1, "STN000000042_BUMP_20261210_080910"),
                                             Label(2, "STN000000042_CAL_20261211_141516"),
                                             Label(3, "STN000000042_BUMPTEST_20261212_070605")}));
    w.SelectReport(0);
    // Family 5 has its own shaping; families 12 and 15 share the other one.
    const std::string shaped = c.family == 5 ? StripRawCountLines(body, true) : StripBumpCountLines(body);
    EXPECT_EQ(w.Page().TextPane()->toPlainText().toStdString(), Shown(shaped));
    // The expected text comes from the helper itself, so this makes sure that the count lines are
    // really gone from it.
    EXPECT_EQ(shaped.find("Span count"), std::string::npos);
    ASSERT_TRUE(w.GenerateCertificate());
    ASSERT_EQ(w.dialogs.certificates.size(), 1u);
    EXPECT_EQ(w.dialogs.certificates[0].kind, c.kind);
    // The certificate gets the shaped text with its CR LF line ends, unlike the pane.
    EXPECT_EQ(w.dialogs.certificates[0].text, shaped);
  }
}

// The downloaded records exported through the Export button (the selected record as shown)
// and the menu's whole export (every record as the station gave it, each closed by a dash line).
TEST(StationDatalogWindowSim, RecordsOfFamilies5And12Exported) {
  // In the order in which the station serves them, which is also the order of the whole export.
  const std::vector<std::string> names = {"01_bump.txt", "02_calibration.txt", "03_bump_lower.txt"};
  for (const int family : {5, 12}) {
    SCOPED_TRACE("family " + std::to_string(family));
    TempDir out;
    StationWindow w({"--family", std::to_string(family), "--sn", "STN000000042", "--station-reports",
                     (Fixtures() / "records").string()});
    ASSERT_TRUE(w.opened);
    ASSERT_NE(w.view, nullptr);
    EXPECT_EQ(w.rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
    ASSERT_EQ(w.Page().Tree()->topLevelItemCount(), 3);
    w.SelectReport(0);
    const QString one = QString::fromStdString((out.path() / "one.csv").string());
    const QString all = QString::fromStdString((out.path() / "all.csv").string());
    w.rig.Prompt().ExpectSaveFile(one).ExpectMessage(Prompt::Answer::kOk, UiText(190));
    FindById<QPushButton>(&w.Page(), CDlgDeviceDatalog::kExportId)->click();
    w.rig.Prompt().ExpectSaveFile(all).ExpectMessage(Prompt::Answer::kOk, UiText(190));
    emit w.Page().TextPane()->customContextMenuRequested({5, 5});
    ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceDatalog::kExportWholeCommand));
    EXPECT_TRUE(w.rig.Prompt().Done());

    std::string whole;
    std::string first;
    for (const std::string& name : names) {
      const std::string record = ReadFixture(Fixtures() / "records" / name);
      const std::size_t end = record.find("\r\n");
      const std::string header = record.substr(0, end);
      const std::string body = record.substr(end + 2);
      // True only for the first record, which is the one selected in row 0.
      if (first.empty()) {
        first = header + "\r\n" + (family == 5 ? StripRawCountLines(body, true) : StripBumpCountLines(body));
      }
      // The whole export keeps the count lines that the single export drops, and it closes each
      // record, the last one too, with the dash line.
      whole += header + "\r\n" + body + "\r\n----------------------------------\r\n";
    }
    EXPECT_EQ(ReadFixture(out.path() / "one.csv"), first);
    EXPECT_EQ(ReadFixture(out.path() / "all.csv"), whole);
    // Starts at -1, so a command that never sets it cannot pass as a success.
    int exitCode = -1;
    RunCommand("/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " +
                   (out.path() / "one.csv").string() + " " + (out.path() / "all.csv").string(),
               &exitCode);
    EXPECT_EQ(exitCode, 0);
  }
}

TEST(StationDatalogWindowSim, LogFilesOfFamily16AreReadWhenSelected) {
  StationWindow w({"--family", "16", "--sn", "STN000000016", "--station-reports", (Fixtures() / "logfiles").string()});
  ASSERT_TRUE(w.opened);
  // The window offers no Download Log for this family (its button stays hidden): the names are
  // read through the window's station model as the download worker reads them.
  EXPECT_TRUE(w.rig.Button(VorneCtrl::kDownload)->isHidden());
  auto* station = w.rig.FirstModel<CalStation>();
  ASSERT_NE(station, nullptr);
  // Done by the test itself on the window's model; ShowStationDatalog then fills the page from the
  // names it holds.
  ASSERT_TRUE(station->ReadLogFileNames());
  w.view->ShowStationDatalog();
  EXPECT_EQ(Labels(w.Page()), (QStringList{Label(1, "T4_BUMP_20261210_080910_BP"), Label(2, "T4_CAL_20261211_141516_CP"),
                                           Label(3, "T4_NOTIME_20261212")}));
  ASSERT_EQ(w.Page().Tree()->topLevelItemCount(), 3);
  EXPECT_TRUE(Labels(w.Page())[2].endsWith("01:01:01")) << "a name without its time";
  // Counted before the selection, so that the growth afterwards shows that the text was requested
  // from the station.
  const std::size_t requests = w.rig.Sim().JournalLines("request").size();
  w.SelectReport(1);
  // The read runs on a worker: first it has to end, then the queued calls bring its text to the
  // pane.
  ASSERT_TRUE(WaitFor([&] { return !w.Page().IsLogFileReadRunning(); }));
  WaitForQueuedCalls();
  EXPECT_GT(w.rig.Sim().JournalLines("request").size(), requests) << "read from the station";
  const std::string text = CsvReportToText(ReadFixture(Fixtures() / "logfiles" / "T4_CAL_20261211_141516_CP.TXT"));
  EXPECT_EQ(w.Page().TextPane()->toPlainText().toStdString(), Shown(text));
  EXPECT_EQ(BusyCounter().load(), 0);
  FindById<QPushButton>(&w.Page(), CDlgDeviceDatalog::kCertificateId)->click();
  ASSERT_EQ(w.dialogs.certificates.size(), 1u);
  EXPECT_EQ(w.dialogs.certificates[0].kind, 2);
  EXPECT_EQ(w.dialogs.certificates[0].text, text);
  EXPECT_FALSE(FindById<QPushButton>(&w.Page(), CDlgDeviceDatalog::kExportId)->isVisible());

  // While another operation holds the window the files are off; a selection that comes all the
  // same reads nothing, and the window says why.
  ASSERT_TRUE(WaitFor([&] { return !w.rig.Window().OperationHeld(); }));
  // Taken only after the window has released its hold, so no request of the earlier read can still
  // be added to it.
  const std::size_t before = w.rig.Sim().JournalLines("request").size();
  // The function runs while the window is held by an operation. The tree is disabled then, but
  // setting the current item from code still changes the selection.
  ASSERT_TRUE(w.rig.Window().PressForView([&] {
    EXPECT_FALSE(w.Page().Tree()->isEnabled());
    w.SelectReport(0);
    EXPECT_FALSE(w.Page().IsLogFileReadRunning());
    EXPECT_EQ(w.rig.StatusText(), UiText(196).toStdString());
  }));
  EXPECT_EQ(w.rig.Sim().JournalLines("request").size(), before);
  EXPECT_TRUE(w.rig.Prompt().Done());
  // The failed selection left no text to certify, so the press adds nothing to the one certificate
  // recorded before.
  FindById<QPushButton>(&w.Page(), CDlgDeviceDatalog::kCertificateId)->click();
  EXPECT_EQ(w.dialogs.certificates.size(), 1u) << "nothing was read for this selection";
}

TEST(StationDatalogWindowSim, Family7ReportFolderListsAndCertifies) {
  TempDir folder;
  CopyReportFolderDatedRecently(Fixtures() / "folder", folder.path());
  StationWindow w({"--family", "7", "--sn", "STN000000007"});
  ASSERT_TRUE(w.opened);
  // For this family the press asks for a folder, and the reports come from there and not from the
  // station.
  w.rig.Prompt().ExpectFolder(QString::fromStdString(folder.path().string()));
  EXPECT_EQ(w.rig.Press(VorneCtrl::kDownload), UiText(153).toStdString());
  ASSERT_EQ(w.Page().Tree()->topLevelItemCount(), 2);
  EXPECT_EQ(w.Page().ReportFolder(), folder.path());
  w.SelectReport(1);
  std::string label;
  ASSERT_TRUE(ReadWholeFile(folder.path() / "STN7_A.txt", label));
  EXPECT_EQ(w.Page().Tree()->topLevelItem(1)->text(0).toStdString(), label);
  const std::string text = ReadFixture(folder.path() / "STN7_A.txt");
  // The pane shows the label in place of the file's first two bytes, while the certificate below
  // gets the file's text unchanged.
  EXPECT_EQ(w.Page().TextPane()->toPlainText().toStdString(), Shown(label + text.substr(2)));
  FindById<QPushButton>(&w.Page(), CDlgDeviceDatalog::kCertificateId)->click();
  ASSERT_EQ(w.dialogs.certificates.size(), 1u);
  EXPECT_EQ(w.dialogs.certificates[0].kind, 0);
  EXPECT_EQ(w.dialogs.certificates[0].text, text);
  FindById<QPushButton>(&w.Page(), CDlgDeviceDatalog::kSummaryId)->click();
  ASSERT_EQ(w.dialogs.summaries.size(), 1u);
  // The summary is handed the folder as a whole, not the selected report.
  EXPECT_EQ(w.dialogs.summaries[0].folder, std::optional<std::string>(folder.path().string()));
  EXPECT_TRUE(w.rig.Prompt().Done());
}

}  // namespace

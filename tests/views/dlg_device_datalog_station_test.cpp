// The datalog page on a station: text records and report folders listed through the filters,
// the shaped texts a selection shows, the certificate kinds and the summary handed to the
// dialog opener.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "communication/station_report_list.h"
#include "model/station/cal_station.h"
#include "support/fake_report_disk.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"

namespace {

// The days filter counts back from this time: 3 days reach to 11 December 12:00, which keeps the
// fixture record of that day at 14:15:16 and drops the one of 10 December.
const LocalTime kNow = MakeLocalTime(2026, 12, 14, 12, 0, 0);

// Gives an instrument id that the station sorts into the wanted family. Ids of different families
// can be close: 7 and 16 differ in the last digit alone. A number without a case of its own falls
// to the family 9 id, so a new family needs a case here.
std::uint32_t FamilyId(int family) {
  switch (family) {
    case 5: return 0x00010F00;
    case 7: return 0x00030001;
    case 12: return 0x00040F01;
    case 15: return 0x00120F01;
    case 16: return 0x00030003;
    default: return 0x00110000;  // family 9
  }
}

// These files lie in the source tree, so a test that deletes reports works on copies in a TempDir.
std::filesystem::path Fixtures() { return TestSourceDir() / "fixtures" / "station_reports"; }

// Binary mode keeps the \r\n that FixtureRecords searches for and that the certificate texts are
// compared with.
std::string ReadFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fixture records as a download leaves them: the first line names the record.
std::vector<DatalogTextLine> FixtureRecords() {
  std::vector<DatalogTextLine> records;
  for (const std::string& name : ReportFolderEntries(Fixtures() / "records", false, ".txt")) {
    const std::string text = ReadFixture(Fixtures() / "records" / name);
    // A fixture needs a \r\n after its first line. Without one, find gives npos, and npos + 2
    // wraps round to 1, so the body would repeat the text from its second character.
    const std::size_t end = text.find("\r\n");
    records.push_back({text.substr(0, end), text.substr(end + 2)});
  }
  return records;
}

QStringList Labels(const CDlgDeviceDatalog& page) {
  QStringList labels;
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) labels << page.Tree()->topLevelItem(i)->text(0);
  return labels;
}

// The wait after the selection lets queued calls run, so that the pane and the buttons are up to
// date when the test reads them.
void Select(CDlgDeviceDatalog& page, int row) {
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(row));
  WaitForQueuedCalls();
}

// Looks the button up by its control id at each use, so tests work on the control the user would
// click rather than on a member of the page.
QPushButton* Button(CDlgDeviceDatalog& page, int id) { return FindById<QPushButton>(&page, id); }
QComboBox* Combo(CDlgDeviceDatalog& page, int id) { return FindById<QComboBox>(&page, id); }

// The text the pane shows of an 8-bit text: it keeps line feeds only.
std::string Shown(std::string text) {
  std::erase(text, '\r');
  return text;
}

// A shown page attached to a station of one family, with its tree not yet filled: the test adds
// records or a folder first and then calls the fill itself. The page is the last member, so it is
// destroyed before the station and the host it points to.
struct StationPage {
  explicit StationPage(int family) {
    // Each new StationPage resets both filters. A test that wants other values has to set them
    // after building it and before filling the tree.
    GetSettingsStore().SetLogDays("All");
    GetSettingsStore().SetLogFilter("0");
    station.SetInstrumentId(FamilyId(family));
    page.SetHost(&host);
    page.SetClock([] { return kNow; });
    page.SetDateLocale("en_US.UTF-8");
    page.AttachGX800(&station);
    page.resize(900, 500);
    page.show();
  }
  // Initialized before the other members, so the application exists by the time the page, a
  // widget, is constructed.
  bool app = (TestApp(), true);
  CalStation station;
  RecordingViewHost host;
  CDlgDeviceDatalog page;
};

TEST(DatalogPageStation, RecordsOfEachFamilyListShowAndCertify) {
  const std::vector<DatalogTextLine> records = FixtureRecords();
  ASSERT_EQ(records.size(), 3u);
  // The kind is the value handed to the certificate dialog. Family 9 stands for stations whose
  // records are listed but neither shown nor certified.
  const struct {
    int family;
    int kind;  // -1: no certificate
  } cases[] = {{5, 0}, {7, 0}, {12, 1}, {15, 2}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family));
    StationPage s(c.family);
    // A fresh copy for each case, because the end of the case cuts the station's list down to two.
    s.station.StationLogRecords() = records;
    s.page.FillTreeFromStation();
    // A label is the row number, the word after the time in the record's header, and that time
    // rewritten for the en_US locale.
    EXPECT_EQ(Labels(s.page), (QStringList{"1 BUMP 12/10/2026 08:09:10", "2 CAL 12/11/2026 14:15:16",
                                           "3 BUMPTEST 12/12/2026 07:06:05"}));
    EXPECT_TRUE(Button(s.page, CDlgDeviceDatalog::kSummaryId)->isEnabled());
    // The summary covers the list and is on as soon as there are records; the certificate needs a
    // selected row.
    EXPECT_FALSE(Button(s.page, CDlgDeviceDatalog::kCertificateId)->isEnabled());

    Select(s.page, 0);
    const std::string& body = records[0].body;
    std::string want;
    // Builds the expected text with the same functions that shape it for the pane: these two
    // families drop the raw count lines, the next two the count lines of a bump. For family 9 it
    // stays empty.
    if (c.family == 5 || c.family == 7) want = StripRawCountLines(body, true);  // a bump report
    if (c.family == 12 || c.family == 15) want = StripBumpCountLines(body);     // bump before sensors
    if (c.kind >= 0) {
      EXPECT_EQ(s.page.TextPane()->toPlainText().toStdString(), Shown(want));
      // Guards against both sides being wrong together: the comparison above would still pass if
      // the shared function stopped removing the count lines.
      EXPECT_EQ(want.find("Air count"), std::string::npos);
    } else {
      EXPECT_TRUE(s.page.TextPane()->toPlainText().isEmpty()) << "other families are not shown";
    }
    // Also on for family 9; there it is the click that opens nothing.
    EXPECT_TRUE(Button(s.page, CDlgDeviceDatalog::kCertificateId)->isEnabled());

    Button(s.page, CDlgDeviceDatalog::kCertificateId)->click();
    if (c.kind < 0) {
      EXPECT_TRUE(s.host.dialogs.certificates.empty());
      continue;
    }
    ASSERT_EQ(s.host.dialogs.certificates.size(), 1u);
    EXPECT_EQ(s.host.dialogs.certificates[0].kind, c.kind);
    // The certificate gets the shaped text with its \r still in it, unlike the pane, so this
    // compares with want itself and not with Shown(want).
    EXPECT_EQ(s.host.dialogs.certificates[0].text, want);

    // The clicked entry's own record, checked against the list shown now.
    Select(s.page, 2);
    // Row 2 is selected but the list now ends at index 1, so the click must find no record and
    // open nothing. The count stays at 1 from the first certificate.
    s.station.StationLogRecords().resize(2);
    Button(s.page, CDlgDeviceDatalog::kCertificateId)->click();
    EXPECT_EQ(s.host.dialogs.certificates.size(), 1u) << "the record is gone";
    s.page.Tree()->clearSelection();
    Button(s.page, CDlgDeviceDatalog::kCertificateId)->click();
    EXPECT_EQ(s.host.dialogs.certificates.size(), 1u) << "nothing selected";
  }
}

TEST(DatalogPageStation, FiltersRefillFromTheStation) {
  StationPage s(12);
  s.station.StationLogRecords() = FixtureRecords();
  s.page.FillTreeFromStation();
  auto* filter = Combo(s.page, CDlgDeviceDatalog::kFilterId);
  // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the test
  // emits it itself. The page acts on that signal.
  filter->setCurrentIndex(4);  // failed bumps
  emit filter->activated(4);
  // The first record's "Bump Result:" is not the key these families read: a failed bump.
  EXPECT_EQ(Labels(s.page), (QStringList{"1 BUMP 12/10/2026 08:09:10", "3 BUMPTEST 12/12/2026 07:06:05"}))
      << "numbers keep their gaps";
  std::string stored;
  ASSERT_TRUE(GetSettingsStore().GetLogFilter(stored));
  // The setting holds the row number of the filter as text.
  EXPECT_EQ(stored, "4");
  filter->setCurrentIndex(1);  // passed calibrations
  emit filter->activated(1);
  EXPECT_EQ(Labels(s.page), QStringList{"2 CAL 12/11/2026 14:15:16"});
  // Back to row 0, which shows every record, so that the days filter below is tested alone.
  filter->setCurrentIndex(0);
  emit filter->activated(0);
  auto* days = Combo(s.page, CDlgDeviceDatalog::kLastDaysId);
  days->setCurrentIndex(3);  // 3 days: from 11 December, 12:00
  emit days->activated(3);
  EXPECT_EQ(s.page.GetLastDays(), 3);
  EXPECT_EQ(Labels(s.page), (QStringList{"2 CAL 12/11/2026 14:15:16", "3 BUMPTEST 12/12/2026 07:06:05"}));
}

TEST(DatalogPageStation, CombosFollowTheFamilyAndTheCount) {
  TestApp();
  GetSettingsStore().SetLogDays("All");
  GetSettingsStore().SetLogFilter("0");
  RecordingViewHost host;
  CDlgDeviceDatalog page;
  page.SetHost(&host);
  // isVisible() is false for a child of a hidden window, so without this the check that the export
  // button is visible could not pass.
  page.show();
  CalStation logFiles;
  logFiles.SetInstrumentId(FamilyId(16));
  page.AttachGX800(&logFiles);
  page.FillTreeFromStation();
  auto* days = Combo(page, CDlgDeviceDatalog::kLastDaysId);
  // For a station with log files the list of days is shorter and ends at 30; the count of 15
  // further down shows that the rows are put back for another family.
  EXPECT_EQ(days->count(), 10);
  EXPECT_EQ(days->itemText(9), "30");
  EXPECT_FALSE(Button(page, CDlgDeviceDatalog::kExportId)->isVisible());
  EXPECT_FALSE(days->isEnabled()) << "no log files";
  EXPECT_FALSE(Combo(page, CDlgDeviceDatalog::kFilterId)->isEnabled());
  EXPECT_FALSE(Button(page, CDlgDeviceDatalog::kSummaryId)->isEnabled());

  // A second station on the same page, to show that nothing set up for the first one is left
  // behind.
  CalStation records;
  records.SetInstrumentId(FamilyId(5));
  page.AttachGX800(&records);
  page.FillTreeFromStation();
  EXPECT_EQ(days->count(), 15) << "a later station has every row again";
  EXPECT_FALSE(days->isEnabled()) << "no records";
  EXPECT_FALSE(Button(page, CDlgDeviceDatalog::kSummaryId)->isEnabled());
  // The records arrive after the station was attached; the fill that follows is what turns the
  // combos on again.
  records.StationLogRecords() = FixtureRecords();
  page.FillTreeFromStation();
  EXPECT_TRUE(days->isEnabled());
  EXPECT_TRUE(Combo(page, CDlgDeviceDatalog::kFilterId)->isEnabled());
  Select(page, 1);
  EXPECT_TRUE(Button(page, CDlgDeviceDatalog::kExportId)->isVisible());
}

TEST(DatalogPageStation, ReportFolderListsShowsAndCertifies) {
  TempDir dir;
  for (const auto& file : std::filesystem::directory_iterator(Fixtures() / "folder")) {
    std::filesystem::copy_file(file.path(), dir.path() / file.path().filename());
  }
  // Family 15 certifies a report file as kind 1, whereas its records above are kind 2, so the kind
  // depends on the source of the text as well as on the family.
  const struct {
    int family;
    int kind;
  } cases[] = {{7, 0}, {12, 1}, {15, 1}, {9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family));
    StationPage s(c.family);
    // The listing runs with the reports marked as not ready and is released afterwards; while the
    // mark is off, the right click at the end of the case does nothing.
    s.page.SetReportsReady(false);
    s.page.ListStationReports(dir.path());
    s.page.SetReportsReady(true);
    // Files are listed with the newest first and without row numbers, so row 1 is the older
    // report, STN7_A.txt.
    EXPECT_EQ(Labels(s.page), (QStringList{"GX600A000778 12/11/2026 16:17:18", "GX600A000777 12/09/2026 10:15:30"}));
    EXPECT_TRUE(Button(s.page, CDlgDeviceDatalog::kSummaryId)->isEnabled());
    Select(s.page, 1);
    const std::string text = ReadFixture(dir.path() / "STN7_A.txt");
    // The pane shows the label in place of the first two bytes of the file. This holds for family
    // 9 too, whose downloaded records are not shown.
    const std::string shown = Shown("GX600A000777 12/09/2026 10:15:30" + text.substr(2));
    EXPECT_EQ(s.page.TextPane()->toPlainText().toStdString(), shown);
    if (c.family == 9) {
      Button(s.page, CDlgDeviceDatalog::kCertificateId)->click();
      EXPECT_TRUE(s.host.dialogs.certificates.empty());
      continue;
    }
    // The right click on the text pane certifies the selected report, the whole file.
    emit s.page.TextPane()->customContextMenuRequested({5, 5});
    ASSERT_EQ(s.host.dialogs.certificates.size(), 1u);
    EXPECT_EQ(s.host.dialogs.certificates[0].kind, c.kind);
    // The certificate gets the file unchanged, including the two bytes and the \r that the pane
    // leaves out.
    EXPECT_EQ(s.host.dialogs.certificates[0].text, text);
    Button(s.page, CDlgDeviceDatalog::kCertificateId)->click();
    EXPECT_EQ(s.host.dialogs.certificates.size(), 2u);
    s.page.SetReportsReady(false);
    emit s.page.TextPane()->customContextMenuRequested({5, 5});
    EXPECT_EQ(s.host.dialogs.certificates.size(), 2u) << "reports not ready";
    EXPECT_EQ(OpenMenu(), nullptr);
  }
}

TEST(DatalogPageStation, ReportDeletedAfterListingOpensNothing) {
  TempDir dir;
  std::filesystem::copy_file(Fixtures() / "folder" / "STN7_A.txt", dir.path() / "a.txt");
  std::filesystem::copy_file(Fixtures() / "folder" / "STN7_B.TXT", dir.path() / "b.txt");
  StationPage s(12);
  s.page.ListStationReports(dir.path());
  ASSERT_EQ(s.page.Tree()->topLevelItemCount(), 2);
  // Row 0 is the newer report, which is b.txt, the file removed below.
  Select(s.page, 0);
  const QString before = s.page.TextPane()->toPlainText();
  std::filesystem::remove(dir.path() / "b.txt");
  // Clears what the listing and the selection recorded, so the comparison below covers the click
  // alone.
  s.host.ClearCalls();
  Button(s.page, CDlgDeviceDatalog::kCertificateId)->click();
  // The second number is the system's error for a file that does not exist. The click reads the
  // file again instead of using the text already in the pane, which is why the removal is noticed.
  EXPECT_EQ(s.host.Calls(), std::vector<std::string>{"ShowErrorCode(12, 2)"});
  EXPECT_TRUE(s.host.dialogs.certificates.empty());
  EXPECT_EQ(s.page.TextPane()->toPlainText(), before);
  // An unreadable file is not listed at all.
  s.page.ListStationReports(dir.path());
  EXPECT_EQ(Labels(s.page), QStringList{"GX600A000777 12/09/2026 10:15:30"});
}

TEST(DatalogPageStation, DiskCertificatesByDiskAndPath) {
  TestApp();
  GetSettingsStore().SetLogDays("All");
  GetSettingsStore().SetLogFilter("0");
  const std::string stationText = StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n");
  const std::string csvText = "\r\nBP\r\nOverview,=\"1\"\r\n";
  // The kind depends on the disk and on the way the certificate is asked for: on disk 0x30001 the
  // button gives 0 and the command 6, while the CSV disks give 6 in the cases tried.
  const struct {
    std::uint32_t id;
    bool command;
    int kind;
  } cases[] = {{0x30001, false, 0}, {0x30001, true, 6}, {0x30002, false, 6}, {0x30003, true, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.command ? " command" : " button"));
    FakeReportDisk disk(c.id);
    // The identity of the disk decides its layout: 0x30001 holds station reports as text files,
    // the others CSV files under a serial and a month.
    if (c.id == 0x30001) {
      disk.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"), stationText);
    } else {
      disk.Csv("AB12CD34", "202403", "05101530.CSV", csvText);
    }
    RecordingViewHost host;
    CDlgDeviceDatalog page;
    page.SetHost(&host);
    page.SetClock([] { return kNow; });
    page.show();
    // The load gives back one busy count when it ends, so the caller has to raise it first. Letter
    // and folder must also be set before the load starts.
    host.RaiseBusy();
    page.SetDriveLetter('E');
    page.SetDiskFolder(disk.Root());
    page.StartDiskLoad();
    ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsDiskListingReady(); }));
    ASSERT_EQ(page.Tree()->topLevelItemCount(), 1);
    Select(page, 0);
    if (c.command) {
      page.OnGenerateCertificate();
    } else {
      Button(page, CDlgDeviceDatalog::kCertificateId)->click();
    }
    ASSERT_EQ(host.dialogs.certificates.size(), 1u);
    EXPECT_EQ(host.dialogs.certificates[0].kind, c.kind);
    // The dialog gets the whole file here as well, with the leading bytes that the pane leaves
    // out.
    EXPECT_EQ(host.dialogs.certificates[0].text, c.id == 0x30001 ? stationText : csvText);

    Button(page, CDlgDeviceDatalog::kSummaryId)->click();
    ASSERT_EQ(host.dialogs.summaries.size(), 1u);
    // A summary of a disk is given the disk's root and no product; the summary of a station
    // further down is the reverse.
    EXPECT_EQ(host.dialogs.summaries[0].source, std::optional<std::filesystem::path>(disk.Root()));
    EXPECT_EQ(host.dialogs.summaries[0].product, nullptr);
    EXPECT_TRUE(host.dialogs.summaries[0].ran);
  }
}

TEST(DatalogPageStation, SummaryOfAStationAndItsResults) {
  TempDir dir;
  // Results 1, 2 and 8 are normal ways for the summary dialog to close; the others tried, with 0
  // and -1 among them, bring up the error message.
  const struct {
    int result;
    bool error;
  } cases[] = {{1, false}, {2, false}, {8, false}, {0, true}, {-1, true}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    StationPage s(7);
    // Set after StationPage, whose constructor stores "0" and "All", and before the listing, so
    // that the dialog is given 3 and 30.
    GetSettingsStore().SetLogFilter("3");
    GetSettingsStore().SetLogDays("30");
    // The folder is empty, yet the summary still opens and is told which folder was listed.
    s.page.ListStationReports(dir.path());
    s.host.dialogs.summaryResult = c.result;
    // The message is scripted for the error cases alone; the check of Done() at the end of the
    // case shows that it was then really given.
    if (c.error) s.host.prompt.ExpectMessage(Prompt::Answer::kOk, "Close Summary error!");
    s.page.OnBnClickedSummary();
    ASSERT_EQ(s.host.dialogs.summaries.size(), 1u);
    const auto& summary = s.host.dialogs.summaries[0];
    EXPECT_EQ(summary.days, 30);
    EXPECT_EQ(summary.filterId, 3);
    EXPECT_FALSE(summary.sourceSet);
    EXPECT_EQ(summary.product, &s.station);
    EXPECT_EQ(summary.folder, std::optional<std::string>(dir.path().string()));
    EXPECT_TRUE(s.host.prompt.Done());
  }
  // Stations that keep their reports themselves give no folder.
  StationPage s(12);
  s.page.OnBnClickedSummary();
  ASSERT_EQ(s.host.dialogs.summaries.size(), 1u);
  EXPECT_EQ(s.host.dialogs.summaries[0].folder, std::nullopt);
}

// A family-16 station's log file is read from the station as it is picked: while any operation
// holds the window the tree that picks it is off. Downloaded records are only looked at: their
// tree, and their Summary, stay on. The page's own browsing switch still counts after the hold.
TEST(DatalogPageStation, PickingAFileToReadFromTheStationIsOffWhileTheWindowIsHeld) {
  const struct {
    int family;
    bool treeWhileHeld;
  } cases[] = {{16, false}, {5, true}, {12, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.family));
    StationPage s(c.family);
    if (c.family != 16) s.station.StationLogRecords() = FixtureRecords();
    s.page.FillTreeFromStation();
    QTreeWidget* tree = s.page.Tree();
    QPushButton* summary = Button(s.page, CDlgDeviceDatalog::kSummaryId);
    const bool summaryBefore = summary->isEnabled();
    EXPECT_EQ(summaryBefore, c.family != 16) << "a station without log file names has no summary";
    EXPECT_TRUE(tree->isEnabled());
    // Press runs the lambda while the host holds the window, so the checks inside see the page as
    // it is during an operation.
    ASSERT_TRUE(s.host.Press([&] {
      EXPECT_EQ(tree->isEnabled(), c.treeWhileHeld);
      EXPECT_EQ(summary->isEnabled(), summaryBefore);
      if (c.family == 16) RenderPage(&s.page, "datalog_page_log_files_while_held");
    }));
    EXPECT_TRUE(tree->isEnabled());
    // The page's own switch and the hold are separate reasons for the tree to be off. The end of a
    // hold must not turn on a tree that the page had switched off, so the tree is checked again
    // after an empty hold.
    s.page.SetBrowsingEnabled(false);
    ASSERT_TRUE(s.host.Press([] {}));
    EXPECT_FALSE(tree->isEnabled());
    s.page.SetBrowsingEnabled(true);
    EXPECT_TRUE(tree->isEnabled());
  }
}

// While the window is held an operation's worker rewrites the station record (its id with the
// rest of what it reads): the hold watch, on this thread, goes by the family the station had as
// it was attached and never reads the record, whatever it holds by then.
TEST(DatalogPageStation, TheHoldGoesByTheFamilyTheStationWasAttachedWith) {
  // Both directions are needed: 16 rewritten as 5 must still turn the tree off, and 5 rewritten as
  // 16 must leave it on. A hold that read the id again would fail both.
  const struct {
    int attached;
    int rewritten;
    bool treeWhileHeld;
  } cases[] = {{16, 5, false}, {5, 16, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("family " + std::to_string(c.attached) + " rewritten as " + std::to_string(c.rewritten));
    StationPage s(c.attached);
    s.page.FillTreeFromStation();
    QTreeWidget* tree = s.page.Tree();
    // The id changes after the station was attached and before the hold begins, with no new attach
    // or fill in between.
    s.station.SetInstrumentId(FamilyId(c.rewritten));
    ASSERT_TRUE(s.host.Press([&] { EXPECT_EQ(tree->isEnabled(), c.treeWhileHeld); }));
    EXPECT_TRUE(tree->isEnabled());
  }
}

TEST(DatalogPageStation, LooksRight) {
  {
    // The inner block destroys this page before the second one is built, so that one page exists
    // at a time.
    StationPage s(5);
    s.station.StationLogRecords() = FixtureRecords();
    s.page.FillTreeFromStation();
    Select(s.page, 0);
    RenderPage(&s.page, "datalog_page_station_records");
  }
  StationPage s(7);
  // Lists the source folder directly, since nothing here changes or deletes its files.
  s.page.ListStationReports(Fixtures() / "folder");
  Select(s.page, 0);
  RenderPage(&s.page, "datalog_page_station_report_folder");
}

}  // namespace

// The datalog page listing the reports of a USB disk: labels and item data under the filters,
// the busy count given back once per load whatever ends it, stop, restart and close during a
// long listing, and the text of a selected report.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "communication/udisk_report_files.h"
#include "support/fake_report_disk.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"

namespace {

const LocalTime kNow = MakeLocalTime(2024, 3, 10, 12, 0, 0);

QStringList Labels(const CDlgDeviceDatalog& page) {
  QStringList labels;
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) labels << page.Tree()->topLevelItem(i)->text(0);
  return labels;
}

std::vector<int> Data(const CDlgDeviceDatalog& page) {
  std::vector<int> data;
  for (int i = 0; i < page.Tree()->topLevelItemCount(); ++i) {
    data.push_back(page.Tree()->topLevelItem(i)->data(0, Qt::UserRole).toInt());
  }
  return data;
}

int Succeeded(const RecordingViewHost& host) {
  const auto calls = host.Calls();
  return static_cast<int>(std::count(calls.begin(), calls.end(), "OperationSucceeded"));
}

// What a USB-disk view does: raise the count, give the page the disk, start the load.
void Load(CDlgDeviceDatalog& page, RecordingViewHost& host, const FakeReportDisk& disk) {
  host.RaiseBusy();
  page.SetDriveLetter('E');
  page.SetDiskFolder(disk.Root());
  page.StartDiskLoad();
}

bool WaitForLoads(RecordingViewHost& host, int loads) {
  return ProcessEventsUntil([&] { return Succeeded(host) == loads; }) && host.BusyCount() == 0;
}

TEST(DatalogPageDisk, FiveReportsWithTheSecondFilteredOut) {
  TestApp();
  GetSettingsStore().SetLogDays("All");
  GetSettingsStore().SetLogFilter("1");  // passed calibrations
  FakeReportDisk disk(0x30002);
  const char* names[] = {"09080005.CSV", "09080004.CSV", "09080003.CSV", "09080002.CSV", "09080001.CSV"};
  for (const char* name : names) disk.Csv("AB12CD34", "202403", name, name == names[1] ? "\r\nCF\r\n" : "\r\nCP\r\n");
  disk.Csv("AB12CD34", "202403", "bad.CSV", "\r\nCP\r\n");
  RecordingViewHost host;
  CDlgDeviceDatalog page;
  page.SetHost(&host);
  page.SetClock([] { return kNow; });
  Load(page, host, disk);
  ASSERT_TRUE(WaitForLoads(host, 1));
  EXPECT_EQ(Labels(page), (QStringList{"1 M020AB12CD34_20240309_080005", "3 M020AB12CD34_20240309_080003",
                                       "4 M020AB12CD34_20240309_080002", "5 M020AB12CD34_20240309_080001"}));
  EXPECT_EQ(Data(page), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_TRUE(page.IsDiskListingReady());
  EXPECT_EQ(page.GetLoaderState(), CDlgDeviceDatalog::kLoaderDone);
  EXPECT_EQ(page.GetFilterId(), 1);

  // The filters refill from the entries; a Last-days row applies at once.
  auto* filter = FindById<QComboBox>(&page, CDlgDeviceDatalog::kFilterId);
  filter->setCurrentIndex(0);
  emit filter->activated(0);
  EXPECT_EQ(Data(page), (std::vector<int>{0, 1, 2, 3, 4}));
  auto* days = FindById<QComboBox>(&page, CDlgDeviceDatalog::kLastDaysId);
  days->setCurrentIndex(1);
  emit days->activated(1);
  EXPECT_EQ(page.GetLastDays(), 1);
  EXPECT_EQ(Data(page), (std::vector<int>{})) << "the day before at 08:00 is more than a day ago";
  days->setCurrentIndex(2);
  emit days->activated(2);
  EXPECT_EQ(Data(page), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(host.prompt.Done());
}

TEST(DatalogPageDisk, StationReportsShowTheirText) {
  TestApp();
  GetSettingsStore().SetLogDays("All");
  GetSettingsStore().SetLogFilter("0");
  FakeReportDisk disk(0x30001);
  const std::string text = StationReportText("ABCDEFGHIJKL", "2024-03-05 10:15:30", "Bump Result:Pass\r\n");
  disk.Txt("GX800T1_202403", StationReportName("ABCDEFGHIJKL", "202403", "05101530"), text);
  RecordingViewHost host;
  CDlgDeviceDatalog page;
  page.SetHost(&host);
  page.SetDateLocale("en_US.UTF-8");
  page.SetClock([] { return kNow; });
  Load(page, host, disk);
  ASSERT_TRUE(WaitForLoads(host, 1));
  ASSERT_EQ(Labels(page), QStringList{"1 ABCDEFGHIJKL 03/05/2024 10:15:30"});
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  std::string shown = "ABCDEFGHIJKL 03/05/2024 10:15:30" + text.substr(2);
  shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());  // the pane keeps line feeds
  EXPECT_EQ(page.TextPane()->toPlainText().toStdString(), shown) << "label, then the file from its third byte";
  RenderPage(&page, "datalog_page_station_disk");

  // A file gone since the listing: the error code of a file that cannot be opened.
  std::filesystem::remove(disk.Root() / "GX800T1_202403" / StationReportName("ABCDEFGHIJKL", "202403", "05101530"));
  page.Tree()->clearSelection();
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  const auto calls = host.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowErrorCode(12, " + std::to_string(ENOENT) + ")"), calls.end());
}

TEST(DatalogPageDisk, DisksWithoutReports) {
  TestApp();
  RecordingViewHost host;
  CDlgDeviceDatalog page;
  page.SetHost(&host);
  {
    FakeReportDisk reports(0x30002);  // no REPORTS folder
    Load(page, host, reports);
    ASSERT_TRUE(WaitForLoads(host, 1));
    EXPECT_TRUE(std::filesystem::is_directory(reports.Root() / "REPORTS"));
    EXPECT_EQ(page.Tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(page.IsDiskListingReady());
    EXPECT_EQ(page.GetLoaderState(), CDlgDeviceDatalog::kLoaderIdle);
  }
  {
    FakeReportDisk other(0x12345);
    Load(page, host, other);
    ASSERT_TRUE(WaitForLoads(host, 2));
  }
  {
    FakeReportDisk none(std::nullopt);  // no identity file: not a report disk, quietly
    Load(page, host, none);
    ASSERT_TRUE(WaitForLoads(host, 3));
  }
  {
    FakeReportDisk shortId(std::nullopt);  // an identity file that cannot be read: a message
    FakeReportDisk::Write(shortId.Root() / "KIVREL.DAT", "ab");
    host.prompt.ExpectMessage(Prompt::Answer::kOk);
    Load(page, host, shortId);
    ASSERT_TRUE(WaitForLoads(host, 4));
    WaitForQueuedCalls();
  }
  EXPECT_TRUE(host.prompt.Done());
}

// Between loads: a Last-days text that names no row keeps the days of the last load, and a disk
// of neither kind leaves the tree, whose reports still open from their own disk.
TEST(DatalogPageDisk, SettingsAndDisksBetweenLoads) {
  TestApp();
  GetSettingsStore().SetLogFilter("0");
  FakeReportDisk disk(0x30002);
  disk.Csv("AB12CD34", "202403", "09080000.CSV", "\r\nCP,yesterday\r\n");  // 1 day 4 hours ago
  disk.Csv("AB12CD34", "202403", "01080000.CSV", "\r\nCP,nine days\r\n");
  RecordingViewHost host;
  CDlgDeviceDatalog page;
  page.SetHost(&host);
  page.SetClock([] { return kNow; });
  GetSettingsStore().SetLogDays("7");
  Load(page, host, disk);
  ASSERT_TRUE(WaitForLoads(host, 1));
  EXPECT_EQ(page.GetLastDays(), 7);
  EXPECT_EQ(Data(page), (std::vector<int>{0}));

  GetSettingsStore().SetLogDays("8");  // not a row of the table
  Load(page, host, disk);
  ASSERT_TRUE(WaitForLoads(host, 2));
  EXPECT_EQ(page.GetLastDays(), 7);
  EXPECT_EQ(Data(page), (std::vector<int>{0})) << "the nine-day-old report stays out";

  FakeReportDisk other(0x12345);
  Load(page, host, other);
  ASSERT_TRUE(WaitForLoads(host, 3));
  EXPECT_EQ(Data(page), (std::vector<int>{0}));
  page.Tree()->setCurrentItem(page.Tree()->topLevelItem(0));
  EXPECT_EQ(page.TextPane()->toPlainText().toStdString(), "CP,yesterday\n");
}

FakeReportDisk& ManyReports() {
  static FakeReportDisk disk(0x30002);
  static const bool made = [] {
    for (int i = 0; i < 10000; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%02d%06d.CSV", 1 + i % 28, i % 1000000);
      disk.Csv("SN" + std::to_string(100000 + i / 1000), "202403", name, "\r\nCP\r\n");
    }
    return true;
  }();
  (void)made;
  return disk;
}

// Stop, restart and close while a listing of 10 000 reports runs: the count is where it was
// before each load, and each load reports its end once.
TEST(DatalogPageDisk, StopRestartAndCloseDuringAListing) {
  TestApp();
  GetSettingsStore().SetLogDays("All");
  GetSettingsStore().SetLogFilter("1");  // every entry's file is read
  FakeReportDisk& disk = ManyReports();
  RecordingViewHost host;
  {
    CDlgDeviceDatalog page;
    page.SetHost(&host);
    Load(page, host, disk);
    // Stopped while listing, or (on a machine that lists faster than it serves events) after.
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return page.GetLoaderState() == CDlgDeviceDatalog::kLoaderListing || Succeeded(host) == 1; }));
    page.StopDiskLoad();
    ASSERT_TRUE(WaitForLoads(host, 1));
    EXPECT_TRUE(page.IsDiskListingReady());
    EXPECT_LE(page.Tree()->topLevelItemCount(), 10000);

    Load(page, host, disk);
    Load(page, host, disk);  // a restart ends the first before the second begins
    ASSERT_TRUE(WaitForLoads(host, 3));
    EXPECT_EQ(page.Tree()->topLevelItemCount(), 10000);
    EXPECT_EQ(page.DiskEntries().size(), 10000u);

    Load(page, host, disk);
  }  // closed while listing
  ASSERT_TRUE(WaitForLoads(host, 4));
  EXPECT_EQ(host.BusyCount(), 0);
}

}  // namespace

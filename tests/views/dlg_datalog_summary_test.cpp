// The summary dialog: the list it fills from a disk, station records and a report folder (rows,
// order, index), its columns and controls, the export with its messages and failures, and the
// rendered page.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/station/cal_station.h"
#include "report/summary_csv.h"
#include "support/fake_prompt.h"
#include "support/fake_report_disk.h"
#include "support/render_page.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/dlg_datalog_summary.h"
#include "vornedlg/ui_text.h"

namespace {

// Runs the summary dialog against reports on a fake disk or records of a station, with the clock
// held at noon on 10 June 2024. The fixture writes three CSV reports, and its Dialog() helper sets
// the source and calls OnInitDialog, after which the list is ready to be read. Tests find the
// controls by id, compare rows as display texts, and queue the answers to the file box and the
// messages before they click Export. The written file is then compared with SummaryCsvText() of
// the dialog's own rows.
const LocalTime kNow = MakeLocalTime(2024, 6, 10, 12, 0, 0);

// The key comes with its comma, so Sensor(1, "CO ppm", "Bump result,", "Pass") ends in the line
// "Bump result,Pass".
std::string Sensor(int n, const std::string& type, const std::string& key, const std::string& result) {
  return "Sensor " + std::to_string(n) + "#\r\nSensor type," + type + "\r\n" + key + result + "\r\n";
}

// A docking unit's CSV report: the first line's marker (BP, BF, CP, CF) says what it holds.
std::string CsvReport(const std::string& stamp, const std::string& marker, const std::string& serial,
                      const std::string& location) {
  // The marker's first letter picks the kind of result and its second the outcome: "CF" gives
  // "Calibration result,Fail".
  const std::string key = marker[0] == 'B' ? "Bump result," : "Calibration result,";
  // The stamp is cut at fixed places, skipping the underscore at index 8: "20240605_101530"
  // becomes "2024-06-05 10:15:30". Only "CF" also fails a sensor, H2S; a "BF" report fails as a
  // whole while its three sensors pass.
  return "\r\nGX920_B_" + stamp + "," + marker + "\r\nSN,=\"DOX0000001\"\r\nFirmware ver,2.04\r\nTime,=\"" +
         stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
         stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + "\"\r\n" + key + (marker[1] == 'P' ? "Pass" : "Fail") + "\r\nTest location," + location +
         "\r\nDetector info\r\nSN,=\"" + serial + "\"\r\nFirmware ver,1.10\r\nBuzzer,Pass\r\nLed,Pass\r\n" +
         Sensor(1, "CO ppm", key, "Pass") + Sensor(2, "H2S ppm", key, marker == "CF" ? "Fail" : "Pass") +
         Sensor(3, "O2 %VOL", key, "Pass") + "Gas bottle lot,=\"L24-0117\"\r\nGas bottle lot,=\"L24-0342\"\r\n";
}

// Binary mode keeps each "\r\n" as it was written, so exported text can be compared byte for byte.
// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

QStringList RowTexts(const QTableView* list, int row) {
  QStringList texts;
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    texts << list->model()->index(row, column).data().toString();
  }
  return texts;
}

class SummaryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The reports are written in neither date order (5 June, 9 June, 1 May), so the order seen in
    // the list is not simply that of writing. Folder and file name repeat the stamp:
    // 20240605_101530 lies in 202406 as 05101530.CSV.
    disk.Csv("DOX00001", "202406", "05101530.CSV", CsvReport("20240605_101530", "CF", "GX9000000101", "Plant 2, bay 4"));
    disk.Csv("DOX00001", "202406", "09120000.CSV", CsvReport("20240609_120000", "BP", "GX9000000102", "Workshop"));
    disk.Csv("DOX00001", "202405", "01080000.CSV", CsvReport("20240501_080000", "BF", "GX9000000103", "Yard"));
  }
  // With 0 days even the May report is listed, and filter 0 takes every outcome. The dialog is
  // given the address of the fixture's prompt, so it has to be gone before the fixture is; the
  // tests keep it in a local variable.
  std::unique_ptr<CDlgDatalogSummary> Dialog(int days, int filter) {
    auto dialog = std::make_unique<CDlgDatalogSummary>(static_cast<std::int16_t>(days), static_cast<std::int16_t>(filter),
                                                       &prompt, nullptr,
                                                       CDlgDatalogSummary::Options{[] { return kNow; }, "en_US.UTF-8"});
    // The source has to be known before OnInitDialog, because the tests read the filled list right
    // after it.
    dialog->SetSource(disk.Root());
    dialog->OnInitDialog();
    return dialog;
  }
  QTableView* List(QWidget* dialog) { return FindById<QTableView>(dialog, CDlgDatalogSummary::kListId); }

  FakeReportDisk disk{0x30002};
  FakePrompt prompt;
};

TEST_F(SummaryDialogTest, DiskReportsFillTheListNewestFirst) {
  const auto dialog = Dialog(0, 0);
  QTableView* list = List(dialog.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 3);
  // The two gas bottle lines are joined with a slash, sensor types lose their unit, and the sensor
  // columns have four places: the report names three sensors, so the fourth reads "---".
  EXPECT_EQ(RowTexts(list, 0), (QStringList{"1", "06/09/2024", "12:00:00", "Bump Test", "DOX0000001", "Workshop", "2.04",
                                            "L24-0117/L24-0342", "GX9000000102", "1.10", "CO/H2S/O2/---", "Passed",
                                            "Passed/Passed/Passed/---", "Passed", "Passed"}));
  EXPECT_EQ(RowTexts(list, 1)[3], "Calibration");
  EXPECT_EQ(RowTexts(list, 1)[12], "Passed/Failed/Passed/---");
  // The report does say "Buzzer,Pass", but a calibration row shows no buzzer result.
  EXPECT_EQ(RowTexts(list, 1)[13], "---");
  EXPECT_EQ(RowTexts(list, 2)[0], "3");

  // Filtered: the failed calibration alone, numbered 1 on this disk.
  const auto failed = Dialog(0, 2);
  // Filter 2 wants failed calibrations, so the failed bump test of 1 May stays out along with the
  // passed one.
  ASSERT_EQ(List(failed.get())->model()->rowCount(), 1);
  EXPECT_EQ(RowTexts(List(failed.get()), 0)[0], "1");
  EXPECT_EQ(RowTexts(List(failed.get()), 0)[8], "GX9000000101");
  // Two days before 10 June reaches back to 8 June: the report of 9 June is in, that of 5 June is
  // out. The temporary dialog lives until the whole expression has been evaluated, so its list is
  // still there when the rows are counted.
  EXPECT_EQ(List(Dialog(2, 0).get())->model()->rowCount(), 1) << "two days back from the clock";
}

TEST_F(SummaryDialogTest, ColumnsControlsAndLayout) {
  const auto dialog = Dialog(0, 0);
  QTableView* list = List(dialog.get());
  QStringList captions;
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    captions << list->model()->headerData(column, Qt::Horizontal).toString();
  }
  EXPECT_EQ(captions, (QStringList{"Index", "Date", "Time", "Operation", "Dock S/N", "Location", "Dock FW", "Gas Lot.",
                                   "Detector S/N", "Detector FW", "Sensor", "Result", "SensorResult", "Buzzer", "LED"}));
  EXPECT_FALSE(captions.contains(UiText(728)));
  EXPECT_EQ(dialog->windowTitle(), "Summary");
  auto* exportButton = FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExportId);
  auto* exitButton = FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExitId);
  ASSERT_NE(exportButton, nullptr);
  ASSERT_NE(exitButton, nullptr);
  EXPECT_EQ(exportButton->text(), "Export");
  EXPECT_EQ(exitButton->text(), "Exit");

  dialog->show();
  // A plain QDialog closes on Escape and presses its default button on Enter, so both keys are
  // sent to the list, where a user's focus would be.
  QTest::keyClick(list, Qt::Key_Escape);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter and Escape leave the dialog open";
  EXPECT_EQ(prompt.prompts.size(), 0u) << "nor do they export";
  // The Exit button exists with its id and text but is not shown.
  EXPECT_FALSE(exitButton->isVisible());
  EXPECT_TRUE(exportButton->isVisible());
  // Columns are a sixteenth of the list's width, wider where a caption or a text needs it.
  dialog->resize(2400, 600);
  // The new widths are worked out while the resize is handled, so the events have to run before
  // the columns are measured.
  QApplication::processEvents();
  EXPECT_EQ(list->columnWidth(0), list->viewport()->width() / 16);
  for (int column = 0; column < list->model()->columnCount(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_GE(list->columnWidth(column), list->viewport()->width() / 16);
    // QTableView makes sizeHintForColumn protected while its base class has it public. The cast
    // only opens the access; the call is virtual and still reaches the table's own version.
    EXPECT_GE(list->columnWidth(column), static_cast<QAbstractItemView*>(list)->sizeHintForColumn(column));
    EXPECT_GE(list->columnWidth(column), list->horizontalHeader()->sectionSizeHint(column));
  }
  dialog->resize(100, 100);
  EXPECT_GE(dialog->width(), dialog->minimumWidth());
  dialog->resize(1200, 480);
  QApplication::processEvents();
  RenderPage(dialog.get(), "datalog_summary");
  RenderPage(dialog.get(), "datalog_summary_wide", QSize(1560, 420));
}

TEST_F(SummaryDialogTest, ExportWritesTheListAndRemembersThePath) {
  TempDir out;
  const auto path = out.path() / "summary.csv";
  // The target already holds text, so the comparison below also shows that an export replaces the
  // file and does not append to it.
  FakeReportDisk::Write(path, "an older summary that is longer than nothing");
  const auto dialog = Dialog(0, 0);
  prompt.ExpectSaveFile(QString::fromStdString(path.string())).ExpectMessage(Prompt::Answer::kOk, UiText(6300));
  FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExportId)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(ReadAll(path), SummaryCsvText(dialog->Rows()));
  // The first row starts at offset 123, right behind the header.
  EXPECT_EQ(ReadAll(path).find("1,06/09/2024,12:00:00,Bump Test,"), 123u);
  // A location with a comma in it has to be quoted, or it would split into two columns.
  EXPECT_NE(ReadAll(path).find(",\"Plant 2, bay 4\","), std::string::npos);
  std::string stored;
  ASSERT_TRUE(GetSettingsStore().GetSummaryFilePath(stored));
  EXPECT_EQ(stored, path.string());
  ASSERT_EQ(prompt.prompts.front().kind, FakePrompt::Kind::kSaveFile);
  EXPECT_EQ(prompt.prompts.front().filters, "Data export Files (*.csv);;All Files (*.*)");
  EXPECT_TRUE(prompt.prompts.front().folder.endsWith("*.csv"));

  // A target that cannot be written: the error with the path, the old file and path kept.
  const auto blocked = out.path() / "summary.csv" / "inside.csv";
  // This path treats the regular file summary.csv as a folder, so opening it fails whatever rights
  // the user running the test has.
  prompt.ExpectSaveFile(QString::fromStdString(blocked.string()))
      .ExpectMessage(Prompt::Answer::kOk, UiText(189) + " '" + QString::fromStdString(blocked.string()) + "'");
  const std::string before = ReadAll(path);
  FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExportId)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_EQ(ReadAll(path), before);
  ASSERT_TRUE(GetSettingsStore().GetSummaryFilePath(stored));
  EXPECT_EQ(stored, path.string());

  // A path that is not absolute, or the user's cancel: nothing written, nothing said.
  prompt.ExpectSaveFile("relative.csv").ExpectSaveFile("");
  // The two clicks use up the two queued answers in turn, first the relative path, then the empty
  // one that stands for a cancel.
  FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExportId)->click();
  FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExportId)->click();
  EXPECT_TRUE(prompt.Done());
  EXPECT_FALSE(std::filesystem::exists("relative.csv"));
}

// A report that cannot be read is counted on the dialog and in the export's last line, so that
// the file never looks complete when it is not.
TEST_F(SummaryDialogTest, AnUnreadableReportIsCountedInTheExport) {
  // The link points to nothing: the folder lists the entry, but opening it fails, for an
  // administrator too, which taking away read rights would not ensure.
  std::filesystem::create_symlink(disk.Root() / "nothing", disk.Root() / "REPORTS" / "DOX00001" / "202406" / "10120000.CSV");
  const auto dialog = Dialog(0, 0);
  ASSERT_EQ(List(dialog.get())->model()->rowCount(), 3);
  TempDir out;
  const auto path = out.path() / "summary.csv";
  prompt.ExpectSaveFile(QString::fromStdString(path.string())).ExpectMessage(Prompt::Answer::kOk, UiText(6300));
  FindById<QPushButton>(dialog.get(), CDlgDatalogSummary::kExportId)->click();
  EXPECT_TRUE(prompt.Done());
  const std::string rows = SummaryCsvText(dialog->Rows());
  const std::string written = ReadAll(path);
  // This has to be an assertion that ends the test: were the file shorter than the rows, the
  // substr below would throw.
  ASSERT_EQ(written.substr(0, rows.size()), rows);
  EXPECT_EQ(written.substr(rows.size()), UiText(8101).toStdString() + ",1\r\n");
}

TEST_F(SummaryDialogTest, EmptySourceExportsTheHeaderOnly) {
  FakeReportDisk empty(std::nullopt);
  CDlgDatalogSummary dialog(0, 0, &prompt, nullptr, {[] { return kNow; }, "en_US"});
  dialog.SetSource(empty.Root());
  dialog.OnInitDialog();
  EXPECT_EQ(List(&dialog)->model()->rowCount(), 0);
  TempDir out;
  // The chosen name has no extension; the export adds ".csv", and the file is read back under that
  // name.
  const auto path = out.path() / "empty";
  prompt.ExpectSaveFile(QString::fromStdString(path.string())).ExpectMessage(Prompt::Answer::kOk, UiText(6300));
  FindById<QPushButton>(&dialog, CDlgDatalogSummary::kExportId)->click();
  EXPECT_EQ(ReadAll(out.path() / "empty.csv"), SummaryCsvText({}));
}

TEST_F(SummaryDialogTest, StationRecordsShowTheirPositions) {
  CalStation station;
  station.SetInstrumentId(0x00040F01);  // family 12
  station.StationLogRecords() = {
      {"1_ST_20240610_100000", "Bump result:Pass\r\nSN:ST\r\nSN:MG1\r\nSensor 1#\r\nSensor type:CO\r\nBump result:Pass\r\n"},
      {"2_ST_20240610_090000", "Calibration result:Pass\r\nSN:ST\r\nSN:MG2\r\n"},
      {"3_ST_20240610_080000", "Bump result:Fail\r\nSN:ST\r\nSN:MG3\r\n"},
  };
  // Filter 3 keeps passed bump tests: record 2 passed too, but as a calibration, and record 3
  // failed. The Chinese locale puts the year first in the date.
  CDlgDatalogSummary dialog(0, 3, &prompt, nullptr, {[] { return kNow; }, "zh_CN.UTF-8"});
  dialog.SetProduct(&station);
  dialog.OnInitDialog();
  ASSERT_EQ(List(&dialog)->model()->rowCount(), 1);
  EXPECT_EQ(RowTexts(List(&dialog), 0).mid(0, 3), (QStringList{"1", "2024/06/10", "10:00:00"}));
  EXPECT_EQ(RowTexts(List(&dialog), 0)[10], "CO");

  CDlgDatalogSummary failed(0, 4, &prompt, nullptr, {[] { return kNow; }, "en_US"});
  failed.SetProduct(&station);
  failed.OnInitDialog();
  ASSERT_EQ(List(&failed)->model()->rowCount(), 1);
  // A station record keeps its position in the station's log, 3 here, although it is the only row;
  // rows from a disk are numbered after filtering.
  EXPECT_EQ(RowTexts(List(&failed), 0)[0], "3");
}

}  // namespace

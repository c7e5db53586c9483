// The certificate dialogs: the logo box's placement, chooser and hint, the status pane, the
// layouts by report kind with their editable bottle cells, the station reports shown, the
// instrument records of bump tests and calibrations, Enter and Escape, and the rendered pages.
#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <fstream>
#include <iterator>
#include <sstream>

#include "controls/edit_list_ctrl.h"
#include "controls/grid_list_ctrl_ex.h"
#include "datalog/default_datalog_tables.h"
#include "platform/app_folders.h"
#include "report/record_certificate.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/dlg_9xx_certificates.h"
#include "views/dlg_certificates.h"
#include "views/logo_box.h"

namespace {

// Drives the certificate dialogs through their own controls: a station report read by Fixture, or
// records parsed from a script's output, goes into a dialog, and the tests read texts, lists and
// visibility back by control id. TextOf and Row turn controls into strings, and EditableRows
// clicks cells as a user would. CertificateDialogsTest fills the shared settings store before each
// test, because the dialogs show names, manufacturers and the logo from it; RecordCertificateTest
// builds on that with the parsed records. WaitForQueuedCalls lets queued work run after a dialog
// is shown or clicked.
std::string Fixture(const std::string& name) {
  std::ifstream file(TestSourceDir() / "fixtures" / "station_reports" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Only line edits and labels are read. Another kind of control gives an empty string, which a
// comparison then reports as a mismatch.
QString TextOf(QWidget* root, int id) {
  if (auto* edit = qobject_cast<QLineEdit*>(FindById(root, id))) return edit->text();
  if (auto* label = qobject_cast<QLabel*>(FindById(root, id))) return label->text();
  return {};
}

// The list has one entry per column, so comparing it with an expected row also checks the number
// of columns.
QStringList Row(CListCtrl* list, int row) {
  QStringList cells;
  for (int c = 0; c < list->GetColumnCount(); ++c) cells << list->GetItemText(row, c);
  return cells;
}

// The cells of column 1 that open an editor, tried one by one as a user clicks them.
std::vector<int> EditableRows(CEditListCtrl* list) {
  std::vector<int> rows;
  for (int row = 0; row < list->GetItemCount(); ++row) {
    // A click on an unselected row may only select it, so such a row gets one click more before
    // the editor is looked for.
    if (!list->IsRowSelected(row)) ClickCell(list, row, 1);
    ClickCell(list, row, 1);
    if (list->IsEditing()) rows.push_back(row);
    // Ends the editing before the next row is tried, so that IsEditing speaks for one row at a
    // time.
    list->EndEdit(false);
  }
  return rows;
}

TEST(LogoBox, PlacementByAspect) {
  struct Case {
    int width, height;
    QRect want;
  };
  // The logo area is 144 by 72 pixels and starts at x = 14. Up to an aspect of 2:1 the height
  // fills it: 199 x 100 becomes 143 x 72. Wider pictures take the full width: 280 x 100 becomes
  // 144 x 51, centred at (72 - 51) / 2 = 10, whereas 300 x 100 becomes 144 x 48 and stands on the
  // bottom edge at 72 - 48 = 24.
  const Case cases[] = {
      {100, 100, QRect(14, 0, 72, 72)},  {199, 100, QRect(14, 0, 143, 72)}, {150, 75, QRect(14, 0, 144, 72)},
      {280, 100, QRect(14, 10, 144, 51)}, {300, 100, QRect(14, 24, 144, 48)}, {400, 50, QRect(14, 54, 144, 18)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const QRect placed = LogoBox::Placement(c.width, c.height);
    EXPECT_EQ(placed, c.want);
    EXPECT_TRUE(QRect(0, 0, 14 + 144, 72).contains(placed));  // inside the box
  }
}

// At 600 the pane is 220 narrower than the width given. The same step from 120 would go below
// zero, and the pane keeps 50.
TEST(CertificateDialog, StatusPaneWidth) {
  EXPECT_EQ(CCertificateDialog::StatusPaneWidth(600), 380);
  EXPECT_EQ(CCertificateDialog::StatusPaneWidth(120), 50);
}

class CertificateDialogsTest : public ::testing::Test {
 protected:
  // TestApp comes first because widgets need a running QApplication. The store outlives a single
  // test, so every value the dialogs show is set again, and the logo path is cleared because some
  // tests change it.
  void SetUp() override {
    TestApp();
    SettingsStore& store = GetSettingsStore();
    store.SetCalibratedBy("Ann Smith");
    store.SetCalibratedTitle("Technician");
    store.SetApprovedBy("Björn Jones");
    store.SetApprovedTitle("Manager");
    store.SetManufacturer("Gasco", 0);
    store.SetManufacturer("Flaschen Müller", 1);
    store.SetLogoPath("");
  }

  // The dialogs hold a pointer to this. They are locals of the test bodies, so they are gone
  // before the fixture is destroyed.
  FakePrompt prompt;
};

// Kind 0 shows one bottle list, 1465; kinds 1, 2 and 6 show the pair 1468 and 1469 in its place.
TEST_F(CertificateDialogsTest, LayoutsByReportKind) {
  struct Case {
    int kind;
    const char* fixture;
    std::vector<int> shown, hidden;
  };
  const Case cases[] = {
      {0, "kind0_bump.txt", {1465}, {1468, 1469, 1464, 1466, 1470, 1471, 1457, 1286}},
      {1, "kind1_bump.txt", {1468, 1469}, {1465, 1464, 1466, 1470, 1471}},
      {2, "kind2_calibration.txt", {1468, 1469}, {1465, 1464, 1466, 1470, 1471}},
      {6, "kind6_bump.csv", {1468, 1469}, {1465, 1464, 1466, 1470, 1471}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CDlgCertificates dialog(c.kind, Fixture(c.fixture), &prompt);
    dialog.show();
    WaitForQueuedCalls();
    // isVisible is true only when the parents are shown as well, which is why the dialog is shown
    // first.
    for (const int id : c.shown) EXPECT_TRUE(FindById(&dialog, id)->isVisible()) << id;
    for (const int id : c.hidden) EXPECT_FALSE(FindById(&dialog, id)->isVisible()) << id;
    // Of the four bottle rows, only the gas name in row 0 and the manufacturer in row 3 can be
    // typed over.
    for (const int id : c.shown) EXPECT_EQ(EditableRows(FindById<CEditListCtrl>(&dialog, id)), (std::vector<int>{0, 3})) << id;
    EXPECT_FALSE(FindById(&dialog, 1467)->isEnabled());
    EXPECT_TRUE(FindById(&dialog, 1270)->isEnabled());
    EXPECT_EQ(TextOf(&dialog, 1270), "Ann Smith");
    EXPECT_EQ(TextOf(&dialog, 1307), "Manager");
    EXPECT_EQ(TextOf(&dialog, 1273), "Björn Jones");
    EXPECT_EQ(dialog.windowTitle(), "Certificate Management");
  }
}

// The dialog is not shown here: the constructor alone must have filled the controls.
TEST_F(CertificateDialogsTest, Kind0ReportOnTheControls) {
  CDlgCertificates dialog(0, Fixture("kind0_bump.txt"), &prompt);
  EXPECT_EQ(TextOf(&dialog, 1393), "CERTIFICATE OF MONITOR BUMP TEST");
  EXPECT_EQ(TextOf(&dialog, 1451), "TESTED BY");
  EXPECT_EQ(TextOf(&dialog, 1309), "TEST RESULT");
  EXPECT_EQ(TextOf(&dialog, 1311), "PASS");
  EXPECT_EQ(TextOf(&dialog, 1280), "Brevanta Inc");
  EXPECT_EQ(TextOf(&dialog, 1282), "GX600");
  EXPECT_EQ(TextOf(&dialog, 1284), "SG1234567");
  EXPECT_EQ(TextOf(&dialog, 1315), "PASS");
  EXPECT_EQ(TextOf(&dialog, 1487), "FAIL");
  EXPECT_EQ(FindById<QDateTimeEdit>(&dialog, 1467)->dateTime(), QDateTime(QDate(2024, 3, 5), QTime(1, 1, 1)));
  auto* sensors = FindById<CListCtrl>(&dialog, 1460);
  EXPECT_EQ(Row(sensors, 0), (QStringList{"CO", "CO", "100ppm"}));
  EXPECT_EQ(sensors->GetColumnHeading(2), "Concentration");
  auto* gas = FindById<CListCtrl>(&dialog, 1465);
  EXPECT_EQ(Row(gas, 0), (QStringList{"Calibration Gas", "Mix"}));
  EXPECT_EQ(Row(gas, 1), (QStringList{"Expiration Date", "12/31/2025"}));
  // The manufacturer matches the one SetUp stores at index 0.
  EXPECT_EQ(Row(gas, 3), (QStringList{"Manufacturer", "Gasco"}));
  auto* kit = FindById<CGridListCtrlEx>(&dialog, 1464);
  EXPECT_EQ(kit->GetItemText(0, 1), "Monitor Kit Complete");
  // isVisibleTo tells whether the control would appear if the dialog were shown; isVisible would
  // be false for a dialog not yet shown.
  EXPECT_TRUE(FindById(&dialog, 1313)->isVisibleTo(&dialog));
}

TEST_F(CertificateDialogsTest, LedRowMovesIntoTheBuzzerRow) {
  // std::pair deduces const char* from both literals, so the two entries have one type although
  // the names differ in length.
  for (const auto& [kind, fixture] : {std::pair{0, "kind0_calibration.txt"}, std::pair{6, "kind6_bump.csv"}}) {
    SCOPED_TRACE(kind);
    CDlgCertificates dialog(kind, Fixture(fixture), &prompt);
    dialog.show();
    WaitForQueuedCalls();
    EXPECT_FALSE(FindById(&dialog, 1313)->isVisible());
    EXPECT_FALSE(FindById(&dialog, 1315)->isVisible());
    EXPECT_TRUE(FindById(&dialog, 1487)->isVisible());
    EXPECT_FALSE(FindById(&dialog, 1487)->isEnabled());
    EXPECT_EQ(TextOf(&dialog, 1487), "PASS");
    // The LED row stands where the buzzer row is.
    auto* grid = FindById(&dialog, 1487)->parentWidget()->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(FindById(&dialog, 1487)), &row, &column, &rowSpan, &columnSpan);
    int buzzerRow = -1;
    // The hidden buzzer control is still in the layout, so its row can be asked for and compared.
    grid->getItemPosition(grid->indexOf(FindById(&dialog, 1315)), &buzzerRow, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, buzzerRow);
  }
}

// The column count follows the kind: five for kind 1, four for kind 2.
TEST_F(CertificateDialogsTest, MultiSensorReportsShowTheirSectionsAndBottles) {
  CDlgCertificates dialog(1, Fixture("kind1_bump.txt"), &prompt);
  auto* sensors = FindById<CListCtrl>(&dialog, 1460);
  ASSERT_EQ(sensors->GetColumnCount(), 5);
  EXPECT_EQ(sensors->GetColumnHeading(3), "Test Result");
  EXPECT_EQ(sensors->GetItemCount(), 5);
  EXPECT_EQ(Row(sensors, 2), (QStringList{"O2", "N2", "99.9", "FAIL", "S3-O2-0003"}));
  // The five items include a last row whose cells are all blank.
  EXPECT_EQ(Row(sensors, 4), (QStringList{"", "", "", "", ""}));
  EXPECT_EQ(Row(FindById<CListCtrl>(&dialog, 1469), 2), (QStringList{"Lot # 2", "LOT-B2"}));
  // The second bottle list takes the manufacturer stored at index 1.
  EXPECT_EQ(Row(FindById<CListCtrl>(&dialog, 1469), 3), (QStringList{"Manufacturer", "Flaschen Müller"}));

  CDlgCertificates kind2(2, Fixture("kind2_calibration.txt"), &prompt);
  EXPECT_EQ(FindById<CListCtrl>(&kind2, 1460)->GetColumnCount(), 4);
  EXPECT_EQ(Row(FindById<CListCtrl>(&kind2, 1460), 1), (QStringList{"CO", "CO", "100", "101"}));
  EXPECT_EQ(TextOf(&kind2, 1487), "NO TEST");
}

// A QDialog normally closes on Escape, and Return can press its default button. Here a stray key
// must not lose what was typed.
TEST_F(CertificateDialogsTest, EnterAndEscapeLeaveBothDialogsOpen) {
  CDlgCertificates report(0, Fixture("kind0_bump.txt"), &prompt);
  // An empty record list is enough to open this dialog.
  CDlg9XXCertificates records(4, std::vector<DatalogBumpRecord>{}, "SN1", "GX900", {}, 12, &prompt);
  for (QDialog* dialog : {static_cast<QDialog*>(&report), static_cast<QDialog*>(&records)}) {
    dialog->show();
    WaitForQueuedCalls();
    // Keys go to the dialog itself and to two of its controls, since a key that a control does not
    // use travels on to its parent.
    for (QWidget* target : {static_cast<QWidget*>(dialog), FindById(dialog, 1270), FindById(dialog, 1458)}) {
      target->setFocus();
      QTest::keyClick(target, Qt::Key_Return);
      QTest::keyClick(target, Qt::Key_Escape);
      WaitForQueuedCalls();
      EXPECT_TRUE(dialog->isVisible());
    }
    // Button 1269 does close the dialog, with the result Rejected.
    QTest::mouseClick(FindById<QPushButton>(dialog, 1269), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
  }
}

TEST_F(CertificateDialogsTest, LogoHintChooserAndStore) {
  // The stored path names a file that does not exist, so the box starts without a picture.
  const std::string gone = (TestXdgHome() / "gone.bmp").string();
  GetSettingsStore().SetLogoPath(gone);
  CDlgCertificates dialog(0, Fixture("kind0_bump.txt"), &prompt);
  dialog.show();
  WaitForQueuedCalls();
  EXPECT_EQ(dialog.StatusHint(), "Cannot confirm the bootloader");
  auto* logo = dialog.findChild<LogoBox*>();
  ASSERT_NE(logo, nullptr);
  (void)logo->grab();
  // No logo loaded: the empty box still takes the double-click.
  EXPECT_EQ(logo->LogoRect(), QRect(14, 0, 72, 72));
  // With no picture the area spans x = 14 to 85: x = 40 lies inside and brings the hint, x = 150
  // lies outside and clears it.
  QTest::mouseMove(logo, QPoint(40, 30));
  EXPECT_EQ(dialog.StatusHint(), "Double-click to change logo");
  QTest::mouseMove(logo, QPoint(150, 30));
  EXPECT_EQ(dialog.StatusHint(), "");

  const std::filesystem::path picture = TestXdgHome() / "wide.png";
  QImage image(300, 100, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  ASSERT_TRUE(image.save(QString::fromStdString(picture.string())));
  // The answer is set before the double-click, since the chooser asks for it during that click.
  prompt.ExpectOpenFile(QString::fromStdString(picture.string()));
  QTest::mouseDClick(logo, Qt::LeftButton, {}, QPoint(40, 30));
  WaitForQueuedCalls();
  std::string stored;
  GetSettingsStore().GetLogoPath(stored);
  // The new path is in the store while the dialog is still open; no button has to confirm it.
  EXPECT_EQ(stored, picture.string());  // at once
  // A picture of 300 x 100 gets the place that Placement gives for that size, and painting it
  // again below does not move it.
  EXPECT_EQ(logo->LogoRect(), QRect(14, 24, 144, 48));
  (void)logo->grab();
  EXPECT_EQ(logo->LogoRect(), QRect(14, 24, 144, 48));

  // A file gone since: nothing is drawn, the area stays where the logo was, the chooser open.
  GetSettingsStore().SetLogoPath(gone);
  (void)logo->grab();
  EXPECT_EQ(logo->LogoRect(), QRect(14, 24, 144, 48));
  prompt.ExpectOpenFile(QString());  // cancelled: nothing changes
  // The point (40, 30) is still inside the kept area, which begins at y = 24, so the double-click
  // opens the chooser.
  QTest::mouseDClick(logo, Qt::LeftButton, {}, QPoint(40, 30));
  WaitForQueuedCalls();
  GetSettingsStore().GetLogoPath(stored);
  EXPECT_EQ(stored, gone);
}

TEST_F(CertificateDialogsTest, DefaultLogoIsFoundInTheDataFolder) {
  // A bare file name without a folder, which is looked for in the program's data folder.
  GetSettingsStore().SetLogoPath("Certificates_72.bmp");
  EXPECT_TRUE(std::filesystem::exists(AppFolders::ShareRoot() / "Certificates_72.bmp"));
  // Installed: the data folder beside the program's bin folder.
  const std::filesystem::path prefix = TestXdgHome() / "prefix";
  // Both folders are made first, while the program file itself is not: ShareRootFor works from its
  // path alone.
  std::filesystem::create_directories(prefix / "bin");
  std::filesystem::create_directories(prefix / "share" / "kivreldorod");
  EXPECT_EQ(AppFolders::ShareRootFor(prefix / "bin" / "dorod"), prefix / "share" / "kivreldorod");
  CDlgCertificates dialog(0, Fixture("kind0_bump.txt"), &prompt);
  dialog.show();
  auto* logo = dialog.findChild<LogoBox*>();
  (void)logo->grab();
  // A width of 144 shows that the picture was loaded, because an empty box has an area only 72
  // wide.
  EXPECT_EQ(logo->LogoRect(), QRect(14, 0, 144, 72));
  RenderPage(&dialog, "certificate_kind0");
}

// The records of tests/scripts/certificate_record_fixtures.py, by set.
class RecordCertificateTest : public CertificateDialogsTest {
 protected:
  // The base SetUp must be called explicitly, or the store would lack the names and manufacturers.
  // A failed ASSERT in here also keeps the test body from running.
  void SetUp() override {
    CertificateDialogsTest::SetUp();
    int exitCode = 0;
    std::istringstream lines(RunCommand(
        "/usr/bin/python3 " + (TestSourceDir() / "scripts/certificate_record_fixtures.py").string(), &exitCode));
    ASSERT_EQ(exitCode, 0);
    std::string set, kind, hex;
    // Each record is three words parted by white space: the set's name, the kind and the payload
    // in hex.
    while (lines >> set >> kind >> hex) {
      std::vector<std::uint8_t> payload;
      // Two hex digits make one byte, so 0A14 becomes 10 and 20.
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) payload.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
      if (kind == "13") {
        DatalogBumpRecord record(tables);
        // The kind is set before Parse runs, whereas ParseKind17 below carries its kind in its
        // name.
        record.SetKind(13);
        ASSERT_EQ(record.Parse(payload.data(), payload.size()), 0) << set;
        bumps[set].push_back(record);
      } else {
        DatalogCalibrationRecord record(tables);
        ASSERT_EQ(record.ParseKind17(payload.data(), payload.size()), 0) << set;
        // Only the set lel gets unit 4, the unit whose sensor range serves as the LEL scale; the
        // other sets get unit 2. All take one decimal.
        record.SetUnitAndDecimals(set == "lel" ? 4 : 2, 1);
        calibrations[set].push_back(record);
      }
    }
  }

  // Shows the dialog and waits for its records to fill it.
  template <class Records>
  std::unique_ptr<CDlg9XXCertificates> Open(int kind, const Records& records, std::vector<MultiGasSensorRecord> sensors = {}) {
    // Records may be bump tests or calibrations, and the vector's type picks the constructor. The
    // dialog lives on the heap because a QDialog can be neither copied nor moved.
    auto dialog = std::make_unique<CDlg9XXCertificates>(kind, records, "MG0000009", "GX900", std::move(sensors), 12, &prompt);
    dialog->show();
    WaitForQueuedCalls();
    return dialog;
  }

  // Declared before the two maps, so it is destroyed after the records that were built with it.
  DefaultDatalogTables tables;
  // Keyed by the set's name. A name the script did not print gives an empty vector through
  // operator[], not an error.
  std::map<std::string, std::vector<DatalogBumpRecord>> bumps;
  std::map<std::string, std::vector<DatalogCalibrationRecord>> calibrations;
};

TEST_F(RecordCertificateTest, BumpRecordsWithOneFailed) {
  const auto dialog = Open(4, bumps["bumps"]);
  EXPECT_EQ(TextOf(dialog.get(), 1393), "CERTIFICATE OF MONITOR BUMP TEST");
  EXPECT_EQ(TextOf(dialog.get(), 1309), "TEST RESULT");
  // One failed record among three fails the whole certificate.
  EXPECT_EQ(TextOf(dialog.get(), 1311), "FAILED");
  EXPECT_EQ(TextOf(dialog.get(), 1284), "MG0000009");
  // The certificate bears 3 March, although the first record is of 1 March.
  EXPECT_EQ(FindById<QDateTimeEdit>(dialog.get(), 1467)->date(), QDate(2024, 3, 3));
  auto* sensors = FindById<CListCtrl>(dialog.get(), 1460);
  ASSERT_EQ(sensors->GetItemCount(), 3);
  EXPECT_EQ(Row(sensors, 0), (QStringList{"CO", "Bump Test", "PASSED", "03/01/2024 08:30:00"}));
  EXPECT_EQ(sensors->GetItemText(1, 2), "FAILED");
  EXPECT_EQ(sensors->GetItemText(2, 2), "PASSED");
  EXPECT_TRUE(dialog->IsBumpCertificate());
  EXPECT_EQ(dialog->GasListCount(), 3);
  for (const int id : {1468, 1469, 1473}) {
    EXPECT_TRUE(FindById(dialog.get(), id)->isVisible()) << id;
    // All four rows can be typed into here, unlike the station reports, where only rows 0 and 3
    // can.
    EXPECT_EQ(EditableRows(FindById<CEditListCtrl>(dialog.get(), id)), (std::vector<int>{0, 1, 2, 3})) << id;
  }
  EXPECT_EQ(Row(FindById<CListCtrl>(dialog.get(), 1473), 2), (QStringList{"Lot # 3", ""}));
}

TEST_F(RecordCertificateTest, PhotoIonisationGasListsFollowTheSecondSpan) {
  const auto one = Open(3, calibrations["pid"]);
  EXPECT_EQ(one->GasListCount(), 1);
  EXPECT_TRUE(FindById(one.get(), 1468)->isVisible());
  EXPECT_FALSE(FindById(one.get(), 1469)->isVisible());
  EXPECT_FALSE(FindById(one.get(), 1473)->isVisible());
  EXPECT_EQ(Row(FindById<CListCtrl>(one.get(), 1468), 2)[0], "Lot # 1");
  EXPECT_EQ(Row(FindById<CListCtrl>(one.get(), 1460), 0)[1], "Fresh Air");
  EXPECT_EQ(Row(FindById<CListCtrl>(one.get(), 1460), 1)[1], "Span");
  EXPECT_EQ(TextOf(one.get(), 1393), "CERTIFICATE OF MONITOR CALIBRATION");

  // A copy, so the added record does not change the fixture's own set.
  auto records = calibrations["pid"];
  // One record of a second span raises the count from 1 to 2.
  records.push_back(calibrations["pid-span2"].front());
  EXPECT_EQ(RecordCertificate::GasListCount(3, records), 2);
  // For kind 4 the same records give three lists: the count depends on the kind as well as on the
  // records.
  EXPECT_EQ(RecordCertificate::GasListCount(4, calibrations["pid"]), 3);
  const auto two = Open(3, records);
  EXPECT_TRUE(FindById(two.get(), 1469)->isVisible());
  EXPECT_FALSE(FindById(two.get(), 1473)->isVisible());
}

TEST_F(RecordCertificateTest, LelReadingAgainstTheLelSensorsRange) {
  std::vector<MultiGasSensorRecord> sensors(2);
  sensors[0].unit = 2;
  sensors[1].unit = 4;
  sensors[1].range = 1000000;
  // The scale is the range of the sensor with unit 4, and the first sensor, with unit 2, is passed
  // over. With no sensors the result is kNoLelScale.
  EXPECT_EQ(RecordCertificate::FindLelScale(sensors), 1000000);
  EXPECT_EQ(RecordCertificate::FindLelScale({}), RecordCertificate::kNoLelScale);
  const auto withScale = Open(4, calibrations["lel"], sensors);
  // The same record reads 25.0 with the sensor's range known and 0.5 below without it, so the
  // sensor list must reach the dialog for the figure to be scaled.
  EXPECT_EQ(FindById<CListCtrl>(withScale.get(), 1460)->GetItemText(0, 3), "25.0 (%LEL)");
  const auto withoutScale = Open(4, calibrations["lel"]);
  EXPECT_EQ(FindById<CListCtrl>(withoutScale.get(), 1460)->GetItemText(0, 3), "0.5 (%LEL)");
}

TEST_F(RecordCertificateTest, SecondSpanOfO2IsNitrogen) {
  const auto dialog = Open(5, calibrations["span2"]);
  auto* sensors = FindById<CListCtrl>(dialog.get(), 1460);
  // Column 1 names a gas in this row but a calibration step in the next.
  EXPECT_EQ(sensors->GetItemText(0, 1), "N2");
  EXPECT_EQ(sensors->GetItemText(1, 1), "Span High");
}

TEST_F(RecordCertificateTest, ColumnSharesAt400Pixels) {
  for (const bool bump : {true, false}) {
    SCOPED_TRACE(bump);
    const auto dialog = bump ? Open(4, bumps["bumps"]) : Open(4, calibrations["span2"]);
    auto* sensors = FindById<CListCtrl>(dialog.get(), 1460);
    // The columns share the viewport, not the whole widget. Adding the difference between the two
    // widths leaves exactly 400 for the columns.
    sensors->setFixedWidth(400 + sensors->width() - sensors->viewport()->width());
    WaitForQueuedCalls();
    ASSERT_EQ(sensors->viewport()->width(), 400);
    std::vector<int> widths;
    for (int c = 0; c < sensors->GetColumnCount(); ++c) widths.push_back(sensors->GetColumnWidth(c));
    // Both sets add up to 400. The first three columns take 16, 20 and 23 percent; the rest is 41
    // percent for bump tests, or 22 and 19 percent for calibrations.
    EXPECT_EQ(widths, bump ? (std::vector<int>{64, 80, 92, 164}) : (std::vector<int>{64, 80, 92, 88, 76}));
  }
}

// As it opens, each column of the sensor and bottle lists shows its caption and its cells whole,
// the Time column of a photo-ionisation detector's calibrations included.
TEST_F(RecordCertificateTest, OpensWideEnoughForEveryColumnsTexts) {
  const auto pid = Open(3, calibrations["pid"]);
  // Passing the dialog's own size renders it as it opened, without another width that would change
  // the columns.
  RenderPage(pid.get(), "certificate_pid_calibration_opened", pid->size());
  const auto multiGas = Open(4, calibrations["span2"]);
  const auto bumpTests = Open(4, bumps["bumps"]);
  for (CDlg9XXCertificates* dialog : {pid.get(), multiGas.get(), bumpTests.get()}) {
    for (const int id : {1460, 1468}) {
      auto* list = FindById<CListCtrl>(dialog, id);
      ASSERT_NE(list, nullptr);
      // Qt's styles leave the focus frame margin plus one pixel on each side of a cell's text. A
      // margin of 2 makes 2 * (2 + 1) = 6 pixels.
      const int textMargin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        // A hidden column, or one of zero width, shows no text that could be cut off.
        if (list->isColumnHidden(c) || list->GetColumnWidth(c) == 0) continue;
        const QString caption = list->GetColumnHeading(c);
        // The caption counts only where the header is shown. The size hint includes the header's
        // own margins, so no margin is added here.
        if (!list->horizontalHeader()->isHidden()) {
          EXPECT_GE(list->GetColumnWidth(c), list->horizontalHeader()->sectionSizeHint(c)) << caption.toStdString();
        }
        for (int row = 0; row < list->GetItemCount(); ++row) {
          const QString text = list->GetItemText(row, c);
          // A narrower column would cut the text short, so the width must cover the text, both
          // margins and one pixel more.
          EXPECT_GE(list->GetColumnWidth(c), list->fontMetrics().horizontalAdvance(text) + textMargin + 1)
              << dialog->CertificateKind() << " " << id << " " << caption.toStdString() << ": " << text.toStdString();
        }
      }
    }
  }
}

TEST_F(RecordCertificateTest, RenderedPages) {
  std::vector<MultiGasSensorRecord> sensors(1);
  sensors[0].unit = 4;
  sensors[0].range = 1000000;
  auto records = calibrations["span2"];
  // Adding the LEL record puts a scaled reading on the same page as the span records, which is why
  // the sensor with unit 4 is passed too.
  records.push_back(calibrations["lel"].front());
  const auto calibration = Open(4, records, sensors);
  RenderPage(calibration.get(), "certificate_9xx_calibration");
  CDlgCertificates kind1(1, Fixture("kind1_bump.txt"), &prompt);
  RenderPage(&kind1, "certificate_kind1");
  // The same dialog again at a larger size, to show how its layout stretches.
  RenderPage(&kind1, "certificate_kind1_wide", QSize(1100, 760));
}

}  // namespace

// Certificate printing: the page in millimetres on a recording paint device at 600 dpi (title,
// logo, upper block, buzzer and LED rows, sensor and gas tables of both dialogs, the Chinese
// layout), and through the print dialog to a real PDF read back with poppler: texts in order,
// the fields saved, a cancelled dialog and a printer that cannot start.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

#include "controls/edit_list_ctrl.h"
#include "datalog/default_datalog_tables.h"
#include "support/fake_prompt.h"
#include "support/hang_guard.h"
#include "support/recording_paint_device.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "utils/kivrel/temporary_sweep.h"
#include "views/certificate_page.h"
#include "views/dlg_9xx_certificates.h"
#include "views/dlg_certificates.h"

// Checks the certificate at two levels. The CertificatePage tests fill a page by hand, draw it on
// a recording device through RecordedPage and compare lines, texts, fills and images with
// millimetre positions. The CertificatePrintTest tests open a dialog, queue the answer of the
// print dialog on the fake prompt, click the print button and then look at the settings store and
// the PDF. That order matters, since the click consumes what the prompt was told to expect. The
// last part starts this same binary again as a helper that hangs in a print, kills it and checks
// the clean-up.
extern char** environ;

namespace {

using Mm = RecordingPaintDevice;
// Pixels per millimetre: an inch is 25.4 mm, so 600 dpi gives 600 × 10 / 254 ≈ 23.62.
constexpr double kScale = RecordingPaintDevice::kDpi * 10.0 / 254.0;

// Cuts off the fraction instead of rounding: 18 mm is 425.2 and becomes pixel 425. The line checks
// compare for equality with this value, so rounding here would shift expected edges by a pixel.
int Px(int mm) { return static_cast<int>(mm * kScale); }

// Each cell text names its own row and column, counted from 0, so a text found on the page tells
// which cell was drawn: the seventh row's first cell is "r6c0".
std::vector<QStringList> Rows(int count, int columns) {
  std::vector<QStringList> rows;
  for (int r = 0; r < count; ++r) {
    QStringList cells;
    for (int c = 0; c < columns; ++c) cells << QString("r%1c%2").arg(r).arg(c);
    rows.push_back(cells);
  }
  return rows;
}

// The smallest filled page the layout tests start from: three sensor rows of five columns, no gas
// tables, no logo and no LED result. A test adds only what it is about.
CertificatePageData Page(bool records, int kind) {
  CertificatePageData page;
  page.recordDialog = records;
  page.kind = kind;
  page.title = "CERTIFICATE OF MONITOR CALIBRATION";
  page.date = "03/05/2024";
  page.peopleHeading = "CALIBRATED BY";
  page.calibratedBy = "Ann";
  page.information = "INSTRUMENT INFORMATION";
  page.resultHeading = "CALIBRATION RESULT";
  page.result = "PASS";
  page.brand = "Brevanta Inc";
  page.serial = "SN1";
  page.model = "GX900";
  page.sensors = {5, Rows(3, 5)};
  return page;
}

// Draws one page when constructed and keeps the recording for questions in millimetres. The
// painter ends with the constructor, so the drawing is complete before a test can ask.
class RecordedPage {
 public:
  explicit RecordedPage(const CertificatePageData& page) {
    QPainter painter(&device_);
    CertificatePage::Draw(painter, page, RecordingPaintDevice::kDpi, RecordingPaintDevice::kDpi);
  }
  const RecordingPaintEngine& Engine() { return device_.Engine(); }
  // The text drawn, or null.
  const RecordingPaintEngine::Text* Find(const QString& text) {
    for (const auto& t : device_.Engine().texts) {
      if (t.text == text) return &t;
    }
    return nullptr;
  }
  // Whether the text's baseline lies inside the cell rows top..bottom (millimetres).
  bool BaselineIn(const QString& text, int top, int bottom) {
    const auto* t = Find(text);
    return t != nullptr && Mm::Mm(t->at.y()) > top && Mm::Mm(t->at.y()) < bottom;
  }
  // Counts the lines that run exactly from left to right at this height, whichever end was drawn
  // first. A longer line through the same place does not count, and a line drawn twice counts
  // twice.
  int HorizontalLinesAt(int y, int left, int right) {
    int count = 0;
    for (const QLineF& line : device_.Engine().lines) {
      if (line.y1() == Px(y) && line.y2() == Px(y) && std::min(line.x1(), line.x2()) == Px(left) &&
          std::max(line.x1(), line.x2()) == Px(right)) {
        ++count;
      }
    }
    return count;
  }
  // Looks at x alone, so separate pieces of a divider at the same x add up, whatever their height.
  int VerticalLinesAt(int x) {
    int count = 0;
    for (const QLineF& line : device_.Engine().lines) count += line.x1() == Px(x) && line.x2() == Px(x);
    return count;
  }

 private:
  RecordingPaintDevice device_;
};

TEST(CertificatePage, TitleAndLogoPlaces) {
  // The two lengths are those of real titles: "CERTIFICATE OF MONITOR CALIBRATION" has 34 bytes,
  // "CERTIFICATE OF MONITOR BUMP TEST" has 32. The shorter title starts 3 mm further right.
  EXPECT_EQ(CertificatePage::TitleLeft(34, 600), 62);
  EXPECT_EQ(CertificatePage::TitleLeft(32, 600), 65);
  struct Case {
    const char* name;
    QSize logo;
    QRect want;
  };
  // The expected rectangles repeat the page's whole-number steps, because the comparison is exact
  // to the pixel. For 201 × 100 the width is Px(60) = 1417, the height 1417 / 2.01 = 704 after the
  // cut, and the top (708.66 - 704) / 2 = 2. Widths written with kScale and heights written with
  // Px are cut off at the same point and agree for equal millimetres.
  const Case cases[] = {
      {"square: 32 mm high at 10 mm", {100, 100}, QRect(Px(18), Px(10), static_cast<int>(32 * kScale), Px(32))},
      {"2 : 1: 30 mm high at the top", {200, 100}, QRect(Px(18), 0, static_cast<int>(Px(30) * 2.0), Px(30))},
      {"2.01 : 1: 60 mm wide, centred in 30 mm", {201, 100},
       QRect(Px(18), static_cast<int>((30 * kScale - static_cast<int>(Px(60) / 2.01f)) / 2), Px(60),
             static_cast<int>(Px(60) / 2.01f))},
      // k = 50, 50 × 32 / 72 = 22 in whole numbers before the scale.
      {"0.7 : 1", {70, 100}, QRect(Px(18), Px(10), static_cast<int>(22 * kScale), Px(32))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CertificatePage::LogoRect(c.logo, kScale, kScale), c.want);
  }
}

TEST(CertificatePage, ReportPageLayout) {
  TestApp();
  CertificatePageData page = Page(false, 1);
  // Seven rows, two more than the frame holds, to see where the extra ones go. The gas tables
  // below have four rows, so the texts r5c0 and r6c0 can come only from the sensor table; r0c0
  // would be ambiguous.
  page.sensors = {5, Rows(7, 5)};
  page.gasTables = {{2, Rows(4, 2)}, {2, Rows(4, 2)}};
  page.hasLed = true;
  page.ledLabel = "LED TEST RESULT";
  page.led = "GOOD";
  page.logo = QImage(100, 100, QImage::Format_RGB32);
  RecordedPage recorded(page);
  // The title at 62 mm.
  const auto* title = recorded.Find(page.title);
  ASSERT_NE(title, nullptr);
  EXPECT_NEAR(Mm::Mm(title->at.x()), 62, 0.6);
  EXPECT_TRUE(recorded.BaselineIn(page.title, 31, 37));
  ASSERT_EQ(recorded.Engine().images.size(), 1u);
  EXPECT_NEAR(Mm::Mm(recorded.Engine().images[0].height()), 32, 0.1);
  // Only an LED result: its row at the buzzer row's top, the value at 140 mm.
  EXPECT_TRUE(recorded.BaselineIn("LED TEST RESULT", 121, 129));
  EXPECT_NEAR(Mm::Mm(recorded.Find("GOOD")->at.x()), 140, 0.6);
  // Rows 6 and 7 below the five-row frame.
  EXPECT_TRUE(recorded.BaselineIn("r5c0", 226, 234));
  EXPECT_TRUE(recorded.BaselineIn("r6c0", 236, 244));
  // The frame's lower edge after five rows: rows are 10 mm high, so the sixth has its baseline
  // between 226 and 234 and the seventh between 236 and 244.
  EXPECT_EQ(recorded.HorizontalLinesAt(225, 18, 190), 1);
  EXPECT_TRUE(recorded.BaselineIn("Sensor Serial #", 166, 174));
  EXPECT_TRUE(recorded.BaselineIn("Post Cal Reading", 166, 174));
  // Two inlet tables side by side with their dividers.
  EXPECT_EQ(recorded.VerticalLinesAt(45), 1);
  EXPECT_EQ(recorded.VerticalLinesAt(100), 1);
  // The grey band behind the information heading and the sensor header.
  int bands = 0;
  for (const auto& fill : recorded.Engine().fills) bands += fill.colour == QColor(240, 240, 240);
  // Exactly two, so a band that is missing and a third one both fail.
  EXPECT_EQ(bands, 2);
}

TEST(CertificatePage, RecordPageLayout) {
  TestApp();
  {
    SCOPED_TRACE("calibration, seven rows: the frame ends at 203, the gas tables start at 204");
    CertificatePageData page = Page(true, 4);
    // Here the frame grows with the rows: its first row starts at 133, and 133 + 7 × 10 = 203. The
    // gas table starts 1 mm lower and its four rows end at 204 + 40 = 244.
    page.sensors = {5, Rows(7, 5)};
    page.gasTables = {{2, Rows(4, 2)}};
    RecordedPage recorded(page);
    EXPECT_EQ(recorded.HorizontalLinesAt(203, 18, 190), 1);
    EXPECT_EQ(recorded.HorizontalLinesAt(204, 18, 74), 1);
    EXPECT_EQ(recorded.HorizontalLinesAt(244, 18, 74), 1);
    EXPECT_EQ(recorded.VerticalLinesAt(149), 1);
    EXPECT_TRUE(recorded.BaselineIn("Reading after Cal", 124, 132));
    EXPECT_TRUE(recorded.BaselineIn("r6c4", 194, 202));
    EXPECT_TRUE(recorded.BaselineIn("CALIBRATED BY", 56, 63));
  }
  {
    SCOPED_TRACE("bump: four headers, the fourth divider on the third");
    CertificatePageData page = Page(true, 5);
    page.isBump = true;
    page.sensors = {4, Rows(3, 4)};
    RecordedPage recorded(page);
    for (const char* header : {"Sensor", "Type", "Result", "Time"}) EXPECT_TRUE(recorded.BaselineIn(header, 124, 132)) << header;
    EXPECT_EQ(recorded.Find("Reading after Cal"), nullptr);
    // Both dividers lie at the same x, so the count is two and not one.
    EXPECT_EQ(recorded.VerticalLinesAt(119), 2);
    // Three rows are given, yet the frame has the height of five: 133 + 5 × 10 = 183.
    EXPECT_EQ(recorded.HorizontalLinesAt(183, 18, 190), 1);  // five rows at the least
  }
}

TEST(CertificatePage, KindsWithoutGasTablesAndChinese) {
  TestApp();
  {
    CertificatePageData page = Page(false, 3);
    // The page does get a gas table, so its absence below is due to the kind and not to missing
    // data.
    page.gasTables = {{2, Rows(4, 2)}};
    RecordedPage recorded(page);
    EXPECT_EQ(recorded.Find("Post Cal Reading"), nullptr);
    EXPECT_EQ(recorded.Find("Test Result"), nullptr);
    EXPECT_EQ(recorded.HorizontalLinesAt(267, 18, 90), 0);
  }
  {
    CertificatePageData page = Page(false, 6);
    page.isBump = true;
    RecordedPage recorded(page);
    EXPECT_TRUE(recorded.BaselineIn("TEST RESULT", 166, 174));
    EXPECT_EQ(recorded.Find("Sensor Serial #"), nullptr);
    EXPECT_EQ(recorded.HorizontalLinesAt(267, 18, 90), 0);
  }
  {
    CertificatePageData page = Page(false, 0);
    page.chinese = true;
    page.gasTables = {{2, Rows(4, 2)}};
    RecordedPage recorded(page);
    // The Chinese layout moves things sideways: the result stands at 135 mm, and the gas table has
    // its divider at 54 mm instead of the 45 mm of the other report page.
    EXPECT_NEAR(Mm::Mm(recorded.Find("PASS")->at.x()), 135, 0.6);
    EXPECT_EQ(recorded.HorizontalLinesAt(267, 18, 90), 1);
    EXPECT_EQ(recorded.VerticalLinesAt(54), 1);
  }
}

// Base of the tests that go through a dialog. Prompt and folder are members, so they outlive the
// dialogs in the test bodies, which are given a pointer to the prompt.
class CertificatePrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The store is shared by the tests of a process and printing writes to it, so each test starts
    // by setting known values again. "Ann Smith" is also what a print that saves nothing must
    // leave behind.
    SettingsStore& store = GetSettingsStore();
    store.SetCalibratedBy("Ann Smith");
    store.SetManufacturer("Gasco", 0);
    store.SetLogoPath("Certificates_72.bmp");
  }
  // Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error
  // here.
  static std::string Fixture(const std::string& name) {
    std::ifstream file(TestSourceDir() / "fixtures" / "station_reports" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // Clicks the button with id 1458 and lets the queued calls run before the caller checks
  // anything. What the prompt should answer must be set before this call.
  static void Print(QDialog& dialog) {
    QTest::mouseClick(FindById<QPushButton>(&dialog, 1458), Qt::LeftButton);
    WaitForQueuedCalls();
  }

  FakePrompt prompt;
  TempDir folder;
};

TEST_F(CertificatePrintTest, StationReportToPdf) {
  const std::string pdf = (folder.path() / "kind1.pdf").string();
  CDlgCertificates dialog(1, Fixture("kind1_bump.txt"), &prompt);
  dialog.show();
  WaitForQueuedCalls();
  // Edited after the dialog has been filled and its queued calls have run, so that the typed
  // values are the last ones written. Asset, name and gas cell must then turn up in the PDF, the
  // last two also in the settings.
  FindById<QLineEdit>(&dialog, 1277)->setText("ASSET-77");
  FindById<QLineEdit>(&dialog, 1270)->setText("Carl Printer");
  auto* inlet = FindById<CEditListCtrl>(&dialog, 1468);
  inlet->SetItemText(0, 1, "CO/H2S mix");
  prompt.ExpectPrint(QString::fromStdString(pdf));
  Print(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  std::string stored;
  GetSettingsStore().GetCalibratedBy(stored);
  EXPECT_EQ(stored, "Carl Printer");
  GetSettingsStore().GetCalibrationGas(stored, 0);
  EXPECT_EQ(stored, "CO/H2S mix");

  int exitCode = 0;
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -", &exitCode);
  ASSERT_EQ(exitCode, 0);
  // Each search starts where the previous text was found, so the texts must appear in this order.
  // The assertion stops the test on a miss, before npos could be taken as a start.
  std::size_t at = 0;
  for (const char* expected : {"CERTIFICATE OF MONITOR BUMP TEST", "DATE", "04/01/2024", "ASSET-77", "Carl Printer",
                               "INSTRUMENT INFORMATION", "PASS", "MG0000001", "GX900", "Sensor Type", "S1-CO-0001",
                               "S4-LEL-0004", "CO/H2S mix", "LOT-A1", "LOT-B2"}) {
    const std::size_t found = text.find(expected, at);
    ASSERT_NE(found, std::string::npos) << expected << " after position " << at << " in\n" << text;
    at = found;
  }
  const std::string bbox = RunCommand("pdftotext -bbox-layout '" + pdf + "' -", &exitCode);
  ASSERT_EQ(exitCode, 0);
  // The title's first word at x 65 mm (its 32 bytes), within 1 mm.
  const std::size_t word = bbox.find(">CERTIFICATE<");
  ASSERT_NE(word, std::string::npos);
  // The nearest xMin before the word is the one in its own tag. The number starts 6 characters
  // later, after xMin=", and stod stops at the closing quote.
  const std::size_t xMin = bbox.rfind("xMin=\"", word);
  const double xPoints = std::stod(bbox.substr(xMin + 6));
  // PDF points are 1/72 inch: 65 mm is about 184.25 points.
  EXPECT_NEAR(xPoints * 25.4 / 72, 65, 1.0);
  // At 254 dpi the picture has 10 pixels per millimetre, so positions can be read off it directly.
  // It is left in the output folder to look at; no check depends on it.
  RunCommand("pdftoppm -r 254 -png -singlefile '" + pdf + "' '" + (TestOutputDir() / "certificate_kind1_page").string() + "'");
}

// A certificate printed over an earlier one replaces it whole: the earlier file is never
// truncated and rewritten in place (a program killed meanwhile left an empty file), and no
// temporary file stays beside the new one.
TEST_F(CertificatePrintTest, APrintReplacesAnEarlierCertificateOnlyOnceComplete) {
  const std::filesystem::path pdf = folder.path() / "kind1.pdf";
  const std::string earlier = "%PDF-1.4 the earlier certificate";
  // The unnamed stream is closed at the end of this statement, so the bytes are in the file before
  // it is opened below.
  std::ofstream(pdf, std::ios::binary) << earlier;
  // The earlier file as a reader that has it open still sees it.
  const int held = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  CDlgCertificates dialog(1, Fixture("kind1_bump.txt"), &prompt);
  dialog.show();
  WaitForQueuedCalls();
  prompt.ExpectPrint(QString::fromStdString(pdf.string()));
  Print(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // 16 bytes more than the earlier text, so that longer contents show up as a difference instead
  // of being cut to the same length.
  std::string seen(earlier.size() + 16, '\0');
  const ssize_t n = ::pread(held, seen.data(), seen.size(), 0);
  ::close(held);
  // A failed read gives -1 and becomes an empty text, which fails the comparison below.
  seen.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(seen, earlier) << "the earlier certificate was written over in place";
  int exitCode = 0;
  const std::string text = RunCommand("pdftotext -layout '" + pdf.string() + "' -", &exitCode);
  EXPECT_EQ(exitCode, 0);
  EXPECT_NE(text.find("CERTIFICATE OF MONITOR BUMP TEST"), std::string::npos) << text;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
  // The whole listing is compared, so any file left beside the certificate fails the test,
  // whatever its name.
  EXPECT_EQ(names, std::vector<std::string>{"kind1.pdf"});
}

TEST_F(CertificatePrintTest, CancelledPrintDialogSavesNothing) {
  CDlgCertificates dialog(0, Fixture("kind0_bump.txt"), &prompt);
  dialog.show();
  FindById<QLineEdit>(&dialog, 1270)->setText("Not Saved");
  prompt.ExpectPrint("");
  Print(dialog);
  // Cancelling the print leaves the certificate dialog open, and the typed name stays out of the
  // store.
  EXPECT_TRUE(dialog.isVisible());
  std::string stored;
  GetSettingsStore().GetCalibratedBy(stored);
  EXPECT_EQ(stored, "Ann Smith");
}

TEST_F(CertificatePrintTest, PrinterThatCannotStartKeepsTheDialogOpenWithTheFieldsSaved) {
  CDlgCertificates dialog(0, Fixture("kind0_bump.txt"), &prompt);
  dialog.show();
  FindById<QLineEdit>(&dialog, 1270)->setText("Saved Anyway");
  // The folders in this path do not exist, so no file can be created there. The message is
  // expected after the print answer, in the order the dialog asks.
  prompt.ExpectPrint(QString::fromStdString((folder.path() / "missing" / "folder" / "out.pdf").string()))
      .ExpectMessage(Prompt::Answer::kOk, QString("Failed to initalize printer"));
  Print(dialog);
  EXPECT_TRUE(dialog.isVisible());
  std::string stored;
  GetSettingsStore().GetCalibratedBy(stored);
  // The fields are stored before the printer is started, so a failed start does not undo them; a
  // cancelled print never gets that far.
  EXPECT_EQ(stored, "Saved Anyway");
}

// Run as its own process by the test below, never on its own: prints a certificate whose logo
// is a pipe that no one writes, so that the print hangs with its temporary made until the process
// is killed. Its settings folder and its test home go to the file the test names.
TEST_F(CertificatePrintTest, HangingPrintHelper) {
  const char* target = std::getenv("DOROD_HANGING_PRINT_TARGET");
  const char* logo = std::getenv("DOROD_HANGING_PRINT_LOGO");
  const char* report = std::getenv("DOROD_HANGING_PRINT_REPORT");
  // In an ordinary run the variables are not set and the test is skipped, otherwise it would hang
  // the whole program.
  if (target == nullptr || logo == nullptr || report == nullptr) GTEST_SKIP() << "a helper of another test";
  // Written and closed before the print begins. Once the temporary shows up, the parent can count
  // on both lines being there.
  std::ofstream(report) << GetSettingsStore().Folder().string() << '\n' << TestXdgHome().string() << '\n';
  CDlgCertificates dialog(1, Fixture("kind1_bump.txt"), &prompt);
  dialog.show();
  WaitForQueuedCalls();
  // Set last, after SetUp has stored its own logo path and the dialog is open, so that the print
  // is what opens the pipe.
  GetSettingsStore().SetLogoPath(logo);
  prompt.ExpectPrint(QString::fromUtf8(target));
  Print(dialog);
  ADD_FAILURE() << "the print did not hang";
}

// A program killed while it prints a certificate into a folder of the user's leaves the hidden
// temporary there; the next start finds and removes it, though the folder is none of the
// program's own.
TEST_F(CertificatePrintTest, ATemporaryLeftByAKilledPrintGoesAtTheNextStart) {
  TempDir user;
  const std::filesystem::path target = user.path() / "certificate.pdf";
  const std::filesystem::path logo = folder.path() / "logo.bmp";
  const std::filesystem::path report = folder.path() / "helper.txt";
  // Opening a pipe for reading blocks until someone opens it for writing, and nobody does. That
  // holds the helper at a known place without any timing.
  ASSERT_EQ(::mkfifo(logo.c_str(), 0600), 0);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  environment.push_back("DOROD_HANGING_PRINT_TARGET=" + target.string());
  environment.push_back("DOROD_HANGING_PRINT_LOGO=" + logo.string());
  environment.push_back("DOROD_HANGING_PRINT_REPORT=" + report.string());
  std::vector<char*> envp;
  // The pointers are taken only after the last string was added: a growing vector moves its
  // strings and would leave earlier pointers dangling. The list must end with a null pointer.
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The link leads to the running test binary, so the helper is this same program with a filter
  // that picks one test.
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=CertificatePrintTest.HangingPrintHelper";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t helper = -1;
  // posix_spawn returns the error number itself, with 0 for success.
  ASSERT_EQ(::posix_spawn(&helper, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  // The print hangs once its temporary is made: then the program is killed.
  const auto temporaries = [&] {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(user.path())) found.push_back(entry.path());
    return found;
  };
  const auto until = std::chrono::steady_clock::now() + kHangGuard;
  bool ended = false;
  // Ends at the first file in the user's folder, at the time limit, or when the helper exits by
  // itself. With WNOHANG, waitpid returns 0 while the helper runs and its pid once it has ended.
  while (temporaries().empty() && std::chrono::steady_clock::now() < until && !ended) {
    ended = ::waitpid(helper, nullptr, WNOHANG) == helper;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A helper that has ended was already collected by the waitpid above, and its pid may belong to
  // another process by now, so it must not be signalled. SIGKILL cannot be caught, so no clean-up
  // code of the helper runs; the second waitpid makes sure it is gone before the folder is read.
  if (!ended) {
    ::kill(helper, SIGKILL);
    ::waitpid(helper, nullptr, 0);
  }
  ASSERT_FALSE(ended) << "the helper ended before it was killed";
  const std::vector<std::filesystem::path> left = temporaries();
  ASSERT_EQ(left.size(), 1u);
  // rfind from position 0 can match only at the start, so this tests for a prefix: a dot, the
  // certificate's own name, then the program's mark.
  EXPECT_EQ(left[0].filename().string().rfind(".certificate.pdf.dorod-", 0), 0u) << left[0];
  std::ifstream in(report);
  std::string settingsFolder, helperHome;
  ASSERT_TRUE(std::getline(in, settingsFolder) && std::getline(in, helperHome));

  // The next start, with the killed program's settings.
  const SettingsStore store{std::filesystem::path(settingsFolder)};
  EXPECT_GE(RemoveAbandonedProgramTemporaries(store), 1);
  EXPECT_TRUE(temporaries().empty()) << "the temporary stayed in the user's folder";
  std::error_code ec;
  // The variant with an error code does not throw, so a failed removal does not fail the test.
  std::filesystem::remove_all(helperHome, ec);  // the killed helper could not remove its own
}

// A photo-ionisation calibration shows one bottle: only bottle 0 is stored, the others keep
// what they held. Its page goes to PDF as well.
TEST_F(CertificatePrintTest, RecordCertificateStoresTheBottlesItShows) {
  // A marker for the bottle that the dialog does not show; it must still be there after the print.
  GetSettingsStore().SetCalibrationGas("kept", 1);
  DefaultDatalogTables tables;
  std::vector<DatalogCalibrationRecord> records;
  std::istringstream lines(
      RunCommand("/usr/bin/python3 " + (TestSourceDir() / "scripts/certificate_record_fixtures.py").string()));
  std::string set, kind, hex;
  // Each line of the script has three words: the set, the kind and the payload in hex. Should the
  // script give nothing, the loop ends at once and the count of two records below fails.
  while (lines >> set >> kind >> hex) {
    if (set != "pid") continue;
    std::vector<std::uint8_t> payload;
    // Two hex digits make one byte: "0a1f" becomes 10 and 31. A single digit left at the end is
    // ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) payload.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    DatalogCalibrationRecord record(tables);
    ASSERT_EQ(record.ParseKind17(payload.data(), payload.size()), 0);
    record.SetUnitAndDecimals(2, 1);
    records.push_back(record);
  }
  ASSERT_EQ(records.size(), 2u);
  CDlg9XXCertificates dialog(3, records, "PID0001", "GX680", {}, 12, &prompt);
  dialog.show();
  WaitForQueuedCalls();
  // Stops the test unless exactly one gas list is shown; the edit of list 1468 and the store
  // checks below rely on that.
  ASSERT_EQ(dialog.GasListCount(), 1);
  FindById<CEditListCtrl>(&dialog, 1468)->SetItemText(0, 1, "Isobutylene 100 ppm");
  const std::string pdf = (folder.path() / "pid.pdf").string();
  prompt.ExpectPrint(QString::fromStdString(pdf));
  Print(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  std::string stored;
  GetSettingsStore().GetCalibrationGas(stored, 0);
  EXPECT_EQ(stored, "Isobutylene 100 ppm");
  GetSettingsStore().GetCalibrationGas(stored, 1);
  EXPECT_EQ(stored, "kept");
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(text.find("Isobutylene 100 ppm"), std::string::npos) << text;
  EXPECT_NE(text.find("Fresh Air"), std::string::npos) << text;
  RunCommand("pdftoppm -r 254 -png -singlefile '" + pdf + "' '" + (TestOutputDir() / "certificate_9xx_page").string() + "'");
}

}  // namespace

// The event grid: category filters through the Event header's menu, cell texts and date order,
// sorting by value, the header button's glyph and tool tip, the export of every row to CSV
// (byte for byte, read back by Python's csv module) and the export's failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <sstream>

#include "controls/filter_grid_ctrl.h"
#include "controls/filter_header_view.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"

namespace {

// Calls TestApp() from a base class, which runs before the fixture's own members and constructor
// body: Qt needs its application object before the first widget is constructed.
struct WithTestApp {
  WithTestApp() { TestApp(); }
};

EventGridRecord Event(int code, int year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                      unsigned second, int channel, int alarm, float reading, std::string serial, std::string notes) {
  return {code, OleDateTime::FromFields(year, static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                                        static_cast<int>(minute), static_cast<int>(second)),
          channel, alarm, reading, std::move(serial), std::move(notes)};
}

// The rows of the golden file: separators, quotes and a line break in the free texts, text
// outside ASCII, a code, channel and alarm type outside the tables.
std::vector<EventGridRecord> GoldenEvents() {
  // The row order matters twice: the export is compared with a stored file in this order, and the
  // cell test addresses rows by index. Changing a value here means changing event_grid_filled.csv
  // and those expected texts as well.
  return {Event(18, 2024, 3, 5, 8, 9, 10, 0, 0, 0, "GX800-0001", ""),
          Event(23, 2024, 3, 5, 8, 10, 0, 1, 2, 12.345f, "GX800-0001", "Zone 1, east"),
          Event(24, 2023, 12, 31, 23, 59, 59, 1, 2, 9.5f, "S/N \"7\"", "line1\r\nline2"),
          Event(26, 2024, 1, 1, 0, 0, 0, 2, 0, 1, "GX800-0002", "Caf\xc3\xa9 \xc2\xb5 \xe2\x82\xac"),
          Event(99, 2024, 2, 29, 12, 0, 0, 7, 5, 3, "", "plain")};
}

// Binary mode keeps CR LF as two bytes, which the byte comparison of the export depends on. A path
// that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Google Test constructs this fixture anew for each test, so each starts with its own temporary
// directory and registry.ini. The settings store behind GetSettingsStore() is not a member, so
// tests read or set its event folder themselves before they compare it.
class FilterGridTest : public testing::Test, private WithTestApp {
 protected:
  FilterGridTest() {
    grid_ = std::make_unique<CFilterGridCtrl>(nullptr, dir_.path() / "registry.ini");
    grid_->SetPrompt(&prompt_);
    grid_->SetDateLocale("en_US.UTF-8");
    grid_->SetWholeRowSel(true);
    grid_->resize(760, 300);
  }

  // Rows go in before the filter is enabled and the grid is shown. The wait lets queued work
  // finish, so callers can read cells and click the header straight away. An empty list is
  // allowed.
  void Fill(const std::vector<EventGridRecord>& records) {
    for (const EventGridRecord& record : records) EXPECT_TRUE(grid_->AddEventRow(record));
    grid_->EnableRowFilter();
    grid_->show();
    WaitForQueuedCalls();
  }

  // Row numbers count the visible rows after filter and sort, so the same number can name another
  // record once either changes.
  std::vector<std::string> VisibleColumn(int column) const {
    std::vector<std::string> texts;
    for (int row = 0; row < grid_->GetVisibleRowCount(); ++row) texts.push_back(grid_->GetVisibleText(row, column).toStdString());
    return texts;
  }

  // Opens the Event header's menu by its button and picks the command, as a user does.
  void PickFilter(int command) {
    auto* header = static_cast<FilterHeaderView*>(grid_->horizontalHeader());
    const QRect button = header->ButtonRect(0);
    ASSERT_FALSE(button.isEmpty());
    // The button's rectangle is used in coordinates of the header's viewport, so the click goes
    // there and not to the header widget. The wait after it lets queued calls run before the
    // command is looked up in the menu.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
    WaitForQueuedCalls();
    ASSERT_TRUE(TriggerMenuCommand(command));
  }

  // Members are destroyed in reverse order: the grid goes first, while the prompt it was given and
  // the directory of its registry.ini still exist.
  TempDir dir_;
  FakePrompt prompt_;
  std::unique_ptr<CFilterGridCtrl> grid_;
};

TEST_F(FilterGridTest, CategoryFiltersShowTheirEventsAndClearShowsAll) {
  std::vector<EventGridRecord> records;
  for (int code = 18; code <= 29; ++code) records.push_back(Event(code, 2024, 5, 1, 10, 0, code, 0, 0, 1, "SN", ""));
  Fill(records);
  const std::vector<std::string> all = {"Power On",     "Fault Start", "Fault End",      "Cal Start",
                                        "Cal End",      "Alarm Start", "Alarm End",      "Power Off",
                                        "Warmup Start", "Warmup End",  "No Signal Start", "No Signal End"};
  EXPECT_EQ(VisibleColumn(0), all);
  struct Case {
    int command;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {CFilterGridCtrl::kFilterByAlarmCommand, {"Alarm Start", "Alarm End"}},
      {CFilterGridCtrl::kFilterByFaultCommand, {"Fault Start", "Fault End"}},
      {CFilterGridCtrl::kFilterByOperationCommand, {"Power On", "Cal Start", "Cal End", "Power Off"}},
      {CFilterGridCtrl::kClearFilterCommand, all},
  };
  // The filters follow one another without a clear between them, so each must replace the last:
  // alarm combined with fault would leave no row. The warm-up and no-signal events match none of
  // the three categories and return with the clear.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    PickFilter(c.command);
    EXPECT_EQ(VisibleColumn(0), c.shown);
    EXPECT_EQ(grid_->GetMenuColumn(), 0);
  }
}

TEST_F(FilterGridTest, NoMatchingRowShowsTheLabel) {
  Fill({Event(26, 2024, 5, 1, 10, 0, 0, 0, 0, 1, "SN", ""), Event(29, 2024, 5, 1, 10, 0, 1, 0, 0, 1, "SN", "")});
  // Counts the pixels darker than mid-grey on the horizontal line through the middle of the
  // viewport. The two rows end above that line, so dark pixels there come from the label's
  // letters.
  const auto darkPixels = [&] {
    const QImage image = grid_->viewport()->grab().toImage();
    int dark = 0;
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, image.height() / 2)) < 128 ? 1 : 0;
    return dark;
  };
  EXPECT_EQ(darkPixels(), 0);  // two rows at the top, nothing in the middle
  PickFilter(CFilterGridCtrl::kFilterByAlarmCommand);
  EXPECT_EQ(grid_->GetVisibleRowCount(), 0);
  EXPECT_GT(darkPixels(), 20);  // "No items match your search." across the middle
  RenderPage(grid_.get(), "event_grid_filtered_to_nothing", QSize(820, 220));
  PickFilter(CFilterGridCtrl::kClearFilterCommand);
  EXPECT_EQ(grid_->GetVisibleRowCount(), 2);
  EXPECT_EQ(darkPixels(), 0);
}

TEST_F(FilterGridTest, CellsShowTheTablesReadingsAndDatesByLanguage) {
  Fill(GoldenEvents());
  struct Case {
    int row;
    std::vector<std::string> cells;
  };
  // Numbers outside the name tables are shown as they are: 99, 7 and 5 in row 4. The reading of
  // that row is 3 and still shows "---", so the dashes do not simply stand for zero. 12.345 is
  // rounded to 12.35.
  const Case cases[] = {
      {0, {"Power On", "03/05/2024", "08:09:10", "System", "---", "---", "GX800-0001"}},
      {1, {"Alarm Start", "03/05/2024", "08:10:00", "Ch1", "High", "12.35", "GX800-0001"}},
      {2, {"Alarm End", "12/31/2023", "23:59:59", "Ch1", "High", "9.50", "S/N \"7\""}},
      {4, {"99", "02/29/2024", "12:00:00", "7", "5", "---", ""}},
  };
  for (const Case& c : cases) {
    for (int column = 0; column < static_cast<int>(c.cells.size()); ++column) {
      EXPECT_EQ(grid_->GetVisibleText(c.row, column).toStdString(), c.cells[column]) << c.row << "," << column;
    }
  }
  // A date that is not valid shows neither date nor time.
  EventGridRecord undated = Event(18, 2024, 1, 1, 0, 0, 0, 0, 0, 0, "SN", "");
  undated.time = OleDateTime(0, OleDateTime::Status::kInvalid);
  grid_->AddEventRow(undated);
  // The row arrives after Fill() has enabled the filter, so the layout is adjusted before the row
  // is read at index 5, behind the five golden rows.
  grid_->AdjustLayout();
  EXPECT_EQ(grid_->GetVisibleText(5, 1).toStdString(), "");
  EXPECT_EQ(grid_->GetVisibleText(5, 2).toStdString(), "");
  grid_->SetDateLocale("zh_CN.UTF-8");
  EXPECT_EQ(grid_->GetVisibleText(2, 1).toStdString(), "2023/12/31");
  grid_->SetDateLocale("");
  EXPECT_EQ(grid_->GetVisibleText(2, 1).toStdString(), "12/31/2023");
  RenderPage(grid_.get(), "event_grid_filled", QSize(820, 220));
}

TEST_F(FilterGridTest, HeaderClicksSortByValueNotByText) {
  // Values whose text order differs from their real order. As texts the dates would sort
  // 01/01/2024, 01/02/2024, 12/31/2023, giving C, A, B, and 10.00 would come before 9.00. C holds
  // the largest reading, 100, but its event shows "---" and sorts lowest.
  Fill({Event(23, 2024, 1, 2, 10, 0, 0, 0, 1, 9.0f, "A", ""), Event(23, 2023, 12, 31, 9, 0, 0, 0, 1, 10.0f, "B", ""),
        Event(18, 2024, 1, 1, 11, 0, 0, 0, 0, 100.0f, "C", "")});
  QHeaderView* header = grid_->horizontalHeader();
  struct Case {
    int column;
    std::vector<std::string> serials;  // after one click, ascending
  };
  const Case cases[] = {
      {1, {"B", "C", "A"}},  // dates across a year end
      {5, {"C", "A", "B"}},  // "---" lowest, then 9.00 before 10.00
      {2, {"B", "A", "C"}},  // time of day
  };
  // Each case clicks another column than the one before, so the click starts an ascending sort
  // instead of reversing the current one. No sorted column holds equal values, so the earlier sort
  // leaves no trace in the result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(c.column) + 10, header->height() / 2));
    EXPECT_EQ(grid_->GetSortColumn(), c.column);
    EXPECT_TRUE(grid_->IsSortAscending());
    EXPECT_EQ(VisibleColumn(6), c.serials);
  }
}

TEST_F(FilterGridTest, HeaderButtonGlyphAndTooltipFollowTheFilter) {
  Fill(GoldenEvents());
  EXPECT_EQ(grid_->GetHeaderMenuButtonTooltip(0).toStdString(), "Filter by Event");
  EXPECT_EQ(grid_->GetHeaderMenuButtonDescription(0).toStdString(), "Click to set new filter by this column");
  // Index 0 is the button without filter or sort, 3 with a filter, 5 with a filter and a
  // descending sort. The last needs true as the second argument; with false the same sorted column
  // still gives 3.
  EXPECT_EQ(grid_->GetHeaderMenuButtonImageIndex(0, true), 0);
  PickFilter(CFilterGridCtrl::kFilterByAlarmCommand);
  EXPECT_EQ(grid_->GetHeaderMenuButtonDescription(0).toStdString(), "Contains \"Alarm Start, Alarm End\"");
  EXPECT_EQ(grid_->GetHeaderMenuButtonDescription(1).toStdString(), "Click to set new filter by this column");
  EXPECT_EQ(grid_->GetHeaderMenuButtonImageIndex(0, true), 3);
  grid_->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(grid_->GetHeaderMenuButtonImageIndex(0, true), 5);
  EXPECT_EQ(grid_->GetHeaderMenuButtonImageIndex(0, false), 3);
  PickFilter(CFilterGridCtrl::kFilterByOperationCommand);
  EXPECT_EQ(grid_->GetHeaderMenuButtonDescription(0).toStdString(), "Contains \"Power On, Cal Start, Cal End, Power Off\"");
  PickFilter(CFilterGridCtrl::kClearFilterCommand);
  EXPECT_EQ(grid_->GetHeaderMenuButtonImageIndex(0, false), 0);
  RenderPage(grid_.get(), "event_grid_sorted_header", QSize(820, 220));
}

// Every row in the order added, hidden ones too; free texts quoted; cp1252; CR LF; no BOM.
TEST_F(FilterGridTest, ExportWritesEveryRowAsTheGoldenFile) {
  struct Case {
    const char* name;
    std::vector<EventGridRecord> records;
    const char* golden;
  };
  const Case cases[] = {{"empty", {}, "event_grid_empty.csv"}, {"filled", GoldenEvents(), "event_grid_filled.csv"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new grid for each case, so rows and filter do not carry over; prompt and date language
    // have to be set on it again.
    grid_ = std::make_unique<CFilterGridCtrl>(nullptr, dir_.path() / "registry.ini");
    grid_->SetPrompt(&prompt_);
    grid_->SetDateLocale("en_US.UTF-8");
    Fill(c.records);
    // Leaves two of the five rows visible, while the golden file holds five: a hidden row must
    // still be exported.
    if (!c.records.empty()) PickFilter(CFilterGridCtrl::kFilterByAlarmCommand);
    const std::filesystem::path folder = dir_.path() / c.name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "events.csv";
    std::string before;
    ASSERT_TRUE(GetSettingsStore().GetEventFolder(before));
    // The answers are queued before the command is triggered, because the export asks for them
    // while it runs: first the file name, then the closing message.
    prompt_.ExpectSaveFile(QString::fromStdString(file.string()))
        .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Events exported successfully."));
    grid_->setFocus();
    if (!c.records.empty()) {
      RightClickCell(grid_.get(), 0, 0);
    } else {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), grid_->mapToGlobal(QPoint(20, 20)));
      QApplication::sendEvent(grid_->viewport(), &event);
      WaitForQueuedCalls();
    }
    ASSERT_TRUE(TriggerMenuCommand(CFilterGridCtrl::kExportAllCommand));
    EXPECT_TRUE(prompt_.Done());
    EXPECT_EQ(ReadBytes(file), ReadBytes(TestSourceDir() / "fixtures" / "csv" / c.golden));
    std::string remembered;
    ASSERT_TRUE(GetSettingsStore().GetEventFolder(remembered));
    EXPECT_EQ(std::filesystem::path(remembered), folder);
    // The export started in the folder remembered before it.
    EXPECT_EQ(prompt_.prompts.front().folder, QDir(QString::fromStdString(before)).filePath(QStringLiteral("*.csv")));
    // The next case looks at front() for its own save prompt, so the prompts of this one are
    // dropped.
    prompt_.prompts.clear();
    int exitCode = -1;
    // Python's reader must find nine fields in each record: one count for the header of the empty
    // grid, six for the header and five rows of the filled one. The quoted comma and the line
    // break inside a note must not add a field or a record.
    const std::string counts =
        RunCommand("/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " +
                       file.string(),
                   &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(counts, std::string(c.records.size() + 1 == 1 ? "9\n" : "9\n9\n9\n9\n9\n9\n"));
  }
}

TEST_F(FilterGridTest, FailedExportShowsTheErrorAndKeepsTheOldFileAndFolder) {
  std::vector<EventGridRecord> many;
  // Enough rows to pass the 4096-byte limit below: with nine fields a row, the separators alone
  // take 2000 x 8 = 16000 bytes.
  for (int i = 0; i < 2000; ++i) many.push_back(Event(23, 2024, 5, 1, 10, 0, 0, 1, 1, 1.5f, "SN", "note"));
  Fill(many);
  const std::filesystem::path file = dir_.path() / "old.csv";
  { std::ofstream(file, std::ios::binary) << "old contents"; }
  const std::filesystem::path missing = dir_.path() / "no such folder" / "events.csv";
  // The folder of an earlier export stays the setting: the failed targets' folders never become it.
  const std::filesystem::path earlier = dir_.path() / "earlier";
  ASSERT_TRUE(GetSettingsStore().SetEventFolder((earlier / "events.csv").string()));
  const auto rememberedFolder = [] {
    std::string folder;
    EXPECT_TRUE(GetSettingsStore().GetEventFolder(folder));
    return std::filesystem::path(folder);
  };
  // A write that fails half-way: the file size limit stops the stream after its first piece.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the signal
  // ignored, the write fails with an error that the export can report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct Case {
    std::filesystem::path target;
    bool limitSize;
  };
  for (const Case& c : {Case{missing, false}, Case{file, true}}) {
    SCOPED_TRACE(c.target.string());
    const QString path = QString::fromStdString(c.target.string());
    prompt_.ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk,
                                               QStringLiteral("Failed to open file '") + path + QStringLiteral("'"));
    if (c.limitSize) {
      // Lowers the soft limit alone. The hard limit stays, so an ordinary process may raise the
      // soft one again afterwards.
      struct rlimit limited = saved;
      limited.rlim_cur = 4096;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    grid_->ExportCsv();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_TRUE(prompt_.Done());
    EXPECT_EQ(prompt_.prompts.back().icon, Prompt::Icon::kError);
    EXPECT_EQ(rememberedFolder(), earlier);
  }
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(ReadBytes(file), "old contents");
  EXPECT_FALSE(std::filesystem::exists(missing));
  // No temporary file is left beside the target.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // The search is for the target's name with a dot before it; "old.csv" itself does not contain
    // that and passes.
    EXPECT_EQ(entry.path().filename().string().find(".old.csv"), std::string::npos) << entry.path();
  }
  // A cancelled choice writes nothing and shows nothing.
  prompt_.ExpectSaveFile(QString());
  grid_->ExportCsv();
  EXPECT_TRUE(prompt_.Done());
  EXPECT_EQ(rememberedFolder(), earlier);
}

TEST_F(FilterGridTest, LayoutAndZoomPersist) {
  Fill(GoldenEvents());
  EXPECT_EQ(grid_->columnWidth(6), 120);
  grid_->setColumnWidth(6, 200);
  grid_->sortByColumn(1, Qt::DescendingOrder);
  // The scale is held between 0.1 and 4.0: asking for 10 gives 4, and the 200 pixel column becomes
  // 200 x 4 = 800 pixels wide.
  grid_->SetScale(10);
  EXPECT_DOUBLE_EQ(grid_->GetScale(), 4.0);
  EXPECT_EQ(grid_->columnWidth(6), 800);
  grid_->SetScale(0.01);
  EXPECT_DOUBLE_EQ(grid_->GetScale(), 0.1);
  grid_->SetScale(1.0);
  QWheelEvent wheel(QPointF(50, 50), grid_->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid_->viewport(), &wheel);
  EXPECT_GT(grid_->GetScale(), 1.0);
  grid_->SetScale(1.0);
  // Destroyed before its successor is constructed. A plain assignment would build the new grid
  // first, too early to see whatever the old one writes to registry.ini at its end.
  grid_.reset();
  grid_ = std::make_unique<CFilterGridCtrl>(nullptr, dir_.path() / "registry.ini");
  grid_->SetDateLocale("en_US.UTF-8");
  Fill(GoldenEvents());
  EXPECT_EQ(grid_->columnWidth(6), 200);
  EXPECT_EQ(grid_->GetSortColumn(), 1);
  EXPECT_FALSE(grid_->IsSortAscending());
  EXPECT_EQ(VisibleColumn(1).front(), "03/05/2024");
}

TEST_F(FilterGridTest, EmptyGridRenders) {
  Fill({});
  RenderPage(grid_.get(), "event_grid_empty", QSize(820, 220));
  EXPECT_EQ(grid_->GetVisibleRowCount(), 0);
}

}  // namespace

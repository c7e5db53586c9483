// The datalog page in the real main window against a simulated multi-gas detector: Download Log
// fills the page's tree as sessions are decoded, with the simulator's sessions, and a selected
// session shows its rows with STEL and TWA.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/multi_line_header_grid_ctrl.h"
#include "datalog/datalog_value_text.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_stel_twa.h"
#include "model/pid/pid_gas.h"
#include "support/datalog_journal.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "utils/kivrel/busy_counter.h"
#include "views/device_view.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/pages/datalog_record_list_model.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/pages/page_factory.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr char kSerial[] = "MGSIM0000011";

// Hosts the program's datalog page as an instrument view does: attaches the detector, empties
// the page when a download begins, adds each decoded session and rebuilds the tree at the end.
class DatalogHostView : public DeviceView {
 public:
  explicit DatalogHostView(QWidget* parent) : DeviceView(parent), page_(CreateDatalogPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page_);
  }
  void AttachProduct(Product*, Product* device) override {
    product_ = device;
    if (auto* gas = dynamic_cast<MultiGas*>(device)) page_->AttachGX900(gas);
    if (auto* pid = dynamic_cast<PidGas*>(device)) page_->AttachGX680(pid);
    if (auto* hcho = dynamic_cast<HchoGas*>(device)) page_->AttachGX670(hcho);
  }
  void DetachProduct() override {
    product_ = nullptr;
    page_->ResetProducts();
  }
  Product* GetProduct() const override { return product_; }
  void BeginDatalogDownload() override {
    page_->ClearView();
    page_->SetBrowsingEnabled(false);
  }
  void ShowDatalogWhileParsing() override { page_->SetBrowsingEnabled(true); }
  void EndLogOperation() override { page_->SetBrowsingEnabled(true); }
  void FillDatalogTree(int session) override {
    ++filled;
    page_->FillTreeFiltered(session);
  }
  void RefreshDatalogPage() override { page_->FillTreeFromProduct(); }
  void SetDatalogOption(int state) override { page_->SetViewMode(state); }
  int GetDatalogOption() const override { return page_->GetViewMode(); }

  CDlgDeviceDatalog* Page() const { return dynamic_cast<CDlgDeviceDatalog*>(page_); }
  int filled = 0;

 private:
  DatalogPage* page_;
  Product* product_ = nullptr;
};

// The tree lists the journal's sessions (oldest first there) newest first, numbered from 1,
// with their start times, row counts and positions.
void ExpectJournalTree(const QTreeWidget& tree, const std::vector<JournalSession>& expected) {
  for (int k = 0; k < tree.topLevelItemCount() && k < static_cast<int>(expected.size()); ++k) {
    const JournalSession& session = expected[expected.size() - 1 - static_cast<std::size_t>(k)];
    const std::string label =
        std::to_string(k + 1) + " " + DatalogTimeText(session.start) + " (" + std::to_string(session.samples) + ")";
    EXPECT_EQ(tree.topLevelItem(k)->text(0).toStdString(), label);
    EXPECT_EQ(tree.topLevelItem(k)->data(0, Qt::UserRole).toInt(), k);
  }
}

// Opens the window with datalog hosts in every slot, searches, selects the one instrument and
// gives the page of the view that shows it; null when any step fails.
CDlgDeviceDatalog* OpenPage(WindowSimRig& rig) {
  std::vector<DatalogHostView*> hosts;
  const bool opened = rig.Open([&](ViewSlot, QWidget* parent) -> DeviceView* {
    hosts.push_back(new DatalogHostView(parent));
    return hosts.back();
  });
  if (!opened || !rig.Search() || rig.Window().RootItem()->childCount() != 1) return nullptr;
  rig.Select(rig.Window().RootItem()->child(0));
  const auto& records = rig.Window().Search().Devices().Records();
  for (DatalogHostView* host : hosts) {
    if (!records.empty() && host->GetProduct() == records.front().model) return host->Page();
  }
  return nullptr;
}

// A multi-gas detector with 40 sessions: more than one download decodes, so the parse worker
// adds the older ones.
std::vector<std::string> FortySessionsArgs() {
  return {"--family", "11", "--sn", kSerial, "--access-code", kAccessCode, "--datalog-records", "6000",
          "--datalog-sessions", "40", "--log-packet", "400"};
}

TEST(DatalogPageWindowSim, DownloadLogShowsTheSessionsAndTheirRows) {
  App();
  const ZoneGuard zone("UTC");
  // 40 sessions: the download decodes the newest 30, the parse worker adds the rest one by one.
  WindowSimRig rig(FortySessionsArgs(), kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  const auto expected = ParseJournalSessions(rig.Sim().JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 40u);
  CDlgDeviceDatalog* page = OpenPage(rig);
  ASSERT_NE(page, nullptr);
  auto* gas = rig.FirstModel<MultiGas>();
  ASSERT_NE(gas, nullptr);
  DatalogHostView* host = dynamic_cast<DatalogHostView*>(page->parentWidget());
  ASSERT_NE(host, nullptr);

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
  // The download's 29 closed sessions come with its refresh; the parse worker adds the session
  // the download had begun and the ten older ones, one call each.
  EXPECT_EQ(host->filled, 11);
  QTreeWidget* tree = page->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), 40);
  ExpectJournalTree(*tree, expected);
  const auto journal = [&](int k) { return expected[expected.size() - 1 - static_cast<std::size_t>(k)]; };

  // The worker runs over the sessions now; a selection shows the session once it is computed.
  tree->setCurrentItem(tree->topLevelItem(7));
  ASSERT_TRUE(WaitFor([&] { return page->GetPendingSession() < 0; }));
  ASSERT_NE(page->RecordGrid(), nullptr);
  const DatalogGridModel& grid = page->RecordGrid()->Model();
  EXPECT_EQ(grid.rowCount(), static_cast<int>(journal(7).samples));
  EXPECT_GT(grid.columnCount(), 1);
  EXPECT_EQ(grid.CellText(0, 0).toStdString(), DatalogTimeText(journal(7).start));
  bool stelColumn = false;
  for (int c = 0; c < grid.columnCount(); ++c) {
    const DatalogGridModel::Column* column = grid.ColumnAt(c);
    if (column != nullptr && column->kind == DatalogGridModel::Kind::kStel) stelColumn = true;
  }
  EXPECT_TRUE(stelColumn);
  EXPECT_TRUE(gas->GetDatalogSessions()[7].samples.HasExposure());
  RenderPage(&rig.Window(), "datalog_page_window_session", QSize(1400, 800));
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A user browsing while the parse worker still adds older sessions: each selection shows its own
// session once computed, nothing is shown twice or from a stale list, and the operation ends once.
TEST(DatalogPageWindowSim, SelectingWhileTheLogIsParsed) {
  App();
  const ZoneGuard zone("UTC");
  WindowSimRig rig(FortySessionsArgs(), kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  const auto expected = ParseJournalSessions(rig.Sim().JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 40u);
  CDlgDeviceDatalog* page = OpenPage(rig);
  ASSERT_NE(page, nullptr);
  QTreeWidget* tree = page->Tree();
  rig.Button(VorneCtrl::kDownload)->click();
  int selections = 0;
  WaitFor([&] {
    const bool running = rig.Window().Workers().Running() > 0;
    if (running && tree->isEnabled() && tree->topLevelItemCount() > 0) {
      tree->setCurrentItem(tree->topLevelItem(selections % tree->topLevelItemCount()));
      ++selections;
    }
    return !running && BusyCounter().load() == 0;
  });
  EXPECT_GT(selections, 0) << "the tree was browsable during the parse";
  ASSERT_EQ(tree->topLevelItemCount(), 40);
  ExpectJournalTree(*tree, expected);
  tree->setCurrentItem(tree->topLevelItem(39));
  ASSERT_TRUE(WaitFor([&] { return page->GetPendingSession() < 0; }));
  ASSERT_NE(page->RecordGrid(), nullptr);
  EXPECT_EQ(page->RecordGrid()->Model().rowCount(), static_cast<int>(expected.front().samples));
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// A photo-ionisation detector (family 10): Download Log fills the tree with the simulator's
// sessions and a selected session shows its rows in the record list.
TEST(DatalogPageWindowSim, DownloadLogListsThePhotoIonisationRows) {
  App();
  const ZoneGuard zone("UTC");
  WindowSimRig rig({"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode, "--datalog-records",
                    "12000", "--datalog-sessions", "36", "--log-packet", "512"},
                   kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  ASSERT_TRUE(rig.Sim().WaitForJournal("start"));
  const auto expected = ParseJournalSessions(rig.Sim().JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 36u);
  CDlgDeviceDatalog* page = OpenPage(rig);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(rig.FirstModel<PidGas>(), nullptr);

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
  ASSERT_TRUE(WaitFor([&] { return BusyCounter().load() == 0; }));
  QTreeWidget* tree = page->Tree();
  ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(expected.size()));
  ExpectJournalTree(*tree, expected);
  const auto journal = [&](int k) { return expected[expected.size() - 1 - static_cast<std::size_t>(k)]; };
  for (const int k : {0, 5, static_cast<int>(expected.size()) - 1}) {
    tree->setCurrentItem(tree->topLevelItem(k));
    const DatalogRecordListModel& list = *page->ListModel();
    ASSERT_EQ(list.rowCount(), static_cast<int>(journal(k).samples)) << k;
    EXPECT_EQ(page->RecordGrid(), nullptr);
    EXPECT_TRUE(page->List()->isVisibleTo(page));
    EXPECT_EQ(list.CellText(0, 0).toStdString(), DatalogTimeText(journal(k).start));
    EXPECT_EQ(list.CellText(1, 0).toStdString(), DatalogTimeText(journal(k).start + journal(k).interval));
    EXPECT_FALSE(list.CellText(0, list.columnCount() - 1).isEmpty());
  }
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fields per record of a CSV file as Python's csv module reads it in the legacy code page.
std::vector<int> PythonFieldCounts(const std::filesystem::path& file) {
  int exitCode = -1;
  const std::string counts = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(), &exitCode);
  EXPECT_EQ(exitCode, 0) << counts;
  std::vector<int> fields;
  std::istringstream lines(counts);
  for (int n = 0; lines >> n;) fields.push_back(n);
  return fields;
}

// A family-11 download exported from the grid's menu: the selected session, then every session
// once the worker has computed them, with the main window's progress ending in its status.
TEST(DatalogPageWindowSim, Family11DownloadExportedSingleAndWhole) {
  App();
  const ZoneGuard zone("UTC");
  WindowSimRig rig({"--family", "11", "--sn", kSerial, "--access-code", kAccessCode, "--datalog-records", "1500",
                    "--datalog-sessions", "4", "--log-packet", "400"},
                   kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  const auto expected = ParseJournalSessions(rig.Sim().JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 4u);
  // The program's own views: the GX900 view hands its datalog page the window.
  ASSERT_TRUE(rig.Open({}) && rig.Search() && rig.Window().RootItem()->childCount() == 1);
  auto* view = dynamic_cast<CDlgGX900*>(rig.Window().findChild<QWidget*>("CDlgGX900"));
  ASSERT_NE(view, nullptr);
  rig.Select(rig.Window().RootItem()->child(0));
  auto* page = dynamic_cast<CDlgDeviceDatalog*>(view->Datalog());
  ASSERT_NE(page, nullptr);
  auto* gas = rig.FirstModel<MultiGas>();
  ASSERT_NE(gas, nullptr);
  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
  ASSERT_TRUE(WaitFor([&] { return gas->AllSessionsComputed(); }));
  QTreeWidget* tree = page->Tree();
  tree->setCurrentItem(tree->topLevelItem(1));
  ASSERT_TRUE(WaitFor([&] { return page->GetPendingSession() < 0 && page->RecordGrid() != nullptr; }));

  TempDir out;
  const auto one = out.path() / "one.csv";
  const auto all = out.path() / "all.csv";
  rig.Prompt().ExpectSaveFile(QString::fromStdString(one.string())).ExpectMessage(Prompt::Answer::kOk, UiText(190));
  emit page->RecordGrid()->RightClicked(5, 5);
  ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceDatalog::kExportSingleCommand));
  rig.Prompt().ExpectSaveFile(QString::fromStdString(all.string()));
  emit page->RecordGrid()->RightClicked(5, 5);
  ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceDatalog::kExportWholeCommand));
  EXPECT_TRUE(rig.Prompt().Done());
  EXPECT_EQ(rig.StatusText(), UiText(699).toStdString());

  // Each block: the label line (one field more), the title line, then rows as wide as the titles.
  const auto checkBlocks = [](const std::vector<int>& counts, std::size_t blocks, std::size_t rows) {
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts[0], 1);
    EXPECT_EQ(counts[1], 1);
    EXPECT_EQ(counts[2], 0) << "the empty line";
    std::size_t found = 0;
    std::size_t rowLines = 0;
    for (std::size_t k = 3; k + 1 < counts.size();) {
      ++found;
      EXPECT_EQ(counts[k], counts[k + 1] + 1);
      const int width = counts[k + 1];
      k += 2;
      for (; k < counts.size() && counts[k] == width; ++k) ++rowLines;
    }
    EXPECT_EQ(found, blocks);
    EXPECT_EQ(rowLines, rows);
  };
  const auto journal = [&](int k) { return expected[expected.size() - 1 - static_cast<std::size_t>(k)]; };
  const std::string single = ReadFileBytes(one);
  EXPECT_TRUE(single.starts_with(std::string("Multiple Gas Monitor \tSN: ") + kSerial + "\r\nExport selected log at "));
  checkBlocks(PythonFieldCounts(one), 1, journal(1).samples);
  EXPECT_NE(single.find("\r\n" + DatalogTimeText(journal(1).start) + ","), std::string::npos);
  std::size_t rows = 0;
  for (const JournalSession& session : expected) rows += session.samples;
  EXPECT_TRUE(ReadFileBytes(all).starts_with(std::string("Multiple Gas Monitor \tSN: ") + kSerial + "\r\nExport all log at "));
  checkBlocks(PythonFieldCounts(all), expected.size(), rows);
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

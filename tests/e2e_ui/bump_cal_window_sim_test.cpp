// The main window end to end against dorod-instrument-sim as multi-gas (family 11) and
// diffusion (families 14 and 22) detectors whose event logs hold a record of every kind, from
// tests/scripts/datalog_fixtures.py: Download Log fills the bump and calibration event host of
// the view with exactly the records each instrument's pages take, never a status record or
// one with a damaged CRC.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <filesystem>
#include <set>

#include "controls/edit_grid_list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "protocol/gas_lib.h"
#include "protocol/instrument_id.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "views/pages/page_factory.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr std::uint32_t kInstrumentUserName = 0x10016500;

// A view that hosts the registered bump and calibration page as the multi-gas views do: it
// binds the instrument when the window attaches it and fills the page once the events are read.
class BumpCalHostView : public DeviceView {
 public:
  explicit BumpCalHostView(QWidget* parent) : DeviceView(parent), page_(CreateBumpCalPage(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page_);
    library_.SetDefaultType();
  }
  void AttachProduct(Product*, Product* device) override {
    product_ = device;
    if (device == nullptr) return;
    const int family = InstrumentIdToFamily(device->GetInstrumentId());
    page_->SetUnitsAndFlag(height(), width(), family);
    if (auto* multi = dynamic_cast<MultiGas*>(device)) page_->AttachGX900(multi);
    if (dynamic_cast<MulDiffuGas*>(device) != nullptr) page_->AttachGX920(device);
  }
  void DetachProduct() override {
    page_->ResetPages();
    product_ = nullptr;
  }
  Product* GetProduct() const override { return product_; }
  void RefreshBumpCalPage() override {
    page_->SetConfigBuffer(&library_);
    page_->FillEvents();
  }
  void SetDatalogOption(int state) override { state_ = state; }
  int GetDatalogOption() const override { return state_; }
  CDlgEventBumpCal* Page() const { return dynamic_cast<CDlgEventBumpCal*>(page_); }

 private:
  BumpCalPage* page_;
  Product* product_ = nullptr;
  GasLib library_;
  int state_ = 0;
};

// The days of a page's rows: the fixture puts each record kind on the day of its number.
std::set<int> Days(const CDlgGX9xxDeviceEvents& page, int timeColumn) {
  std::set<int> days;
  for (int row = 0; row < page.List()->GetItemCount(); ++row) {
    days.insert(page.List()->GetItemText(row, timeColumn).mid(3, 2).toInt());
  }
  return days;
}

struct Instrument {
  const char* name;
  std::vector<std::string> args;
  std::set<int> alarms;
  std::set<int> bumps;
  std::set<int> calibrations;
  std::vector<int> tabs;  // text ids
};

class BumpCalWindowSim : public testing::TestWithParam<Instrument> {};

// The pages open on the tab the user chose last, which the settings keep; a test earlier in this
// program (this one rendering each tab, say) may have chosen one.
void ForgetChosenTabs() {
  SettingsStore& settings = GetSettingsStore();
  ASSERT_TRUE(settings.SetGx900EventTabId(0));
  ASSERT_TRUE(settings.SetGx920EventTabId(0));
  ASSERT_TRUE(settings.SetGx620EventTabId(0));
}

TEST_P(BumpCalWindowSim, DownloadLogFillsThePagesWithTheKindsTheyTake) {
  const Instrument& c = GetParam();
  if (c.args[1] == "11" && !MultiGas().GetHandlerMap().contains(kInstrumentUserName)) {
    GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  }
  App();
  ASSERT_NO_FATAL_FAILURE(ForgetChosenTabs());
  TempDir files;
  const auto log = files.path() / "events.bin";
  ASSERT_TRUE(WriteFixtureEventLog(log));
  ASSERT_EQ(std::filesystem::file_size(log), 17u * 32u);
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--access-code", kAccessCode, "--events-file", log.string(), "--datalog-records", "60",
                            "--datalog-sessions", "1"});
  WindowSimRig rig(args, kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  std::vector<BumpCalHostView*> views;
  ASSERT_TRUE(rig.Open([&views](ViewSlot, QWidget* parent) -> DeviceView* {
    views.push_back(new BumpCalHostView(parent));
    return views.back();
  }));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  Product* product = rig.FirstModel<Product>();
  ASSERT_NE(product, nullptr);
  // The window made one view per slot; the one showing the detector has it attached.
  BumpCalHostView* view = nullptr;
  for (BumpCalHostView* candidate : views) {
    if (candidate->GetProduct() == product) view = candidate;
  }
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetProduct(), product);
  CDlgEventBumpCal* host = view->Page();
  ASSERT_NE(host, nullptr) << "the registered bump and calibration page";

  EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
  QStringList tabs;
  QStringList expectedTabs;
  for (int i = 0; i < host->Tabs()->count(); ++i) tabs << host->Tabs()->tabText(i);
  for (int id : c.tabs) expectedTabs << UiText(id);
  EXPECT_EQ(tabs, expectedTabs);
  const int alarmTime = host->Page(0)->GetPageKind() == CDlgGX9xxDeviceEvents::kAlarms ? 4 : 5;
  EXPECT_EQ(Days(*host->Page(0), alarmTime), c.alarms);
  EXPECT_EQ(host->Page(0)->List()->GetItemCount(), static_cast<int>(c.alarms.size()));
  // The two-tab instrument keeps its bumps on the page that has no tab.
  std::set<int> bumpDays;
  for (const DatalogBumpRecord& bump : host->Page(1)->GetBumpRecords()) bumpDays.insert(bump.CopyDate()[3]);
  EXPECT_EQ(bumpDays, c.bumps);
  EXPECT_EQ(Days(*host->Page(2), 5), c.calibrations);
  EXPECT_EQ(host->Page(2)->List()->GetItemCount(), static_cast<int>(c.calibrations.size()));
  EXPECT_EQ(host->ShownPage(), 0);
  for (int tab = 0; tab < host->Tabs()->count(); ++tab) {
    host->Tabs()->setCurrentIndex(tab);
    RenderPage(host, std::string("bump_cal_sim_") + c.name + "_tab" + std::to_string(tab), QSize(760, 300));
  }
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
}

// Alarms 1, 9, 10, 16; bumps 7, 11, 13; calibrations 8, 12, 14, 17; status kinds 2-6 and the
// damaged record (day 18) never show.
INSTANTIATE_TEST_SUITE_P(
    Families, BumpCalWindowSim,
    testing::Values(Instrument{"family11", {"--family", "11", "--sn", "MGSIM0000011"}, {16}, {7, 11, 13}, {8, 12, 14, 17},
                               {653, 389, 286}},
                    Instrument{"family14", {"--family", "14", "--sn", "DIF000000014"}, {10}, {7, 11, 13}, {8, 12, 14, 17},
                               {653, 389, 286}},
                    Instrument{"family22", {"--family", "22", "--sn", "DIF000000022"}, {1, 10}, {7, 11, 13},
                               {8, 12, 14, 17}, {653, 286}}),
    [](const testing::TestParamInfo<Instrument>& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// The simulator's own event log (--events), as the demonstration starts the detectors: its
// alarms, bump tests and calibrations by turns each reach their page.
TEST(BumpCalWindowSim, GeneratedEventLogFillsTheAlarmBumpTestAndCalibrationPages) {
  if (!MultiGas().GetHandlerMap().contains(kInstrumentUserName)) {
    GTEST_SKIP() << "the multi-gas search needs the instrument user name command";
  }
  App();
  for (const char* family : {"11", "14"}) {
    SCOPED_TRACE(family);
    WindowSimRig rig({"--family", family, "--sn", "EVTSIM000001", "--access-code", kAccessCode, "--events", "6",
                      "--datalog-records", "60", "--datalog-sessions", "1"},
                     kAccessCode);
    ASSERT_TRUE(rig.Sim().Running());
    std::vector<BumpCalHostView*> views;
    ASSERT_TRUE(rig.Open([&views](ViewSlot, QWidget* parent) -> DeviceView* {
      views.push_back(new BumpCalHostView(parent));
      return views.back();
    }));
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    rig.Select(rig.Window().RootItem()->child(0));
    EXPECT_EQ(rig.Press(VorneCtrl::kDownload), "Data download completed.");
    CDlgEventBumpCal* host = nullptr;
    for (BumpCalHostView* view : views) {
      if (view->GetProduct() != nullptr) host = view->Page();
    }
    ASSERT_NE(host, nullptr);
    for (int page = 0; page < 3; ++page) EXPECT_EQ(host->Page(page)->List()->GetItemCount(), 2) << "page " << page;
    rig.CloseWindow();
  }
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

// The live readings page in the real main window against dorod-instrument-sim as a multi-gas
// (family 11) and a photo-ionisation detector (family 10): Start sets the reading mode and the
// simulator's readings arrive at the interval, in order, none lost or doubled; Stop ends a long
// wait at once and gives the mode back; a silent instrument gives missing rows, then rows again;
// closing the window while reading joins the worker and gives the mode back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QVBoxLayout>

#include <chrono>
#include <fstream>

#include "controls/grid_list_ctrl_ex.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/multi_gas/multi_gas.h"
#include "model/multi_gas/multi_gas_record.h"
#include "model/pid/pid_gas.h"
#include "views/pages/dlg_device_real_data.h"
#include "views/pages/page_factory.h"

namespace {

using namespace std::chrono_literals;

constexpr char kAccessCode[] = "QWERTYUI";

// A view that hosts the live readings page for the model it is given, as the detector views do.
class LiveView : public DeviceView {
 public:
  explicit LiveView(QWidget* parent) : DeviceView(parent), page(CreateLiveReadingsPage(this)) {
    (new QVBoxLayout(this))->addWidget(page);
  }
  void AttachProduct(Product*, Product* device) override {
    product_ = device;
    page->SetHost(Host());
    if (auto* multi = dynamic_cast<MultiGas*>(device)) {
      page->AttachMultiGas(device, multi);
      page->SetupColumns(multi->GetSensorRecords(), multi->GetSensorModuleCount());
    } else if (auto* pid = dynamic_cast<PidGas*>(device)) {
      page->AttachPidGas(pid);
      MultiGasSensorRecord sensor{};
      sensor.enabled = 1;
      page->SetupColumns(&sensor, 1);
    }
  }
  Product* GetProduct() const override { return product_; }

  LiveReadingsPage* page;

 private:
  Product* product_ = nullptr;
};

CDlgDeviceRealData* OpenAndSelect(WindowSimRig& rig, const std::string& family) {
  if (!rig.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new LiveView(parent); }) || !rig.Search() ||
      rig.Window().RootItem()->childCount() != 1) {
    ADD_FAILURE() << "family " << family << " not found";
    return nullptr;
  }
  rig.Select(rig.Window().RootItem()->child(0));
  for (DeviceView* found : WidgetsOfClass<DeviceView>(rig.Window())) {
    auto* view = dynamic_cast<LiveView*>(found);
    if (view != nullptr && view->GetProduct() != nullptr) return dynamic_cast<CDlgDeviceRealData*>(view->page);
  }
  return nullptr;
}

// The reading counters in the record file's data lines, in file order.
std::vector<int> FileCounters(const std::filesystem::path& path) {
  std::vector<int> counters;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 21 || line[2] != '/' || line[19] != ',') continue;  // a data line
    counters.push_back(std::stoi(line.substr(20)));
  }
  return counters;
}

void SetInterval(CDlgDeviceRealData& page, const char* seconds) {
  auto* edit = page.findChild<QLineEdit*>(QString::number(CDlgDeviceRealData::kIntervalEdit));
  edit->setText(QString::fromLatin1(seconds));
  page.OnEnChangeUpdateInterval();
}

std::vector<std::string> Args(const char* family, const char* serial) {
  return {"--family", family, "--sn", serial, "--access-code", kAccessCode};
}

void ExpectConsecutive(const std::vector<int>& counters, const char* what) {
  for (std::size_t i = 1; i < counters.size(); ++i) {
    EXPECT_EQ(counters[i], counters[i - 1] + 1) << what << " at " << i;
  }
}

TEST(LiveReadingsWindowSim, MultiGasReadsInOrderStopsAtOnceAndRestoresTheMode) {
  App();
  WindowSimRig rig(Args("11", "MGSIM0000011"), kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  CDlgDeviceRealData* page = OpenAndSelect(rig, "11");
  ASSERT_NE(page, nullptr);
  const auto record = page->GetRecordPath();

  SetInterval(*page, "1");
  QElapsedTimer clock;
  clock.start();
  page->ClickStartButton();
  EXPECT_TRUE(rig.Sim().WaitForJournal("request 001E 02"));
  ASSERT_TRUE(WaitFor([&] { return page->List()->GetItemCount() >= 3; }));
  EXPECT_GE(clock.elapsed(), 2500) << "readings come at the interval";

  // Stop during a 60-second wait: the mode comes back at once. Seconds of 5 s make that wait
  // outlast the hang guard, so that only Stop can end it within the guard.
  constexpr std::chrono::milliseconds kSecond = 5s;
  static_assert(60 * kSecond > kHangGuard);
  page->SetSecondLength(kSecond);
  SetInterval(*page, "60");
  const std::size_t modes = rig.Sim().JournalLines("request 001E").size();
  clock.restart();
  page->ClickStartButton();
  ASSERT_TRUE(WaitFor([&] { return rig.Sim().JournalLines("request 001E").size() > modes; }));
  EXPECT_LT(clock.elapsed(), (60 * kSecond).count()) << "before the 60-second wait was over";
  page->SetSecondLength(1s);
  EXPECT_EQ(rig.Sim().JournalLines("request 001E").back().rfind("request 001E 08", 0), 0u);
  ServeEventsFor(300);
  const int rows = page->List()->GetItemCount();
  const std::vector<int> counters = FileCounters(record);
  ASSERT_EQ(static_cast<int>(counters.size()), rows) << "a line per row";
  ExpectConsecutive(counters, "file");
  EXPECT_EQ(static_cast<int>(rig.Sim().JournalLines("request 013E").size()), rows);

  // A silent instrument: no rows while it is silent, rows again afterwards.
  SetInterval(*page, "1");
  page->ClickStartButton();
  ASSERT_TRUE(WaitFor([&] { return page->List()->GetItemCount() > rows; }));
  rig.Sim().ToggleWithhold();
  ASSERT_TRUE(WaitFor([&] { return !rig.Sim().JournalLines("withheld").empty(); }));
  const int silent = page->List()->GetItemCount();
  ServeEventsFor(2500);
  EXPECT_LE(page->List()->GetItemCount(), silent + 1) << "at most the reading under way";
  rig.Sim().ToggleWithhold();
  const int before = page->List()->GetItemCount();
  EXPECT_TRUE(WaitFor([&] { return page->List()->GetItemCount() >= before + 2; })) << "rows again";

  // Closing the window while reading joins the worker and gives the mode back.
  const std::size_t restores = rig.Sim().JournalLines("request 001E 08").size();
  rig.CloseWindow();
  EXPECT_GT(rig.Sim().JournalLines("request 001E 08").size(), restores);
  // Readings lost to the silence leave gaps; none comes twice or out of order.
  const std::vector<int> after = FileCounters(record);
  EXPECT_TRUE(std::adjacent_find(after.begin(), after.end(), std::greater_equal<int>()) == after.end());
}

TEST(LiveReadingsWindowSim, PhotoIonisationDetectorReadsAndGetsItsModeBack) {
  App();
  WindowSimRig rig(Args("10", "PIDSIM000010"), kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  CDlgDeviceRealData* page = OpenAndSelect(rig, "10");
  ASSERT_NE(page, nullptr);
  SetInterval(*page, "1");
  page->ClickStartButton();
  ASSERT_TRUE(WaitFor([&] { return page->List()->GetItemCount() >= 2; }));
  EXPECT_FALSE(rig.Sim().JournalLines("request 001E 02").empty());
  EXPECT_EQ(page->List()->GetColumnCount(), 4);
  EXPECT_FALSE(page->List()->GetItemText(0, 1).isEmpty());
  page->ClickStartButton();
  ASSERT_TRUE(WaitFor([&] { return rig.Sim().JournalLines("request 001E").size() >= 2; }));
  EXPECT_NE(rig.Sim().JournalLines("request 001E").back().rfind("request 001E 02", 0), 0u);
  ExpectConsecutive(FileCounters(page->GetRecordPath()), "file");
  rig.CloseWindow();
}

}  // namespace

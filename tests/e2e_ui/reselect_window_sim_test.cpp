// A detector selected again after its read shows its log pages and first page as after the read,
// per family, in the real main window against the simulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "utils/kivrel/busy_counter.h"
#include "views/device_view.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

// Counts what the window asks of the view.
class RecordingView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  // Falls back to the station when there is no device, so a view with a product is one the window
  // has attached.
  void AttachProduct(Product* station, Product* device) override { product_ = device != nullptr ? device : station; }
  Product* GetProduct() const override { return product_; }
  void RefreshDatalogPage() override { ++datalogRefreshes; }
  void RefreshEventsPage() override { ++eventRefreshes; }
  void ShowPage(int page) override { pagesShown.push_back(page); }
  int datalogRefreshes = 0;
  int eventRefreshes = 0;
  std::vector<int> pagesShown;

 private:
  Product* product_ = nullptr;
};

// Takes the counts after the first read, selects away and back, and compares only what the second
// selection added.
TEST(ReselectWindowSim, ADeviceSelectedAgainShowsItsLogPagesAsAfterItsRead) {
  App();
  struct Case {
    const char* family;
    int datalogRefreshes;
    int eventRefreshes;
    std::vector<int> pagesShown;
  };
  // Columns are the family, the datalog refreshes, the event refreshes and the pages shown, all
  // for the second selection alone. Family 9 expects an empty page list: ShowPage must not be
  // called at all.
  const Case cases[] = {
      {"11", 1, 0, {0}},  // multi-gas
      {"9", 1, 0, {}},    // formaldehyde
      {"10", 1, 1, {0}},  // photo-ionisation
  };
  for (const Case& c : cases) {
    // Names the family in a failure message, since the same checks run for each row.
    SCOPED_TRACE(c.family);
    WindowSimRig rig({"--family", c.family, "--sn", "RESELECT0001", "--access-code", kAccessCode}, kAccessCode);
    std::vector<RecordingView*> views;
    ASSERT_TRUE(rig.Open([&views](ViewSlot, QWidget* parent) -> DeviceView* {
      // emplace_back returns the stored pointer, so one statement both records the view and hands
      // it to the window.
      return views.emplace_back(new RecordingView(parent));
    }));
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
    QTreeWidgetItem* device = rig.Window().RootItem()->child(0);
    rig.Select(device);  // the first selection reads
    ASSERT_EQ(rig.StatusText(), "Get configurations completed.");
    RecordingView* view = nullptr;
    // The factory may have made several views; the one that holds a product is the one the window
    // attached to the detector.
    for (RecordingView* candidate : views) {
      if (candidate->GetProduct() != nullptr) view = candidate;
    }
    ASSERT_NE(view, nullptr);
    // The first selection may already have refreshed the pages, so the checks use differences: 2
    // before and 3 after would count as 1.
    const int datalogBefore = view->datalogRefreshes;
    const int eventsBefore = view->eventRefreshes;
    // The page list is compared whole, so it is emptied here instead of being measured by a
    // difference.
    view->pagesShown.clear();
    // Leaves the detector for the tree's top, because selecting the item that is already current
    // would be no change of selection.
    rig.Select(rig.Window().RootItem());
    rig.Select(device);
    EXPECT_EQ(view->datalogRefreshes - datalogBefore, c.datalogRefreshes);
    EXPECT_EQ(view->eventRefreshes - eventsBefore, c.eventRefreshes);
    EXPECT_EQ(view->pagesShown, c.pagesShown);
    rig.CloseWindow();
    EXPECT_EQ(BusyCounter().load(), 0);
  }
}

}  // namespace

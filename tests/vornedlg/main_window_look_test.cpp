// The main window as a user sees and handles it: its size and resizing, whole device labels,
// a button row that stays put, the Download button's caption and the status text by selected
// device, Enter and Escape inside a view, and USB-disk items that give their busy count back.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeWidget>

#include <atomic>
#include <map>
#include <thread>

#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/test_device_view.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "views/view_host.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/item_data.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// Devices on links 1 to 8, all read before (selecting one shows its view); every disk passes
// its test and is mounted under /media/test.
class Devices : public DeviceDirectory {
 public:
  Product* FindProductByPort(std::uint32_t link) override {
    return link >= 1 && link <= 8 ? reinterpret_cast<Product*>(&objects[link]) : nullptr;
  }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t) override { return {}; }
  bool DiskTest(std::uint32_t, char) override { return true; }
  std::filesystem::path MountFolder(char drive) const override {
    return std::filesystem::path("/media/test") / std::string(1, drive);
  }
  bool IsInfoRead(const Product&) override { return true; }
  int ModelSubType(const Product&) override { return 0; }
  std::uint32_t InstrumentId(const Product&) override { return 0xA0006; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}

  alignas(16) std::array<std::uint64_t, 9> objects{};
};

class MainWindowLookTest : public testing::Test {
 protected:
  MainWindowLookTest() {
    TestApp();
    BusyCounter() = 0;
    GetCommonUtils().SetCurrentOperation(CommonUtils::kNoOperation);
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceDirectory(&devices);
    window->show();
    WaitForQueuedCalls();
  }
  ~MainWindowLookTest() override {
    window.reset();
    BusyCounter() = 0;
  }

  QPushButton* Button(int id) { return FindById<QPushButton>(window.get(), id); }
  QTreeWidget* Tree() { return FindById<QTreeWidget>(window.get(), VorneCtrl::kTree); }
  QString Status() { return FindById<QLabel>(window.get(), VorneCtrl::kPaneStatus)->text(); }
  QTreeWidgetItem* Add(const QString& label, std::uint32_t data) {
    return window->InsertDeviceItem(window->RootItem(), label, data);
  }
  void Select(QTreeWidgetItem* item) {
    Tree()->setCurrentItem(item);
    WaitForQueuedCalls();
  }
  std::map<int, QRect> ButtonGeometry() {
    std::map<int, QRect> places;
    for (const int id : VorneCtrl::kAllButtons) {
      QPushButton* button = Button(id);
      places[id] = QRect(button->mapTo(window.get(), QPoint(0, 0)), button->size());
    }
    return places;
  }

  TestDeviceViews views;
  FakePrompt prompt;
  Devices devices;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(MainWindowLookTest, RendersWholeAtItsStartAndMinimumSize) {
  Add("Multi-gas detector GX900 - serial number MGSIM0000011 on /dev/ttyUSB0", ViewCode::kMultiGas | 1);
  Add("Photo-ionisation detector GX680 - serial number PDSIM0000010", ViewCode::kPid | 2);
  Tree()->expandAll();
  EXPECT_EQ(window->size(), QSize(1280, 800));
  RenderPage(window.get(), "main_window_1280x800", QSize(1280, 800));
  auto* area = window->findChild<QStackedWidget*>();
  const QSize largeArea = area->size();
  const int largeTreeHeight = Tree()->height();

  const QSize minimum = window->minimumSizeHint();
  RenderPage(window.get(), "main_window_minimum", minimum);
  EXPECT_EQ(window->size(), minimum);
  // The view area and the tree grow with the window.
  EXPECT_GT(largeArea.width(), area->width());
  EXPECT_GT(largeArea.height(), area->height());
  EXPECT_GT(largeTreeHeight, Tree()->height());
  // Every caption fits its button at the minimum size too, whatever it shows.
  for (const int id : VorneCtrl::kAllButtons) {
    QPushButton* button = Button(id);
    for (const int caption : {136, 484, 485, 146, 150, 151, 490}) {
      const QString saved = button->text();
      button->setText(UiText(caption));
      EXPECT_GE(button->width(), button->sizeHint().width()) << id << " " << caption;
      button->setText(saved);
    }
  }
  // A device label wider than the pane is never cut off at the pane's edge: it loses its start
  // to an ellipsis, keeping the serial number that ends it, nothing scrolls sideways, and the
  // whole label is the item's tooltip.
  QTreeWidgetItem* item = window->RootItem()->child(0);
  ASSERT_LT(Tree()->viewport()->width(), Tree()->fontMetrics().horizontalAdvance(item->text(0)));
  EXPECT_EQ(Tree()->textElideMode(), Qt::ElideLeft);
  EXPECT_LE(Tree()->header()->sectionSize(0), Tree()->viewport()->width());
  EXPECT_EQ(Tree()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(item->toolTip(0).startsWith(item->text(0) + "\n")) << item->toolTip(0).toStdString();
  // So is a status text wider than its pane: it ends in an ellipsis and its tooltip is whole.
  const QString longStatus =
      "The instrument could not be read because the connection was lost while its sensors were read; "
      "check the cable and read it again.";
  window->SetStatusText(longStatus);
  auto* status = FindById<QLabel>(window.get(), VorneCtrl::kPaneStatus);
  ASSERT_LT(status->contentsRect().width(), status->fontMetrics().horizontalAdvance(longStatus));
  EXPECT_EQ(Status(), longStatus);
  EXPECT_EQ(status->toolTip(), longStatus);
  RenderPage(window.get(), "main_window_minimum_long_status", minimum);
}

// At the start size the tree widens itself to its widest label, a docked instrument's two levels
// in, so that no label is cut and nothing scrolls sideways; the user may widen it further.
TEST_F(MainWindowLookTest, TreeWidensToShowEveryLabelWholeAtTheStartSize) {
  QTreeWidgetItem* station = Add("SIMULATED INSTRUMENT - LABORATORY", ViewCode::kStation7 | 0x60);
  window->InsertDeviceItem(station, "DOCKED DIFFUSION - DOCKDF000001 @1", ViewCode::kMultiGas | 1);
  Add("SIMULATED INSTRUMENT - SIMGATEWAY01", ViewCode::kMultiGas | 2);
  Tree()->expandAll();
  WaitForQueuedCalls();
  ASSERT_EQ(window->size(), QSize(1280, 800));
  RenderPage(window.get(), "main_window_tree_fitted", QSize(1280, 800));
  for (QTreeWidgetItem* item : {station, station->child(0), window->RootItem()->child(1)}) {
    const QRect rect = Tree()->visualItemRect(item);
    EXPECT_GE(rect.width(), Tree()->fontMetrics().horizontalAdvance(item->text(0))) << item->text(0).toStdString();
    EXPECT_LE(rect.right(), Tree()->viewport()->width()) << item->text(0).toStdString();
  }
  EXPECT_EQ(Tree()->horizontalScrollBar()->maximum(), 0);
  QSplitter* splitter = nullptr;
  for (QWidget* up = Tree()->parentWidget(); up != nullptr && splitter == nullptr; up = up->parentWidget()) {
    splitter = qobject_cast<QSplitter*>(up);
  }
  ASSERT_NE(splitter, nullptr) << "the user moves the border between tree and views";
  EXPECT_FALSE(splitter->childrenCollapsible());
}

// At the start size a view that needs more room than the tree leaves keeps its least size and
// scrolls, rather than being cut at the window's edge; a view that fits is shown whole, not made
// as wide as the widest view.
TEST_F(MainWindowLookTest, AViewWiderThanItsAreaScrollsAndOneThatFitsDoesNot) {
  QTreeWidgetItem* wide = Add("single-gas", ViewCode::kSingleGas | 1);
  QTreeWidgetItem* narrow = Add("PID", ViewCode::kPid | 2);
  TestDeviceView* wideView = TestViewOf(*window, ViewSlot::kGX600);
  TestDeviceView* narrowView = TestViewOf(*window, ViewSlot::kGX680);
  ASSERT_NE(wideView, nullptr);
  ASSERT_NE(narrowView, nullptr);
  const QSize least(1400, 900);
  wideView->setMinimumSize(least);
  Select(wide);
  ASSERT_TRUE(wideView->isVisible());
  RenderPage(window.get(), "main_window_wide_view", QSize(1280, 800));
  EXPECT_EQ(window->size(), QSize(1280, 800));
  EXPECT_GE(wideView->width(), least.width());
  EXPECT_GE(wideView->height(), least.height());
  // What does not fit beside the tree and above the buttons can be scrolled into sight.
  QAbstractScrollArea* area = nullptr;
  for (QWidget* up = wideView->parentWidget(); up != nullptr && area == nullptr; up = up->parentWidget()) {
    area = qobject_cast<QAbstractScrollArea*>(up);
  }
  ASSERT_NE(area, nullptr) << "the view is cut at the window's edge";
  EXPECT_GE(area->horizontalScrollBar()->maximum(), wideView->width() - area->viewport()->width());
  EXPECT_GE(area->verticalScrollBar()->maximum(), wideView->height() - area->viewport()->height());

  Select(narrow);
  ASSERT_TRUE(narrowView->isVisible());
  RenderPage(window.get(), "main_window_narrow_view", QSize(1280, 800));
  const QRect shown(narrowView->mapTo(window.get(), QPoint(0, 0)), narrowView->size());
  EXPECT_TRUE(window->rect().contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                                              << shown.height();
  EXPECT_LT(narrowView->width(), least.width());
}

// Whatever is selected, the buttons keep their places and sizes, the Download button names the
// selected device's operation, and the status text of the device before is gone.
TEST_F(MainWindowLookTest, ButtonRowStaysAndCaptionAndStatusFollowTheSelection) {
  struct Case {
    const char* label;
    std::uint32_t data;
    int caption;
  };
  const Case cases[] = {
      {"single-gas", ViewCode::kSingleGas | 1, 144},    {"PID", ViewCode::kPid | 2, 143},
      {"single-gas again", ViewCode::kSingleGas | 3, 144}, {"multi-gas", ViewCode::kMultiGas | 4, 143},
      {"formaldehyde", ViewCode::kFormaldehyde | 5, 143}, {"station", ViewCode::kStation7 | 0x60, 485},
      {"family 22", ViewCode::kFamily22 | 7, 146},
  };
  const auto before = ButtonGeometry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    window->SetStatusText("Failed to communicate with the device.");
    Select(Add(c.label, c.data));
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Button(VorneCtrl::kDownload)->text(), UiText(c.caption));
    EXPECT_EQ(ButtonGeometry(), before);
  }
}

TEST_F(MainWindowLookTest, EnterAndEscapeReachTheControlWithTheFocus) {
  Select(Add("PID", ViewCode::kPid | 2));
  TestDeviceView* view = TestViewOf(*window, ViewSlot::kGX680);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisible());
  QTest::keyClick(view->edit, Qt::Key_Return);
  EXPECT_EQ(view->enterPresses, 1);

  // Escape in a cell editor cancels the edit and closes nothing else.
  DoubleClickCell(view->table, 1, 1);
  ASSERT_TRUE(TypeIntoEditor(view->table, "changed", false));
  QWidget* editor = OpenEditor(view->table);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Escape);
  WaitForQueuedCalls();
  EXPECT_EQ(OpenEditor(view->table), nullptr);
  EXPECT_EQ(view->table->item(1, 1)->text(), "3");
  // Enter commits.
  DoubleClickCell(view->table, 0, 1);
  ASSERT_TRUE(TypeIntoEditor(view->table, "committed"));
  EXPECT_EQ(view->table->item(0, 1)->text(), "committed");

  // Nobody takes them on a page built as a dialog: the page stays, and so does the window.
  QTest::keyClick(view->page, Qt::Key_Escape);
  QTest::keyClick(view->page, Qt::Key_Return);
  QTest::keyClick(window.get(), Qt::Key_Escape);
  WaitForQueuedCalls();
  EXPECT_TRUE(view->page->isVisible());
  EXPECT_TRUE(view->isVisible());
  EXPECT_TRUE(window->isVisible());
}

// A docking disk whose view loads in the background: done, failed or stopped, the busy count
// comes back to 0 and Search can be pressed again; a view that loads nothing gives it back at
// once.
TEST_F(MainWindowLookTest, DiskItemsGiveTheBusyCountBackHoweverTheLoadEnds) {
  enum class Ending { kNone, kDone, kFailed, kStopped };
  std::atomic<bool> stop{false};
  std::thread loader;
  TestDeviceView* view = TestViewOf(*window, ViewSlot::kGX920UDisk);
  ASSERT_NE(view, nullptr);
  for (const Ending ending : {Ending::kNone, Ending::kDone, Ending::kFailed, Ending::kStopped}) {
    SCOPED_TRACE(static_cast<int>(ending));
    stop = false;
    view->onLoadDisk = [&](TestDeviceView& v) {
      if (ending == Ending::kNone) return false;
      loader = std::thread([&, host = v.Host()] {
        // A failed load ends as a finished one does, once the test has seen it running; a
        // stopped one when told to.
        while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        host->LowerBusy();
        host->OperationSucceeded();
      });
      return true;
    };
    view->onStopDiskLoad = [&](TestDeviceView&) { stop = true; };
    view->ClearCalls();
    Select(Add("docking disk", ViewCode::kDiskGX810 | 'F'));
    EXPECT_EQ(view->diskFolder, "/media/test/F");
    if (ending != Ending::kNone) {
      EXPECT_EQ(BusyCounter().load(), 1);
      EXPECT_FALSE(Button(VorneCtrl::kSearch)->isEnabled());
    }
    if (ending == Ending::kStopped) {
      view->StopDiskLoad();
    } else {
      stop = true;  // the load ends on its own now
    }
    ASSERT_TRUE(ProcessEventsUntil([&] { return BusyCounter().load() == 0 && Button(VorneCtrl::kSearch)->isEnabled(); }));
    if (loader.joinable()) loader.join();
    WaitForQueuedCalls();
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
    EXPECT_TRUE(Tree()->isEnabled());
  }
}

}  // namespace

// The main window offscreen: controls by id, first state, status bar, keys, close and log,
// the private messages that the window handles itself, and the selection decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_prompt.h"
#include "support/widget_test_app.h"
#include "support/temp_dir.h"
#include "support/test_device_view.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/log_setup.h"
#include "views/device_view.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/vorne_app.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// Drives a real main window with a fake prompt in place of its message boxes, and finds each
// control by its object name, which is the control id in decimal. Most tests act through Send,
// OnTimer, key clicks or a tree selection and then read the panes and button states back. The
// fixture builds the window but does not show it, so a test that needs focus, layout or a paint
// calls show() first. Tests that need device objects plug in a directory of their own and detach
// it before it goes out of scope.
QString Id(int id) { return QString::number(id); }

class MainWindowTest : public testing::Test {
 protected:
  // Widgets need a running QApplication, so TestApp() comes first and the window is created in the
  // body rather than as a directly built member. The busy count is shared between tests and is set
  // to 0 so that nothing left by an earlier test carries over.
  MainWindowTest() {
    TestApp();
    BusyCounter() = 0;
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
  }

  QPushButton* Button(int id) { return window->findChild<QPushButton*>(Id(id)); }
  QLabel* Pane(int id) { return window->findChild<QLabel*>(Id(id)); }
  QTreeWidget* Tree() { return window->findChild<QTreeWidget*>(Id(VorneCtrl::kTree)); }
  // A selection may read its device; the next one waits for that read to end, as a user must.
  void Select(QTreeWidgetItem* item) {
    // Making the item current sets off the window's selection handling. The events are then run
    // until no operation is held, because a selection made during a read could be refused or mixed
    // with it.
    Tree()->setCurrentItem(item);
    EXPECT_EQ(Tree()->currentItem(), item);
    EXPECT_TRUE(ProcessEventsUntil([&] { return !window->OperationHeld(); }));
  }

  // Members are destroyed in reverse order, so the window goes first, while the prompt it points
  // to is still alive. Keep the window last.
  TestDeviceViews views;
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(MainWindowTest, TitleCaptionsAndFirstState) {
  EXPECT_EQ(window->windowTitle(), "Brevanta Dorod");
  const std::pair<int, const char*> captions[] = {
      {VorneCtrl::kSearch, "Search"},   {VorneCtrl::kRead, "Read"},
      {VorneCtrl::kWrite, "Write"},     {VorneCtrl::kFirmwareUpgrade, "Firmware\n Upgrade"},
      {VorneCtrl::kDownload, "Download\n Log"}, {VorneCtrl::kClear, "Clear\n Log"},
      {VorneCtrl::kSave, "Save"},       {VorneCtrl::kLoad, "Load"},
      {VorneCtrl::kAbout, "About"},
  };
  for (const auto& [id, caption] : captions) {
    ASSERT_NE(Button(id), nullptr) << id;
    EXPECT_EQ(Button(id)->text(), caption) << id;
    // Only Search (and About) can be pressed before the first search.
    const bool enabled = id == VorneCtrl::kSearch || id == VorneCtrl::kAbout;
    EXPECT_EQ(Button(id)->isEnabled(), enabled) << id;
  }
  EXPECT_FALSE(Tree()->isEnabled());
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* root = Tree()->topLevelItem(0);
  EXPECT_EQ(root, window->RootItem());
  EXPECT_EQ(root->text(0), "Device Connected");
  // The item data lives in the UserRole of column 0; the root carries 0, which stands for no
  // device.
  EXPECT_EQ(root->data(0, Qt::UserRole).toUInt(), 0u);

  for (int i = 0; i < kViewCount; ++i) EXPECT_NE(window->View(static_cast<ViewSlot>(i)), nullptr);
  // Page 0 of the stack is not a device view, so the views start at index 1.
  EXPECT_EQ(window->findChild<QStackedWidget*>()->currentIndex(), 0);  // no view shown
  // The status bar follows the same naming rule as the controls: 0xE801 gives the object name
  // "59393".
  EXPECT_EQ(window->statusBar()->objectName(), Id(0xE801));
  EXPECT_EQ(Pane(VorneCtrl::kPaneVersion)->text(), QString::fromStdString(GetProductVersion()));
  // The window is not shown here, so isVisible() would be false for every child; isVisibleTo()
  // tells whether the bar would appear once the window does.
  EXPECT_FALSE(window->findChild<QProgressBar*>(Id(VorneCtrl::kProgressBar))->isVisibleTo(window.get()));
}

// A view is built when first asked for, in its slot's place among the views; those not asked for
// follow right after the first paint, so that the window's minimum size is that of all views.
TEST_F(MainWindowTest, ViewsAreBuiltWhenAskedForOrAfterTheFirstPaint) {
  // Replaces the fixture's window, which built its views at once, with one that puts them off.
  window = std::make_unique<CVorneDlg>(nullptr, &prompt, nullptr, CVorneDlg::ViewBuild::kAfterFirstPaint);
  auto* area = window->findChild<QStackedWidget*>();
  EXPECT_EQ(area->count(), 1);  // no view yet: nothing to show
  // The later slot is asked for first on purpose: the GX600 view must still land before it, at
  // index 1, which shows that the place comes from the slot and not from the order of the calls.
  DeviceView* multiGas = window->View(ViewSlot::kGX900);
  DeviceView* singleGas = window->View(ViewSlot::kGX600);
  EXPECT_EQ(window->View(ViewSlot::kGX900), multiGas);
  ASSERT_EQ(area->count(), 3);
  EXPECT_EQ(area->widget(1), singleGas);
  EXPECT_EQ(area->widget(2), multiGas);
  EXPECT_EQ(area->currentIndex(), 0);

  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  WaitForQueuedCalls();
  // The views built early count among these, and the pointer check below shows that the GX900 view
  // was kept and not built a second time.
  ASSERT_EQ(area->count(), 1 + kViewCount);
  for (int i = 0; i < kViewCount; ++i) EXPECT_EQ(area->widget(1 + i), window->View(static_cast<ViewSlot>(i))) << i;
  EXPECT_EQ(window->View(ViewSlot::kGX900), multiGas);
  // Pages inserted before or after the current one must not change what is shown.
  EXPECT_EQ(area->currentIndex(), 0);
  EXPECT_FALSE(multiGas->isVisible());

  CVorneDlg built(nullptr, &prompt);  // every view with the window
  EXPECT_EQ(built.findChild<QStackedWidget*>()->count(), 1 + kViewCount);
  EXPECT_EQ(window->minimumSizeHint(), built.minimumSizeHint());
  // Tab goes from the tree through the shown view's controls to the buttons either way.
  const auto tabOrder = [](CVorneDlg& dlg) {
    QWidget* view = dlg.View(ViewSlot::kGX900);
    std::vector<std::string> order;
    // The focus chain is a ring, so the walk starts after the window and ends when it comes back
    // to it.
    for (QWidget* at = dlg.nextInFocusChain(); at != &dlg; at = at->nextInFocusChain()) {
      // The chain also holds widgets that Tab skips, such as labels and containers; only those
      // whose policy has the TabFocus bit count.
      if ((at->focusPolicy() & Qt::TabFocus) == 0) continue;
      if (view->isAncestorOf(at)) order.push_back("view " + at->objectName().toStdString());
      const bool own = at->objectName() == Id(VorneCtrl::kTree) ||
                       std::ranges::any_of(VorneCtrl::kAllButtons, [&](int id) { return at->objectName() == Id(id); });
      // A control inside a view may have the same id as one of the window's own, so a name match
      // counts only outside the stack.
      if (own && !dlg.findChild<QStackedWidget*>()->isAncestorOf(at)) order.push_back(at->objectName().toStdString());
    }
    return order;
  };
  const std::vector<std::string> expected = tabOrder(built);
  EXPECT_EQ(tabOrder(*window), expected);
  // One entry for the tree, one per button and two for the tab stops of the test view. The second
  // entry must be a view control, so the view comes between the tree and the buttons.
  EXPECT_EQ(expected.size(), 1 + VorneCtrl::kAllButtons.size() + 2) << testing::PrintToString(expected);
  EXPECT_EQ(expected[1], "view 1000") << testing::PrintToString(expected);
}

TEST_F(MainWindowTest, PaneWidthsFollowTheWindowWidth) {
  struct Case {
    int width;
    int version, progress, seconds, status;
  };
  window->show();
  // In both cases the four panes add up to the window width less 20: 150 + 450 + 150 + 254 = 1004
  // and 200 + 600 + 200 + 980 = 1980. At 2000 the first three are 10, 30 and 10 percent of the
  // width; at 1024 those shares would give only about 102, 307 and 102, so the larger 150, 450 and
  // 150 are expected.
  for (const Case c : {Case{1024, 150, 450, 150, 254}, Case{2000, 200, 600, 200, 980}}) {
    window->resize(c.width, 700);
    QCoreApplication::processEvents();
    // A window cannot shrink below its minimum width; if that grew past 1024, this stops the test
    // before the pane figures mislead.
    ASSERT_EQ(window->width(), c.width);
    EXPECT_EQ(Pane(VorneCtrl::kPaneVersion)->minimumWidth(), c.version) << c.width;
    EXPECT_EQ(Pane(VorneCtrl::kPaneProgress)->maximumWidth(), c.progress) << c.width;
    // Equal minimum and maximum widths hold the progress pane at a fixed size.
    EXPECT_EQ(Pane(VorneCtrl::kPaneProgress)->minimumWidth(), c.progress) << c.width;
    EXPECT_EQ(Pane(VorneCtrl::kPaneSeconds)->maximumWidth(), c.seconds) << c.width;
    EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->maximumWidth(), c.status) << c.width;
  }
}

TEST_F(MainWindowTest, EnterAndEscapeDoNothing) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QPushButton* search = Button(VorneCtrl::kSearch);
  // Search has the focus because a dialog's Enter would normally press a focused button. Each key
  // goes both to the button and to the window itself, and Return and the keypad's Enter are
  // separate keys in Qt.
  search->setFocus();
  QSignalSpy clicks(search, &QPushButton::clicked);
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(search, key);
    QTest::keyClick(window.get(), key);
  }
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(clicks.count(), 0);
}

// The multi-gas summary page inside a view of the window: Enter in the calibration interval
// moves on to the apply-to-all box and closes nothing.
TEST_F(MainWindowTest, EnterInTheSummaryPageMovesItsFocus) {
  TestDeviceView* view = TestViewOf(*window, ViewSlot::kGX900);
  auto* summary = new CDlgGX900SensorSummary(view);
  view->layout()->addWidget(summary);
  // A widget on a hidden page cannot take the focus, so the view is brought to the front before
  // the window is shown.
  window->findChild<QStackedWidget*>()->setCurrentWidget(view);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* all = summary->findChild<QCheckBox*>("1344");
  all->click();
  QWidget* calibration = summary->findChild<QWidget*>("1045");
  calibration->setFocus();
  QTest::keyClick(calibration, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), all);
  EXPECT_TRUE(window->isVisible());
}

// Joins the text of each file in the folder whose name starts with "Info.dat", so numbered or
// dated successors are read too. Gives an empty string if there is none. Directory order is
// unspecified, so the text is in written order only within one file.
std::string ReadInfoLogs(const std::filesystem::path& folder) {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (entry.path().filename().string().rfind("Info.dat", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    all += text.str();
  }
  return all;
}

TEST(MainWindowLog, CloseWritesExitAfterStart) {
  TestApp();
  // Declared outside the block so that the folder outlives the window that logs into it and can
  // still be read afterwards.
  TempDir dir;
  {
    FakePrompt prompt;
    CVorneDlg window(std::make_unique<LogSetup>("KivrelDorod", dir.path()), &prompt);
    window.show();
    window.close();
    EXPECT_FALSE(window.isVisible());
  }  // logging shuts down with the window and flushes
  const std::string log = ReadInfoLogs(dir.path());
  const std::string version = GetProductVersion();
  const auto start = log.find("Start V" + version);
  const auto exit = log.find("Exit V" + version);
  ASSERT_NE(start, std::string::npos) << log;
  ASSERT_NE(exit, std::string::npos) << log;
  EXPECT_LT(start, exit);
}

TEST_F(MainWindowTest, SearchTimerMovesTheProgressBar) {
  auto* progress = window->findChild<QProgressBar*>(Id(VorneCtrl::kProgressBar));
  window->SetSearchLinkCount(2);
  // The pane shows the count as it was before the tick adds to it: the fourth tick shows 3 and
  // leaves ElapsedSeconds() at 4.
  for (int tick = 0; tick < 4; ++tick) window->OnTimer(VorneTimer::kSearch);  // s = 0..3
  EXPECT_EQ(progress->value(), 25);
  EXPECT_EQ(Pane(VorneCtrl::kPaneSeconds)->text(), "3 seconds");
  EXPECT_EQ(window->ElapsedSeconds(), 4u);

  window->Send(VorneMsg::kSearchCompleted);
  EXPECT_EQ(window->ElapsedSeconds(), 0u);
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), "Search completed.");
  EXPECT_TRUE(Pane(VorneCtrl::kPaneSeconds)->text().isEmpty());
}

TEST_F(MainWindowTest, ShowErrorAndStatusTexts) {
  // The message parameter is an integer, so the float limit travels as its bit pattern, 0x447A0000
  // for 1000.0f. A plain cast to an integer would pass 1000, which reads back as a tiny float.
  window->Send(VorneMsg::kShowError, 4, static_cast<std::intptr_t>(std::bit_cast<std::uint32_t>(1000.0f)));
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), "The valid high alarm range is [0,    1000].");
  window->Send(VorneMsg::kShowError, 13, 0);
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), "Please check input!");
  window->Send(VorneMsg::kStatusTextId, 1, 138);
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), "Search completed.");
  const char text[] = "Gerät gefunden";
  // The parameter is the address of UTF-8 bytes, so the array must stay alive until Send returns.
  window->Send(VorneMsg::kStatusText, 1, reinterpret_cast<std::intptr_t>(text));
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), QString::fromUtf8(text));
}

TEST_F(MainWindowTest, SuspendAndResumeButtonsRespectTheViewsDownload) {
  QTreeWidgetItem* multiGas = window->InsertDeviceItem(window->RootItem(), "GX900", 0x40000);
  Select(multiGas);
  // Search, Read and Write enabled; the rest disabled.
  for (int id : VorneCtrl::kOperationButtons) {
    // Set after the selection, which changes the buttons itself. The mixed pattern lets the test
    // tell a restored state from one that is simply all on or all off.
    Button(id)->setEnabled(id == VorneCtrl::kSearch || id == VorneCtrl::kRead || id == VorneCtrl::kWrite);
  }
  EXPECT_EQ(window->Send(VorneMsg::kSuspendButtons), 1);
  for (int id : VorneCtrl::kOperationButtons) EXPECT_FALSE(Button(id)->isEnabled()) << id;

  // While the view reports option 3, a resume leaves all the buttons off. The state saved by the
  // suspend must survive this, since the second resume still has to restore it.
  window->View(ViewSlot::kGX900)->SetDatalogOption(3);  // its own download runs
  window->Send(VorneMsg::kResumeButtons);
  for (int id : VorneCtrl::kOperationButtons) EXPECT_FALSE(Button(id)->isEnabled()) << id;

  window->View(ViewSlot::kGX900)->SetDatalogOption(4);
  window->Send(VorneMsg::kResumeButtons);
  for (int id : VorneCtrl::kOperationButtons) {
    EXPECT_EQ(Button(id)->isEnabled(), id == VorneCtrl::kSearch || id == VorneCtrl::kRead || id == VorneCtrl::kWrite)
        << id;
  }
}

TEST_F(MainWindowTest, UndecodableSelectionSaysNoDeviceSelected) {
  QTreeWidgetItem* odd = window->InsertDeviceItem(window->RootItem(), "odd", 0x50000);
  Select(odd);
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), "No device selected.");
  // The window must not stay locked after a selection it cannot decode: the user can still pick
  // another item or search again.
  EXPECT_TRUE(Tree()->isEnabled());
  EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
  EXPECT_FALSE(Button(VorneCtrl::kRead)->isEnabled());
}

TEST_F(MainWindowTest, UsbDiskThatFailsEveryTestIsReported) {
  // The expected answer is set before the selection, because selecting the item is what raises the
  // message. The low byte of the item data is the drive letter: 'F' is 0x46, giving 0x99990046.
  prompt.ExpectMessage(Prompt::Answer::kOk, QString("Cannot detect a valid Kivrel disk"));
  Select(window->InsertDeviceItem(window->RootItem(), "disk", (0x9999u << 16) | 'F'));
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_EQ(prompt.messages[0], "Cannot detect a valid Kivrel disk");
}

TEST_F(MainWindowTest, AboutButtonRunsTheAboutBox) {
  prompt.ExpectModal();
  Button(VorneCtrl::kAbout)->click();
  EXPECT_EQ(prompt.modalRuns, 1);
}

// A device list of two stations and one detector; model objects are stand-ins compared by
// address only.
class FakeDirectory : public DeviceDirectory {
 public:
  // Gives a distinct address per index and nothing more; the pointer must not be dereferenced, as
  // there is no Product behind it.
  Product* Object(int i) { return reinterpret_cast<Product*>(&objects[i]); }

  Product* FindProductByPort(std::uint32_t link) override {
    lookups.push_back(link);
    // Link 17 gives object 0, link 2 object 1 and link 4 object 2; other links give null, so a
    // wrongly decoded link shows up as a missing device.
    return link == 17 ? Object(0) : link == 2 ? Object(1) : link == 4 ? Object(2) : nullptr;
  }
  DockedDevice FindSubDevice(std::uint32_t link, std::uint32_t ordinal) override {
    if (ordinal >= 3) return {};
    // Docked instruments take objects 3 to 5, or 6 to 8 on link 17. Ordinal 1 on link 2 gives 3 +
    // 1 = 4, and ordinal 2 on link 17 gives 3 + 2 + 3 = 8. Ordinals from 3 up give an empty
    // result.
    return {Object(3 + static_cast<int>(ordinal) + (link == 17 ? 3 : 0)), static_cast<std::uint16_t>(ordinal)};
  }
  bool IsInfoRead(const Product&) override { return false; }
  int ModelSubType(const Product&) override { return 0; }
  std::uint32_t InstrumentId(const Product&) override { return 0; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override { ++frees; }

  alignas(16) std::array<std::uint64_t, 10> objects{};
  std::vector<std::uint32_t> lookups;
  int frees = 0;
};

TEST_F(MainWindowTest, SelectedDeviceResolvesStationsAndDockedInstruments) {
  FakeDirectory directory;
  window->SetDeviceDirectory(&directory);
  // A family-7 station on link 2 with its docked instrument of ordinal 1.
  QTreeWidgetItem* station7 = window->InsertDeviceItem(window->RootItem(), "station", 0x30021, 2u);
  // A docked item holds its ordinal, here 1, in the low bits; the link comes from the station item
  // above it.
  QTreeWidgetItem* docked = window->InsertDeviceItem(station7, "docked", 0x10001);
  Select(docked);
  SelectedDevice device;
  ASSERT_TRUE(window->GetSelectedDevice(device));
  EXPECT_EQ(device.viewCode, 0x10000u);
  EXPECT_EQ(device.station, directory.Object(1));
  EXPECT_EQ(device.singleGas, directory.Object(4));
  EXPECT_EQ(device.parentStationFamily, 7);
  EXPECT_EQ(window->GetParentStationFamily(), 7);

  // A station on link 17: the item data holds only 1 in its link field.
  QTreeWidgetItem* station12 = window->InsertDeviceItem(window->RootItem(), "station 17", 0x40F11, 17u);
  QTreeWidgetItem* dockedMulti = window->InsertDeviceItem(station12, "docked multi", 0x40002);
  Select(station12);
  SelectedDevice stationDevice;
  ASSERT_TRUE(window->GetSelectedDevice(stationDevice));
  // The 17 comes from the last argument of InsertDeviceItem. Taken from the item data the link
  // would be 1, for which the directory has no device.
  EXPECT_EQ(stationDevice.channel, 17u);
  EXPECT_EQ(stationDevice.station, directory.Object(0));
  Select(dockedMulti);
  SelectedDevice multi;
  ASSERT_TRUE(window->GetSelectedDevice(multi));
  EXPECT_EQ(multi.station, directory.Object(0));
  EXPECT_EQ(multi.multiGas, directory.Object(8));
  EXPECT_EQ(multi.parentStationFamily, 12);

  // A detector directly on link 4 in its boot loader.
  Select(window->InsertDeviceItem(window->RootItem(), "boot", 0x80010004));
  SelectedDevice boot;
  ASSERT_TRUE(window->GetSelectedDevice(boot));
  // In 0x80010004 the top bit marks the boot loader, 0x10000 is the same view code as the docked
  // instrument's above, and 4 is the link.
  EXPECT_TRUE(boot.inBootLoader);
  EXPECT_EQ(boot.singleGas, directory.Object(2));
  // The item hangs directly under the root, so there is no station and the family is 0.
  EXPECT_EQ(boot.parentStationFamily, 0);

  window->Send(VorneMsg::kResetViews);
  EXPECT_EQ(directory.frees, 1);
  EXPECT_EQ(Pane(VorneCtrl::kPaneStatus)->text(), "Searching devices ...");
  // The fixture's window outlives this local directory, so it must let go of the pointer before
  // the test returns.
  window->SetDeviceDirectory(nullptr);
}

}  // namespace

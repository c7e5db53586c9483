// Read, Write, the firmware upgrade launch and the template buttons on the main window, with
// model objects and views that record what they were asked and on which thread.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "fake_model_operations.h"
#include "support/fake_prompt.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "utils/tool/device_link_factory.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/firmware_launch.h"
#include "vornedlg/firmware_upgrade_launcher.h"
#include "vornedlg/item_data.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

using Texts = std::vector<std::string>;

// Records every call as "Operation" with the thread it ran on.
class RecordingView : public DeviceView {
 public:
  // The object name is what a failed expectation prints, so that a wrong call can be traced to its
  // view.
  RecordingView(const char* name, QWidget* parent) : DeviceView(parent) { setObjectName(name); }

  // Keeps the second argument and ignores the first. It is not recorded, so attaching a product
  // does not show up in the exact call lists the tests compare.
  void AttachProduct(Product*, Product* device) override { product = device; }
  Product* GetProduct() const override { return product; }
  void ClearView() override { Record("ClearView"); }
  void RefreshFromProduct() override { Record("RefreshFromProduct"); }
  void RefreshPages() override { Record("RefreshPages"); }
  // The lock is held only inside Record, so onApply runs unlocked and may look at the window or at
  // this view's calls. The text and result are read after onApply, which could therefore still
  // change them.
  bool ApplyToProduct(std::string& statusText) override {
    Record("ApplyToProduct");
    if (onApply) onApply();
    statusText = applyText;
    return applyResult;
  }
  void ShowPage(int page) override { Record("ShowPage " + std::to_string(page)); }
  void BeginDeviceAccess() override { Record("BeginDeviceAccess"); }
  // The comma expression records the call first and then yields endAccessResult, which a test may
  // set to false.
  bool EndDeviceAccess() override { return Record("EndDeviceAccess"), endAccessResult; }
  void ClearUserGasLists(int sensorPages) override { Record("ClearUserGasLists " + std::to_string(sensorPages)); }
  void SaveTemplate() override { Record("SaveTemplate"); }
  void SetDriveLetter(char drive) override { Record(std::string("SetDriveLetter ") + drive); }
  // The false result goes with the disk test, which expects a view that starts no background load
  // to leave the busy count at 0.
  bool LoadDisk() override {
    Record("LoadDisk");
    return false;
  }
  void LoadTemplate() override { Record("LoadTemplate"); }

  // Both lists grow under one lock, so calls[i] and threads[i] describe the same call even when
  // calls arrive from several threads.
  void Record(const std::string& what) {
    std::lock_guard lock(mutex);
    calls.push_back(what);
    threads.push_back(std::this_thread::get_id());
  }
  // Returns a copy taken under the lock, so a test can compare it while calls may still come in.
  Texts Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }

  std::mutex mutex;
  Texts calls;
  std::vector<std::thread::id> threads;
  Product* product = nullptr;
  bool applyResult = true;
  std::string applyText;
  std::function<void()> onApply;  // on the user-interface thread, while the write runs
  bool endAccessResult = true;
};

// Objects: 0 station on link 2, 1 instrument on link 4 (also the docked instrument).
class FakeDirectory : public DeviceDirectory {
 public:
  // The address of a storage slot serves as the product's identity. The methods below ignore the
  // Product they are given, so nothing here reads through the pointer. The index must be below 4,
  // the size of objects.
  Product* Object(int i) { return reinterpret_cast<Product*>(&objects[i]); }
  // Only links 2 and 4 hold a device. An item inserted on another link finds no product.
  Product* FindProductByPort(std::uint32_t link) override {
    return link == 2 ? Object(0) : link == 4 ? Object(1) : nullptr;
  }
  // Whatever the station's link, ordinal 1 is the instrument and other ordinals give an empty
  // record. An item such as 0x80010002, ordinal 2, therefore stands for a slot that the station's
  // record does not hold.
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t ordinal) override {
    return ordinal == 1 ? DockedDevice{Object(1), 1} : DockedDevice{};
  }
  bool IsInfoRead(const Product&) override { return true; }  // selecting shows the view, no read
  int ModelSubType(const Product&) override { return subType; }
  std::uint32_t InstrumentId(const Product&) override { return instrumentId; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}
  bool DiskTest(std::uint32_t, char) override { return true; }

  alignas(16) std::array<std::uint64_t, 4> objects{};
  int subType = 0;
  // The default is the product id that the family-17 upgrade is expected to carry. The
  // fixed-detector tests change it before they select an item, since the id decides whether the
  // configuration is read first.
  std::uint32_t instrumentId = 0x140203;
};

// A machine without serial ports, HID devices or disks.
class NoLinks final : public DeviceLinkFactory {
 public:
  std::vector<std::string> EnumSerialPorts() override { return {}; }
  // Leaves the list empty and returns true, so the enumeration counts as one that worked and found
  // nothing, not as a failure.
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>&) override { return 0; }
  std::unique_ptr<SerialTransport> CreateSerial() override { return nullptr; }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }
};

class FakeLauncher : public FirmwareUpgradeLauncher {
 public:
  // Returns at once where a dialog would stay open. It keeps the request and the busy count at the
  // moment of the call, so a test can check afterwards that the window was marked busy while the
  // dialog was up.
  void RunModal(const FirmwareUpgradeRequest& request) override {
    requests.push_back(request);
    busyWhileOpen = BusyCounter().load();
  }
  int GetProductFamily(std::uint32_t) override { return 1; }

  std::vector<FirmwareUpgradeRequest> requests;
  // The value -1 means that no dialog was opened yet, which differs from any count a balanced
  // counter can have.
  int busyWhileOpen = -1;
};

// Puts one window together with fakes for its prompts, devices, model calls and upgrade dialog.
// The window gets plain pointers to these members, so they must outlive it. Tests usually select
// an item, press a button, and then compare the status text, the recorded calls and the busy
// count.
class OperationsWindowTest : public testing::Test {
 protected:
  OperationsWindowTest() {
    TestApp();
    // The busy count and the current operation are shared by the whole process, so values left by
    // an earlier test would otherwise leak into this one.
    BusyCounter() = 0;
    GetCommonUtils().SetCurrentOperation(CommonUtils::kNoOperation);
    // The factory has to be in place before the window is constructed, because that is when the
    // views are made. It is taken away right after, as the lambda captures this fixture and must
    // not be called once the fixture is gone.
    SetDeviceViewFactory([this](ViewSlot slot, QWidget* parent) {
      auto* view = new RecordingView(kViewNames[static_cast<int>(slot)], parent);
      views[slot] = view;
      return view;
    });
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    SetDeviceViewFactory({});
    window->SetDeviceDirectory(&directory);
    window->SetModelOperations(&models);
    window->SetFirmwareUpgradeLauncher(&launcher);
    models.Name(Station(), "station");
    models.Name(Instrument(), "instrument");
    // The serial numbers appear in the status, as in "data from SG-123", and a Write compares them
    // with what the device reports.
    models.serials[Station()] = "ST-9";
    models.serials[Instrument()] = "SG-123";
  }
  ~OperationsWindowTest() override {
    // The window goes first, while the fakes it points to still exist. The busy count is checked
    // after that, so every test also proves that whatever raised the count lowered it again.
    window.reset();
    EXPECT_EQ(BusyCounter().load(), 0);
  }

  Product* Station() { return directory.Object(0); }
  Product* Instrument() { return directory.Object(1); }
  // Controls carry their numeric id, written in decimal, as object name. An id without a button
  // gives null, which callers do not check.
  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  std::string Status() {
    return window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text().toStdString();
  }
  QTreeWidget* Tree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }

  // Adds a new item, under the root unless a parent is given, and makes it current, which runs the
  // window's selection handling. On return the view and model records are empty, so a test sees
  // just what its own button press causes. The launcher's requests are kept: an upgrade opened by
  // the selection still counts.
  QTreeWidgetItem* SelectItem(std::uint32_t data, QTreeWidgetItem* parent = nullptr,
                              std::optional<std::uint32_t> link = std::nullopt) {
    QTreeWidgetItem* item = window->InsertDeviceItem(parent != nullptr ? parent : window->RootItem(), "item", data, link);
    Tree()->setCurrentItem(item);
    // What the selection starts (a gateway's link check and upgrade) ends before the test
    // presses a button, so that the two never race.
    EXPECT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
    WaitForQueuedCalls();
    // This clearing must come after the waits above, or a late call from the selection would end
    // up in the records of the test's own operation.
    for (auto& [slot, view] : views) {
      std::lock_guard lock(view->mutex);
      view->calls.clear();
      view->threads.clear();
    }
    models.ClearCalls();
    return item;
  }
  // A single-gas detector docked as ordinal 1 in the family-7 station on link 2.
  void SelectDockedSingleGas() {
    // The station is inserted without being selected, so the one selection that runs is the
    // detector's.
    QTreeWidgetItem* station = window->InsertDeviceItem(window->RootItem(), "station", 0x30021, 2u);
    SelectItem(0x10001, station);
  }

  // Presses a button whatever state the plan left it in, and waits until its worker ended.
  void Press(int id) {
    Button(id)->setEnabled(true);
    Button(id)->click();
    // A failed ASSERT in a helper leaves the helper and not the test, so after a timeout here the
    // test goes on with its own expectations.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
    // What the worker posted last may post again (a message box after the status).
    WaitForQueuedCalls();
  }

  // Every view call ran on the user-interface thread.
  void ExpectViewsOnUiThread() {
    // Reads threads without the lock, so it may be called only when no worker is running, as after
    // Press.
    for (auto& [slot, view] : views) {
      for (const std::thread::id id : view->threads) EXPECT_EQ(id, uiThread) << view->objectName().toStdString();
    }
  }
  // Every model call ran on a worker.
  void ExpectModelsOnWorker() {
    // An empty list passes as well. The tests that use this also check that the calls they are
    // about took place.
    for (const auto& call : models.Calls()) EXPECT_NE(call.thread, uiThread) << call.text;
  }

  // The fixture is built on the thread that runs the test and handles the window's events, so its
  // id marks the user-interface thread.
  const std::thread::id uiThread = std::this_thread::get_id();
  FakeDirectory directory;
  FakeModelOperations models;
  FakeLauncher launcher;
  FakePrompt prompt;
  // Plain pointers to views that belong to their parent widgets. They are valid until the window
  // is reset.
  std::map<ViewSlot, RecordingView*> views;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(OperationsWindowTest, ReadOfADirectSingleGasReopensAt9600AndShowsTheView) {
  SelectItem(0x10004);
  // Holds the worker inside the read to look at what the started message showed.
  std::promise<void> release;
  std::atomic<bool> reading{false};
  // The hook runs on the worker, inside the model call. Other calls pass straight through. A
  // promise gives out its future once, so this hook can serve a single matching read.
  models.hook = [&](const std::string& text) {
    if (text != "ReadProductInfo instrument") return;
    reading = true;
    release.get_future().wait();
  };
  // Press is not used here: it waits for the worker to end, and this worker is held until the test
  // releases it.
  Button(VorneCtrl::kRead)->setEnabled(true);
  Button(VorneCtrl::kRead)->click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return reading.load(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(Status(), "Get configurations and data from SG-123");
  // isVisibleTo asks whether the bar would show if the window did, so the check does not depend on
  // the window being on screen.
  EXPECT_TRUE(window->findChild<QProgressBar*>(QString::number(VorneCtrl::kProgressBar))->isVisibleTo(window.get()));
  EXPECT_EQ(BusyCounter().load(), 1);
  // A Read leaves operation 1 as the current one. Other tests expect 3 after a Write, 4 after Load
  // and 5 after Save.
  EXPECT_EQ(GetCommonUtils().CurrentOperation(), 1);
  EXPECT_FALSE(Button(VorneCtrl::kWrite)->isEnabled());
  release.set_value();
  ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));

  // The whole list is compared, so an extra call or a changed order fails. The link is closed
  // before its speed is set and then opened again, and it is closed once more when the read is
  // done.
  EXPECT_EQ(models.Texts(), (Texts{"ClosePort instrument", "SetBaudRate instrument 9600", "OpenPort instrument",
                                   "ReadProductInfo instrument", "ClosePort instrument",
                                   "ClearThreadHandle instrument"}));
  EXPECT_EQ(Status(), "Get configurations completed.");
  // The view is emptied before it is filled from the product, so values of an earlier device do
  // not stay on the page.
  EXPECT_EQ(views[ViewSlot::kGX600]->Calls(), (Texts{"ClearView", "RefreshFromProduct"}));
  EXPECT_EQ(Button(VorneCtrl::kDownload)->text(), "Power Off");
  EXPECT_TRUE(prompt.messages.isEmpty());
  ExpectViewsOnUiThread();
  ExpectModelsOnWorker();
}

TEST_F(OperationsWindowTest, DockedSingleGasReadNeedsTheRelayAnswerOne) {
  struct Case {
    std::uint8_t answer;
    bool succeeds;
  };
  for (const Case c : {Case{1, true}, Case{2, false}, Case{0, false}}) {
    // The cast to int makes the trace print a number; a std::uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(int(c.answer));
    SelectDockedSingleGas();
    models.relayOnAnswer = c.answer;
    Press(VorneCtrl::kRead);
    // The relay is switched off and given 200 to settle before position 1 is switched on. With
    // answer 1 the read and a second switching off follow, eight calls in all. With 2 or 0 the
    // instrument is not touched, but the station's port is still closed and its thread handle
    // cleared, six calls in all.
    Texts want = {"OpenPort station", "SetRelayOff station", "Wait 200", "SetRelayOn station 1"};
    if (c.succeeds) want.insert(want.end(), {"ReadProductInfo instrument", "SetRelayOff station"});
    want.insert(want.end(), {"ClosePort station", "ClearThreadHandle station"});
    EXPECT_EQ(models.Texts(), want);
    EXPECT_EQ(Status(), c.succeeds ? "Get configurations completed." : "Failed to get configurations.");
    EXPECT_EQ(BusyCounter().load(), 0);
  }
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(OperationsWindowTest, FamilyWithoutReadFailsWithoutTouchingTheDevice) {
  SelectItem(0x20004);  // a gateway: its selection checks the link and opens the upgrade
  ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
  WaitForQueuedCalls();
  // Clears once more, so that nothing left from the gateway's selection can be taken for a call of
  // the Read below.
  for (auto& [slot, view] : views) {
    std::lock_guard lock(view->mutex);
    view->calls.clear();
  }
  models.ClearCalls();
  Press(VorneCtrl::kRead);
  EXPECT_TRUE(models.Texts().empty());
  EXPECT_EQ(Status(), "Failed to get configurations.");
  for (auto& [slot, view] : views) EXPECT_TRUE(view->Calls().empty()) << view->objectName().toStdString();
}

// A multi-gas detector whose firmware lacks the wireless features gets the self-closing notice
// once after its Read; one that has them gets none.
TEST_F(OperationsWindowTest, MultiGasReadWithoutWirelessFeaturesShowsTheFirmwareNotice) {
  for (const int state : {0, 1}) {
    SCOPED_TRACE(state);
    models.wirelessState = state;
    SelectItem(0x40004);
    prompt.prompts.clear();
    prompt.modalRuns = 0;
    if (state == 0) {
      // The handler is set up for state 0 only. A notice that appeared in state 1 would show as a
      // modal run where none is expected.
      prompt.ExpectModal([](QDialog& d) {
        EXPECT_EQ(FindById<QLabel>(&d, 1174)->text(), UiText(147));
        EXPECT_EQ(FindById<QLabel>(&d, 1183)->text(), UiText(148));
      });
    }
    Press(VorneCtrl::kRead);
    EXPECT_EQ(Status(), "Get configurations completed.");
    EXPECT_EQ(prompt.modalRuns, state == 0 ? 1 : 0);
    if (state == 0) {
      ASSERT_EQ(prompt.prompts.size(), 1u);
      EXPECT_EQ(prompt.prompts[0].text, "CDlgGX900Msg");
    }
    EXPECT_TRUE(prompt.Done());
  }
}

TEST_F(OperationsWindowTest, ReadWithoutSelectionStartsNothing) {
  // The root item stands for no device, so Read has nothing to act on and must stop before any
  // model call.
  Tree()->setCurrentItem(window->RootItem());
  models.ClearCalls();
  Press(VorneCtrl::kRead);
  EXPECT_EQ(Status(), "Please select a device.");
  EXPECT_TRUE(models.Texts().empty());
}

TEST_F(OperationsWindowTest, CorruptedGasBottleDataIsResetOnOkAndReadOnce) {
  struct Case {
    Prompt::Answer answer;
    int reads;
  };
  // With OK the first read fails, the gas channels are reset once and the read is tried once more,
  // which makes two reads and one reset. With Cancel it stays at one read and no reset.
  for (const Case c : {Case{Prompt::Answer::kOk, 2}, Case{Prompt::Answer::kCancel, 1}}) {
    SelectItem(0x30021, nullptr, 2u);
    prompt.messages.clear();
    prompt.AllowMessages(c.answer);
    models.gasChannelsValid = false;
    // The result stays false for the second read too. So the OK case also ends with the failure
    // status, and the single message shows that the second failure does not ask again.
    models.results["ReadProductInfo"] = false;
    Press(VorneCtrl::kRead);
    const Texts calls = models.Texts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReadProductInfo station"), c.reads);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ResetGasChannels station"), c.reads - 1);
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(prompt.messages[0], "The gas bottle settings are corrupted,\nApply the default settings.");
    EXPECT_EQ(Status(), "Failed to get configurations.");
  }
}

// A read that lost alarm events says so after its own status, whether the read completed or
// failed; a read with all of them says nothing more.
TEST_F(OperationsWindowTest, IncompleteAlarmEventsFollowTheReadStatus) {
  struct Case {
    const char* name;
    bool succeeds;
    std::optional<int> eventsRead;
    std::string status;
  };
  // Built from the same text table as the window: a space, text 1900, a space and the number of
  // events that were read, here 2.
  const std::string incomplete = " " + UiText(1900).toStdString() + " 2";
  const Case cases[] = {{"completed, events lost", true, 2, "Get configurations completed." + incomplete},
                        {"failed, events lost", false, 2, "Failed to get configurations." + incomplete},
                        {"completed, events whole", true, std::nullopt, "Get configurations completed."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SelectItem(0x10004);
    models.results["ReadProductInfo"] = c.succeeds;
    models.incompleteAlarmEvents = c.eventsRead;
    Press(VorneCtrl::kRead);
    EXPECT_EQ(Status(), c.status);
  }
}

// A diffusion read that failed at commands the instrument did not answer names them after its
// status.
TEST_F(OperationsWindowTest, AFailedDiffusionReadNamesTheCommandsNotAnswered) {
  models.failedReadCommands = {"get policy", "get feature"};
  models.results["ReadConfiguration"] = false;
  SelectItem(0x120004);
  Press(VorneCtrl::kRead);
  EXPECT_EQ(Status(), "Failed to get configurations. (get policy, get feature)");

  // The same failure with an empty command list must give the plain status, without empty brackets
  // after it.
  models.failedReadCommands.clear();
  SelectItem(0x120004);
  Press(VorneCtrl::kRead);
  EXPECT_EQ(Status(), "Failed to get configurations.");
}

// Photo-ionisation and formaldehyde writes need the access code: without it nothing starts and
// the status names the setting; other families do not ask.
TEST_F(OperationsWindowTest, WriteWithoutTheAccessCodeStartsNothing) {
  models.accessCodeForWrite = false;
  for (const std::uint32_t data : {0xA0004u, 0x110004u}) {
    SCOPED_TRACE(data);
    SelectItem(data);
    Press(VorneCtrl::kWrite);
    EXPECT_EQ(Status(), UiText(1901).toStdString());
    // The exact list shows that the question about the access code is the one call made: no port
    // is opened and nothing is written.
    EXPECT_EQ(models.Texts(), (Texts{"HasAccessCodeForWrite instrument"}));
  }
  // The access code is still missing here. The write goes through all the same, because this
  // family is not asked for it.
  SelectItem(0x10004);
  Press(VorneCtrl::kWrite);
  const Texts calls = models.Texts();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "HasAccessCodeForWrite instrument"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "WriteProductIdentity instrument"), 1);
}

TEST_F(OperationsWindowTest, WriteToAnotherInstrumentDoesNotStart) {
  SelectItem(0x110004);
  // The item was selected as SG-123, but the read that precedes a write now reports SG-999. The
  // write must stop there, before the view applies its fields to the product.
  models.serialsAfterRead[Instrument()] = "SG-999";
  Press(VorneCtrl::kWrite);
  EXPECT_EQ(Status(), "Difference instrument.");
  const Texts calls = models.Texts();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "WriteProductIdentity instrument"), 0);
  EXPECT_TRUE(views[ViewSlot::kGX670]->Calls().empty());
}

TEST_F(OperationsWindowTest, WriteAppliesOnTheUiThreadAndReportsSuccess) {
  SelectItem(0x10004);
  std::string whileWriting;
  // Runs inside ApplyToProduct, on the user-interface thread, so it may read the status label
  // directly and catch the text shown during the write.
  views[ViewSlot::kGX600]->onApply = [&] { whileWriting = Status(); };
  Press(VorneCtrl::kWrite);
  EXPECT_EQ(whileWriting, "Writing...");
  const Texts calls = models.Texts();
  // The check of the serial number makes calls of its own before the write. The slice starts three
  // calls before WriteProductIdentity to leave those out, and so needs at least three calls in
  // front of it.
  const Texts write(std::find(calls.begin(), calls.end(), "WriteProductIdentity instrument") - 3, calls.end());
  EXPECT_EQ(write, (Texts{"ClosePort instrument", "SetBaudRate instrument 9600", "OpenPort instrument",
                          "WriteProductIdentity instrument", "ClosePort instrument",
                          "ClearUnsupportedCommands instrument"}));
  // The view hands its fields to the product first and is refreshed from the product when the
  // write has succeeded.
  EXPECT_EQ(views[ViewSlot::kGX600]->Calls(), (Texts{"ApplyToProduct", "RefreshFromProduct"}));
  EXPECT_EQ(Status(), "Configuration was written successfully.");
  EXPECT_TRUE(prompt.messages.isEmpty());
  EXPECT_EQ(GetCommonUtils().CurrentOperation(), 3);
  ExpectViewsOnUiThread();
}

// A Read or Write during which the device's or the station's link failed fails with its own
// status, even where the model's steps reported success; a refused command keeps the plain one.
TEST_F(OperationsWindowTest, ALinkThatFailedSaysSo) {
  const std::string readLost =
      "Failed to get configurations: the instrument did not answer, or the connection was lost. Check the cable "
      "and the instrument, then read again.";
  const std::string writeLost =
      "Failed to write configurations: the instrument did not answer, or the connection was lost. Part of the "
      "configuration may have been written: check the cable and the instrument, then read the configuration "
      "and write it again.";
  struct Case {
    const char* name;
    int failedObject;  // -1: no link failed
    bool modelResult;
    const char* wantRead;
    const char* wantWrite;
  };
  // The table keeps pointers into readLost and writeLost, so both strings must stay unchanged and
  // alive as long as the cases are used.
  const Case cases[] = {
      {"refused command", -1, false, "Failed to get configurations.", "Failed to write configurations."},
      {"instrument's link lost", 1, false, readLost.c_str(), writeLost.c_str()},
      {"station's link lost after the instrument's steps", 0, true, readLost.c_str(), writeLost.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models.linkFails.clear();
    // The index is the one used by FakeDirectory: 0 marks the station's link as failed, 1 the
    // instrument's.
    if (c.failedObject >= 0) models.linkFails.insert(directory.Object(c.failedObject));
    models.results["ReadProductInfo"] = c.modelResult;
    models.results["WriteProductIdentity"] = c.modelResult;
    SelectDockedSingleGas();
    Press(VorneCtrl::kRead);
    EXPECT_EQ(Status(), c.wantRead);
    prompt.messages.clear();
    prompt.ExpectMessage(Prompt::Answer::kOk, QString::fromStdString(c.wantWrite));
    // A docked Write switches the relay twice, once to verify the instrument and once for the
    // write itself. Both must answer 1 here, so that the case fails for its link and not for the
    // relay.
    models.nextRelayOnAnswers = {1, 1};
    Press(VorneCtrl::kWrite);
    EXPECT_EQ(Status(), c.wantWrite);
    EXPECT_EQ(BusyCounter().load(), 0);
  }
  models.linkFails.clear();
}

TEST_F(OperationsWindowTest, WriteFailuresAreReportedWithTheirTexts) {
  struct Case {
    const char* name;
    std::uint32_t itemData;
    bool docked;
    std::uint8_t relayAnswer;
    bool writeResult;
    bool applyResult;
    const char* applyText;
    const char* want;
    bool boxed = true;  // the status comes in a box too
  };
  // Each case breaks one step of the write. In the first, the relay answers 1 for the verification
  // and 0 for the write, so the failure comes after the instrument was recognised. The last one
  // uses a gateway, which has no write at all.
  const Case cases[] = {
      {"relay not switched", 0x10001, true, 0, true, true, "", "Can't communicate with sub device."},
      {"model write fails", 0x110004, false, 1, false, true, "", "Failed to write configurations."},
      {"view refuses with a reason", 0x110004, false, 1, true, false, "Alarm too high", "Alarm too high"},
      // The view's own box said why; the status says that nothing was written.
      {"view refuses with its own box", 0x110004, false, 1, true, false, "", "Failed to write configurations.", false},
      {"family without a write", 0x20004, false, 1, true, true, "", "The device right now does support this operation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.docked) {
      SelectDockedSingleGas();
    } else {
      SelectItem(c.itemData);
    }
    prompt.messages.clear();
    if (c.boxed) prompt.ExpectMessage(Prompt::Answer::kOk, QString(c.want));
    // The verification before the write reaches the instrument; the write's switch answers.
    models.nextRelayOnAnswers = {1, c.relayAnswer};
    models.results["WriteProductIdentity"] = c.writeResult;
    // All views get the same answer, so a case need not name the view that belongs to its item.
    for (auto& [slot, view] : views) {
      view->applyResult = c.applyResult;
      view->applyText = c.applyText;
    }
    Press(VorneCtrl::kWrite);
    EXPECT_EQ(Status(), c.want);
    if (c.boxed) {
      ASSERT_EQ(prompt.messages.size(), 1);
      EXPECT_EQ(prompt.messages[0].toStdString(), c.want);
    } else {
      EXPECT_TRUE(prompt.messages.isEmpty());
    }
    const Texts calls = models.Texts();
    // ApplyToProduct comes before the model's write, so a view that refuses its values must leave
    // the instrument without a single WriteProductIdentity.
    if (!c.applyResult) {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "WriteProductIdentity instrument"), 0);
    }
    // After a failed write the view must keep what the user entered. A refresh would replace it
    // with the product's values.
    for (auto& [slot, view] : views) {
      const Texts viewCalls = view->Calls();
      EXPECT_EQ(std::count(viewCalls.begin(), viewCalls.end(), "RefreshFromProduct"), 0);
    }
    EXPECT_EQ(BusyCounter().load(), 0);
    ExpectViewsOnUiThread();
  }
}

TEST_F(OperationsWindowTest, FirmwareUpgradeGetsTheVerifiedDeviceAtItsPositions) {
  SelectDockedSingleGas();
  Press(VorneCtrl::kFirmwareUpgrade);
  ASSERT_EQ(launcher.requests.size(), 1);
  // Position 0 of the products holds the station and position 1 the detector. For a docked item
  // the ordinal stays in the product id, here 0x10001.
  EXPECT_EQ(launcher.requests[0], (FirmwareUpgradeRequest{0x10001, {Station(), Instrument()}}));
  EXPECT_EQ(launcher.busyWhileOpen, 1);
  EXPECT_EQ(BusyCounter().load(), 0);

  // A family-17 detector is upgraded by its instrument id.
  SelectItem(Family17ItemData(2, 4, false));
  Press(VorneCtrl::kFirmwareUpgrade);
  ASSERT_EQ(launcher.requests.size(), 2);
  EXPECT_EQ(launcher.requests[1].productId, 0x140203u);
}

TEST_F(OperationsWindowTest, BootLoaderItemOpensTheUpgradeFromReadButNotFromTheUpgradeButton) {
  SelectItem(0x80010004);  // the selection itself opens the upgrade
  ASSERT_EQ(launcher.requests.size(), 1);
  // The item 0x80010004 is sent as 0x10000: the top bit and the low word are gone. There is no
  // station, so position 0 is null and the detector keeps position 1.
  EXPECT_EQ(launcher.requests[0], (FirmwareUpgradeRequest{0x10000, {nullptr, Instrument()}}));
  Press(VorneCtrl::kRead);
  // The launcher's count goes from 1 to 2 with Read, as the selection had already opened the
  // upgrade once. The upgrade button below must leave it at 2.
  EXPECT_EQ(launcher.requests.size(), 2);
  EXPECT_TRUE(models.Texts().empty());  // no read
  Press(VorneCtrl::kFirmwareUpgrade);
  EXPECT_EQ(launcher.requests.size(), 2);
  EXPECT_EQ(Status(), "The device right now does support this operation.");
}

// A docked detector found in its boot loader is upgraded through its own slot, from its selection
// and from Read. One whose slot the station's record does not hold is refused with the reason
// before anything is sent, and the tree and Search are given back.
TEST_F(OperationsWindowTest, DockedBootLoaderItemIsUpgradedThroughItsOwnSlotOrRefused) {
  models.dockedAnswer = ModelOperations::DockedAnswer{1, true};  // its boot loader answers at its position
  QTreeWidgetItem* station = window->InsertDeviceItem(window->RootItem(), "station", 0x30021, 2u);
  QTreeWidgetItem* emptySlot = window->InsertDeviceItem(station, "empty slot", 0x80010002);
  // Takes the number of upgrades opened so far, because the same refusal is checked twice: before
  // any upgrade, with 0, and at the end, with 2.
  const auto refused = [&](std::size_t requests) {
    EXPECT_EQ(launcher.requests.size(), requests);
    EXPECT_EQ(Status(), UiText(kTextDockedChannelUnknown).toStdString());
    EXPECT_TRUE(models.Texts().empty());
    EXPECT_TRUE(Tree()->isEnabled());
    EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
    EXPECT_EQ(BusyCounter().load(), 0);
  };
  // Selected directly and not through SelectItem, which would clear the model's calls. The check
  // needs them to show that the refusal came before anything was sent.
  Tree()->setCurrentItem(emptySlot);
  ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
  WaitForQueuedCalls();
  refused(0);

  SelectItem(0x80010001, station);
  ASSERT_EQ(launcher.requests.size(), 1);
  EXPECT_EQ(launcher.requests[0], (FirmwareUpgradeRequest{0x10001, {Station(), Instrument()}}));
  Press(VorneCtrl::kRead);
  ASSERT_EQ(launcher.requests.size(), 2);
  // Read must open the upgrade with the very same request as the selection did.
  EXPECT_EQ(launcher.requests[1], launcher.requests[0]);

  // Read on the slot the record does not hold, selected without what its selection starts.
  Tree()->blockSignals(true);
  // With its signals blocked the tree changes its current item without telling the window, so no
  // selection handling runs and Read is the first to meet the empty slot.
  Tree()->setCurrentItem(emptySlot);
  Tree()->blockSignals(false);
  // Makes sure the refusal text is not already showing; otherwise the check after Read would pass
  // on an old status.
  ASSERT_NE(Status(), UiText(kTextDockedChannelUnknown).toStdString());
  models.ClearCalls();
  Press(VorneCtrl::kRead);
  refused(2);
}

// A docked item listed in its boot loader is upgraded only when its position, asked through the
// station on a worker, answers as a boot loader of the item's kind; anything else is refused with
// its reason before the dialog opens, the box offers a Search, and the tree is given back.
TEST_F(OperationsWindowTest, DockedBootLoaderLaunchAsksItsPositionFirst) {
  using Answer = ModelOperations::DockedAnswer;
  struct Case {
    const char* name;
    std::optional<Answer> answer;
    int refusal;  // 0: upgraded
  };
  // The item 0x80010001 is of family 1, so the one answer that lets the upgrade open is family 1
  // in its boot loader. The right family in its application, another family, or silence each has
  // its own refusal text.
  const Case cases[] = {
      {"its boot loader", Answer{1, true}, 0},
      {"its application", Answer{1, false}, kTextRunsItsApplication},
      {"a boot loader of another family", Answer{2, true}, kTextOtherInstrument},
      {"nothing", std::nullopt, kTextNothingAnswers},
  };
  QTreeWidgetItem* station = window->InsertDeviceItem(window->RootItem(), "station", 0x30021, 2u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models.dockedAnswer = c.answer;
    models.ClearCalls();
    // Requests and prompts add up over the cases, so the counts are taken before each one and the
    // checks look at the difference.
    const std::size_t requests = launcher.requests.size();
    const std::size_t prompts = prompt.prompts.size();
    // Answering No declines the offered Search, which leaves the station in the tree for the next
    // case.
    if (c.refusal != 0) prompt.ExpectMessage(Prompt::Answer::kNo);
    Tree()->setCurrentItem(window->InsertDeviceItem(station, "in its boot loader", 0x80010001));
    // The refusal box can come after the worker has ended, so the wait covers both.
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0 && prompt.Done(); }));
    WaitForQueuedCalls();
    const std::vector<std::string> calls = models.Texts();
    const auto asked = std::find(calls.begin(), calls.end(), "IdentifyDocked station 1");
    ASSERT_NE(asked, calls.end());
    // Searches only the calls before the question. Finding nothing returns asked itself, which
    // means that the station was asked before it had switched to position 1.
    EXPECT_NE(std::find(calls.begin(), asked, "SetRelayOn station 1"), asked) << "asked before the relay switched";
    ExpectModelsOnWorker();
    EXPECT_TRUE(Tree()->isEnabled());
    EXPECT_EQ(BusyCounter().load(), 0);
    if (c.refusal == 0) {
      ASSERT_EQ(launcher.requests.size(), requests + 1);
      EXPECT_EQ(launcher.requests.back(), (FirmwareUpgradeRequest{0x10001, {Station(), Instrument()}}));
      continue;
    }
    EXPECT_EQ(launcher.requests.size(), requests) << "the dialog opened";
    EXPECT_EQ(Status(), UiText(c.refusal).toStdString());
    ASSERT_EQ(prompt.prompts.size(), prompts + 1);
    EXPECT_EQ(prompt.prompts.back().buttons, Prompt::Buttons::kYesNo);
    EXPECT_TRUE(prompt.prompts.back().text.startsWith(UiText(c.refusal)));
    EXPECT_TRUE(prompt.prompts.back().text.endsWith(UiText(kTextSearchAgain)));
    EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
  }
}

// The upgrade dialog opens a photo-ionisation detector's link itself; the link is closed first,
// on a worker, so that a port that hangs while closing leaves the window usable.
TEST_F(OperationsWindowTest, BootLoaderPidClosesItsLinkOffTheUiThreadBeforeTheUpgrade) {
  std::promise<void> release;
  std::atomic<bool> closing{false};
  models.hook = [&](const std::string& text) {
    // exchange lets just the first ClosePort wait; later ones pass, and the future is taken once.
    // The two-minute limit keeps a worker from being held for ever if the release does not come.
    if (text != "ClosePort instrument" || closing.exchange(true)) return;
    release.get_future().wait_for(std::chrono::minutes(2));
  };
  // SelectItem cannot be used, as it would wait for the very worker that the hook is holding.
  Tree()->setCurrentItem(window->InsertDeviceItem(window->RootItem(), "pid", 0x800A0004));
  ASSERT_TRUE(ProcessEventsUntil([&] { return closing.load(); }));
  // The window goes on while the port hangs; the tree waits.
  QCoreApplication::processEvents();
  // The upgrade must not open while the link is still closing, and the tree stays locked so that
  // no other item can be selected meanwhile.
  EXPECT_TRUE(launcher.requests.empty());
  EXPECT_FALSE(Tree()->isEnabled());
  release.set_value();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !launcher.requests.empty() && window->Workers().Running() == 0; }));
  FirmwareUpgradeRequest want{0xA0000, {}};
  // A photo-ionisation detector goes to position 3, and 0x800A0004 becomes the product id 0xA0000.
  want.products[3] = Instrument();
  EXPECT_EQ(launcher.requests[0], want);
  EXPECT_TRUE(Tree()->isEnabled());
  EXPECT_TRUE(Button(VorneCtrl::kRead)->isEnabled());
  ExpectModelsOnWorker();
}

// A fixed detector on link 4: the selection reads it (or not) and opens the upgrade.
TEST_F(OperationsWindowTest, FixedDetectorSelectionReadsOffTheUiThreadThenOpensTheUpgrade) {
  struct Case {
    std::uint32_t id;
    bool readFirst;
  };
  const Case cases[] = {{0x80302, false}, {0x8F304, false}, {0x80002, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Set before the selection, which looks up the id to decide whether to read first. Of the
    // three ids, 0x80002 alone leads to a read.
    directory.instrumentId = c.id;
    launcher.requests.clear();
    models.ClearCalls();
    Tree()->setCurrentItem(window->InsertDeviceItem(window->RootItem(), "fixed", 0x80004));
    ASSERT_TRUE(ProcessEventsUntil([&] { return !launcher.requests.empty() && window->Workers().Running() == 0; }));
    // The product id is the item data 0x80004, not the instrument id from the directory, and the
    // detector goes to position 6.
    FirmwareUpgradeRequest want{0x80004, {}};
    want.products[6] = Instrument();
    ASSERT_EQ(launcher.requests.size(), 1u);
    EXPECT_EQ(launcher.requests[0], want);
    const Texts texts = models.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "ReadConfiguration instrument false"), c.readFirst ? 1 : 0);
    for (const auto& call : models.Calls()) {
      // rfind with position 0 matches only at the start of the text. Just the configuration read
      // is held to the worker thread here; other calls are not checked.
      if (call.text.rfind("ReadConfiguration", 0) == 0) {
        EXPECT_NE(call.thread, uiThread);
      }
    }
    EXPECT_EQ(BusyCounter().load(), 0);
  }
}

TEST_F(OperationsWindowTest, FixedDetectorThatFailsItsReadIsSearchedAgain) {
  // The failed read starts a real search, so the window gets a factory without links, which keeps
  // the test independent of the ports and disks of the machine it runs on.
  window->SetDeviceLinkFactory(std::make_shared<NoLinks>());
  window->SetDeviceDirectory(&directory);  // the search's own list replaced it
  directory.instrumentId = 0x80001;
  // The failed read must lead to a new search and not to the upgrade dialog, so the launcher has
  // to stay unused.
  models.results["ReadConfiguration"] = false;
  prompt.ExpectMessage(Prompt::Answer::kOk);  // the new search finds no port
  Tree()->setCurrentItem(window->InsertDeviceItem(window->RootItem(), "fixed", 0x80004));
  // The new search empties the tree; with no link it finds nothing.
  ASSERT_TRUE(ProcessEventsUntil([&] { return window->RootItem()->childCount() == 0 && window->Workers().Running() == 0; }));
  EXPECT_TRUE(launcher.requests.empty());
  EXPECT_EQ(models.Texts().front(), "OpenPort instrument");
}

TEST_F(OperationsWindowTest, GatewaySelectionChecksItsLinkThenOpensTheUpgrade) {
  Tree()->setCurrentItem(window->InsertDeviceItem(window->RootItem(), "gateway", 0x20004));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !launcher.requests.empty(); }));
  FirmwareUpgradeRequest want{0x20004, {}};
  // The gateway has position 7 of the products. Its selection checks the link and does not read a
  // configuration.
  want.products[7] = Instrument();
  EXPECT_EQ(launcher.requests[0], want);
  const Texts texts = models.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "CheckLink instrument"), texts.end());
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "ReadConfiguration instrument false"), 0);
}

TEST_F(OperationsWindowTest, TemplateButtonsDispatchByCode) {
  struct Case {
    const char* name;
    std::uint32_t itemData;
    int subType;
    int button;
    ViewSlot slot;
    Texts want;
    int operation;
  };
  // For family 17 the sub-type picks the view: 2 goes to kGX610 and 3 to kGX600. The last number
  // is the operation left current, 4 for a load and 5 for a save.
  const Case cases[] = {
      {"family 17 sub-type 2", Family17ItemData(2, 4, false), 2, VorneCtrl::kLoad, ViewSlot::kGX610, {"LoadTemplate"}, 4},
      {"family 17 sub-type 3", Family17ItemData(3, 4, false), 3, VorneCtrl::kLoad, ViewSlot::kGX600, {"LoadTemplate"}, 4},
      {"multi-gas empties six sensor lists", 0x40004, 0, VorneCtrl::kLoad, ViewSlot::kGX900,
       {"ClearUserGasLists 6", "LoadTemplate"}, 4},
      {"station save", 0x30021, 0, VorneCtrl::kSave, ViewSlot::kGX800, {"SaveTemplate"}, 5},
      {"formaldehyde save", 0x110004, 0, VorneCtrl::kSave, ViewSlot::kGX670, {"SaveTemplate"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.subType = c.subType;
    // The station's item is given its link separately, while the others are inserted without one.
    SelectItem(c.itemData, nullptr, c.itemData == 0x30021 ? std::optional<std::uint32_t>(2u) : std::nullopt);
    Press(c.button);
    for (auto& [slot, view] : views) {
      // Every view is compared, and all but the expected one must have an empty list, so a button
      // that also reached a second view would fail.
      EXPECT_EQ(view->Calls(), slot == c.slot ? c.want : Texts{}) << view->objectName().toStdString();
    }
    EXPECT_EQ(GetCommonUtils().CurrentOperation(), c.operation);
    EXPECT_EQ(BusyCounter().load(), 0);
  }
}

}  // namespace

namespace {

TEST_F(OperationsWindowTest, ReadRefusedWhileClosingLeavesButtonsAndBusyCountAsTheyWere) {
  SelectItem(0x10004);
  Button(VorneCtrl::kRead)->setEnabled(true);
  std::vector<bool> before;
  // The states are taken before the click and compared as a whole afterwards. A Read whose worker
  // is refused must not leave buttons disabled, the tree locked or the busy count raised, since no
  // worker would ever put them back.
  for (int id : VorneCtrl::kOperationButtons) before.push_back(Button(id)->isEnabled());
  const bool treeBefore = Tree()->isEnabled();
  window->close();  // workers are refused from now on
  Button(VorneCtrl::kRead)->click();
  QCoreApplication::processEvents();
  std::vector<bool> after;
  for (int id : VorneCtrl::kOperationButtons) after.push_back(Button(id)->isEnabled());
  EXPECT_EQ(after, before);
  EXPECT_EQ(Tree()->isEnabled(), treeBefore);
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(models.Texts().empty());
}

}  // namespace

namespace {

// Selecting a disk item loads it through the Load handler; a view that starts no background
// load leaves the busy count at 0 and Search enabled.
TEST_F(OperationsWindowTest, DiskItemsLoadIntoTheirViews) {
  struct Case {
    std::uint32_t tag;
    ViewSlot slot;
    Texts want;
    int busyAfter;
    int operation;
  };
  // The last two numbers are the busy count after the load and the current operation, which is 9
  // for the 0x9999 disk and 8 for the others. Only the kGX800T1U view is cleared before it loads.
  const Case cases[] = {
      {0xCCCCu << 16, ViewSlot::kGX483UDisk, {"SetDriveLetter F", "LoadDisk"}, 0, 8},
      {0xBBBBu << 16, ViewSlot::kGX800T1U, {"ClearView", "SetDriveLetter F", "LoadDisk"}, 0, 8},
      {0x9999u << 16, ViewSlot::kGX920UDisk, {"SetDriveLetter F", "LoadDisk"}, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag >> 16));
    BusyCounter() = 0;
    for (auto& [slot, view] : views) view->calls.clear();
    // The drive letter sits in the low byte under the tag: 0xCCCC0000 with 'F', 0x46, gives
    // 0xCCCC0046, and the view is told drive F.
    Tree()->setCurrentItem(window->InsertDeviceItem(window->RootItem(), "disk", c.tag | 'F'));
    // Checked without waiting, because the load runs within the selection itself, on this thread.
    EXPECT_EQ(views[c.slot]->Calls(), c.want);
    EXPECT_EQ(BusyCounter().load(), c.busyAfter);
    EXPECT_EQ(GetCommonUtils().CurrentOperation(), c.operation);
    EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
    EXPECT_TRUE(Tree()->isEnabled());
  }
}

}  // namespace

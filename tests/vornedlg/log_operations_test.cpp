// Download Log, Stop, Clear Log, power off and the export progress through the main window,
// with a fake block server and fake clear devices behind the model seam: each operation ends
// exactly once and the busy counter comes back to where it was.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <stdlib.h>

#include <algorithm>
#include <time.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "fake_block_server.h"
#include "fake_model_operations.h"
#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "model/product/product.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/item_data.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

using namespace std::chrono_literals;

class OneProductDirectory : public DeviceDirectory {
 public:
  Product* FindProductByPort(std::uint32_t) override { return &product; }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t ordinal) override {
    return {&product, static_cast<std::uint16_t>(ordinal)};
  }
  bool IsInfoRead(const Product&) override { return true; }  // no read on selection
  int ModelSubType(const Product&) override { return 0; }
  std::uint32_t InstrumentId(const Product&) override { return 0; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}

  Product product;
};

// Holds a worker inside a step until the test lets it go on.
class StepGate {
 public:
  void Pass() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.wait(lock, [this] { return open_; });
  }
  bool Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

struct ClearScript {
  bool openOk = true;
  bool clearOk = true;
  std::uint32_t startedCode = 0x40000;
  std::vector<std::string> calls;
  // A docked detector's link opens through its station's relay, and closes by switching it back.
  StepGate* openGate = nullptr;
  StepGate* closeGate = nullptr;
};

class FakeClearDevice : public DatalogClearDevice {
 public:
  explicit FakeClearDevice(ClearScript& script) : script_(script) {}
  std::uint32_t StartedCode() const override { return script_.startedCode; }
  bool OpenLink() override {
    if (script_.openGate != nullptr) script_.openGate->Pass();
    script_.calls.emplace_back("open");
    return script_.openOk;
  }
  bool ClearDatalog() override {
    script_.calls.emplace_back("clear");
    return script_.clearOk;
  }
  void CloseLink() override {
    if (script_.closeGate != nullptr) script_.closeGate->Pass();
    script_.calls.emplace_back("close");
  }

 private:
  ClearScript& script_;
};

class FakeProvider : public DatalogDeviceProvider {
 public:
  std::shared_ptr<DatalogDownloadDevice> DownloadDevice(const SelectedDevice&) override { return server; }
  std::unique_ptr<DatalogClearDevice> ClearDevice(const SelectedDevice&) override {
    return hasClear ? std::make_unique<FakeClearDevice>(clear) : nullptr;
  }
  PowerOffResult PowerOff(const SelectedDevice&) override {
    ++powerOffs;
    powerOffThread = std::this_thread::get_id();
    return powerOff;
  }

  std::shared_ptr<FakeBlockServer> server;
  ClearScript clear;
  bool hasClear = true;
  PowerOffResult powerOff = PowerOffResult::kDone;
  int powerOffs = 0;
  std::thread::id powerOffThread;
};

class LogOperationsTest : public testing::Test {
 protected:
  LogOperationsTest() {
    TestApp();
    BusyCounter() = 0;
    setenv("TZ", "UTC", 1);
    tzset();
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    window->SetDeviceDirectory(&directory);
    window->SetDatalogDeviceProvider(&provider);
    models.serials[&directory.product] = "SN-0001";
    window->SetModelOperations(&models);
  }
  ~LogOperationsTest() override { window.reset(); }

  QTreeWidgetItem* SelectDevice(std::uint32_t code) {
    QTreeWidgetItem* item = window->InsertDeviceItem(window->RootItem(), "device", code | 1u);
    Tree()->setCurrentItem(item);
    return item;
  }
  FakeBlockServer& Serve(int blocks) {
    provider.server = std::make_shared<FakeBlockServer>(DailyBlocks(blocks));
    return *provider.server;
  }
  QTreeWidget* Tree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }
  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  QString Status() { return window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text(); }
  void SetStatus(const QString& text) { window->SetStatusText(text); }
  QProgressBar* Progress() { return window->findChild<QProgressBar*>(QString::number(VorneCtrl::kProgressBar)); }
  int State(std::uint32_t code = 0x40000) { return window->GetViewOperationState(code); }
  bool WorkersDone() { return ProcessEventsUntil([&] { return window->Workers().Running() == 0; }); }
  bool Until(const std::function<bool()>& done) { return ProcessEventsUntil(done); }

  FakePrompt prompt;
  OneProductDirectory directory;
  FakeProvider provider;
  FakeModelOperations models;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(LogOperationsTest, DownloadHandsOverAndEndsOnceWithTheButtonsBack) {
  FakeBlockServer& server = Serve(40);
  SelectDevice(0x40000);
  window->OnBnClickedDownloadLog();
  ASSERT_TRUE(WorkersDone());
  EXPECT_EQ(server.Requests().size(), 40u);
  EXPECT_EQ(server.Requests().back(), 0);
  EXPECT_EQ(server.sessions.size(), 40u);
  const auto calls = server.Calls();
  EXPECT_EQ(calls, (std::vector<std::string>{"open", "finish", "resume", "close"}));
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(Status(), "Data download completed.");
  EXPECT_FALSE(Progress()->isVisibleTo(window.get()));
  EXPECT_EQ(Button(VorneCtrl::kDownload)->text(), UiText(146));
  EXPECT_TRUE(Button(VorneCtrl::kDownload)->isEnabled());
  EXPECT_TRUE(Tree()->isEnabled());
}

// The calls the window's end made on this (the user-interface) thread that talk to an instrument.
std::vector<std::string> DeviceCallsOnThisThread(FakeModelOperations& models) {
  std::vector<std::string> calls;
  for (const FakeModelOperations::Call& call : models.Calls()) {
    const bool talks = call.text.rfind("OpenPort", 0) == 0 || call.text.rfind("ClosePort", 0) == 0 ||
                       call.text.rfind("SetEncryption", 0) == 0;
    if (talks && call.thread == std::this_thread::get_id()) calls.push_back(call.text);
  }
  return calls;
}

// A multi-gas download leaves its sessions without STEL and TWA: the end starts them, for that
// family only. The detector's encrypted transfer went off on the download's worker as it closed
// the link: the end asks the instrument nothing on the user-interface thread.
TEST_F(LogOperationsTest, MultiGasEndStartsStelTwaAndAsksTheInstrumentNothing) {
  models.Name(&directory.product, "mg");
  for (const std::uint32_t code : {0x40000u, 0xA0000u}) {
    SCOPED_TRACE(code);
    models.ClearCalls();
    Serve(3);
    SelectDevice(code);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(WorkersDone());
    ASSERT_TRUE(Until([&] { return BusyCounter().load() == 0; }));
    const auto texts = models.Texts();
    EXPECT_EQ(DeviceCallsOnThisThread(models), std::vector<std::string>{});
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "StartStelTwaThread mg"), code == 0xA0000u ? 0 : 1);
  }
}

// A station on link 0 with a detector docked in it, both on the station's link of a device
// manager over fake ports.
class DockedDirectory : public DeviceDirectory {
 public:
  DockedDirectory() {
    factory->ports = {"/dev/ttyUSB0"};
    EXPECT_EQ(com.EnumerateDevices(), 1);
    station.SetDeviceManager(&com);
    station.BindDeviceEntry();
    detector.SetDeviceManager(&com);
    detector.SetDeviceEntry(station.GetDeviceEntry());
  }
  Product* FindProductByPort(std::uint32_t) override { return &station; }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t ordinal) override {
    return {&detector, static_cast<std::uint16_t>(ordinal)};
  }
  bool IsInfoRead(const Product&) override { return true; }
  int ModelSubType(const Product&) override { return 0; }
  std::uint32_t InstrumentId(const Product&) override { return 0; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}

  std::shared_ptr<FakeDeviceLinkFactory> factory = std::make_shared<FakeDeviceLinkFactory>();
  CommonCom com{factory};
  Product station;
  Product detector;
};

// The download of a docked detector as its worker runs it over the station's link: opened
// through the station and again by the detector's running-mode switch, closed through the
// station once the detector is put back.
class StationLinkServer : public FakeBlockServer {
 public:
  StationLinkServer(Product& station, Product& detector)
      : FakeBlockServer(DailyBlocks(3)), station_(station), detector_(detector) {}
  bool OpenLink() override { return FakeBlockServer::OpenLink() && station_.OpenPort() && detector_.OpenPort(); }
  void CloseLink() override {
    station_.ClosePort();
    FakeBlockServer::CloseLink();
  }

 private:
  Product& station_;
  Product& detector_;
};

class DockedDownloadEndTest : public LogOperationsTest {
 protected:
  DockedDownloadEndTest() {
    window->SetDeviceDirectory(&docked);
    models.Name(&docked.station, "st");
    models.Name(&docked.detector, "dg");
  }
  ~DockedDownloadEndTest() override { window.reset(); }  // before the products and their link

  DockedDirectory docked;
};

// A diffusion detector docked in a family-15 or -16 station: its worker closed the shared link
// through the station, which the detector reads as closed too; the download's end asks no
// device anything on the user-interface thread, and the link stays closed.
TEST_F(DockedDownloadEndTest, TheEndMakesNoDeviceCallOnTheUiThread) {
  for (const std::uint32_t stationCode : {ViewCode::kStation15, ViewCode::kStation16}) {
    SCOPED_TRACE(stationCode);
    models.ClearCalls();
    auto server = std::make_shared<StationLinkServer>(docked.station, docked.detector);
    provider.server = server;
    QTreeWidgetItem* station =
        window->InsertDeviceItem(window->RootItem(), "station", StationItemData(stationCode, 0, false));
    Tree()->setCurrentItem(window->InsertDeviceItem(station, "detector", ViewCode::kDiffusionMultiGas | 1u));
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(WorkersDone());
    ASSERT_TRUE(Until([&] { return BusyCounter().load() == 0; }));
    EXPECT_EQ(server->Calls(), (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(Status(), "Data download completed.");
    EXPECT_EQ(DeviceCallsOnThisThread(models), std::vector<std::string>{});
    EXPECT_FALSE(docked.detector.IsLinkOpen());
    EXPECT_FALSE(CommonCom::IsOpen(*docked.station.GetDeviceEntry())) << "the worker's close was undone";
  }
}

// Stop, or Yes to the close question, lands after the worker has read the whole datalog and
// closed the detector's link but before it ends the operation: the download ended whole, so its
// end still starts STEL and TWA, asking the instrument nothing on the user-interface thread. So
// for the download worker's end (3 blocks) and the parse worker's (40 blocks).
TEST_F(LogOperationsTest, StopAfterTheWorkerFinishedStillEndsTheMultiGasDownload) {
  struct Case {
    const char* name;
    int blocks;
    const char* lastCall;  // the worker's call that closes the link before its end
    bool byClose;          // Yes to the close question instead of the Stop button
  };
  const Case cases[] = {{"download worker, Stop", 3, "close", false},
                        {"download worker, close question", 3, "close", true},
                        {"parse worker, Stop", 40, "close", false}};
  models.Name(&directory.product, "mg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BusyCounter() = 0;
    FakeBlockServer& server = Serve(c.blocks);
    RequestLatch latch;
    constexpr int kEnd = 1000;  // not a block: the latch holds the worker at its last call
    latch.Arm(kEnd);
    server.onFinish = [&, last = std::string(c.lastCall)](const std::string& call) {
      if (call == last) latch.OnRequest(kEnd);
    };
    SelectDevice(0x40000);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(Until([&] { return latch.Entered(); }));
    models.ClearCalls();
    if (c.byClose) {
      prompt.ExpectMessage(Prompt::Answer::kYes, UiText(7803));
      EXPECT_FALSE(window->close());
      EXPECT_TRUE(prompt.Done());
    } else {
      window->OnBnClickedClearLog();  // Stop
    }
    latch.Release();
    ASSERT_TRUE(WorkersDone());
    ASSERT_TRUE(Until([&] { return BusyCounter().load() == 0; }));
    EXPECT_EQ(State(), 4);
    EXPECT_EQ(Status(), "Data download completed.") << "the whole datalog was read";
    const auto texts = models.Texts();
    EXPECT_EQ(DeviceCallsOnThisThread(models), std::vector<std::string>{});
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "StartStelTwaThread mg"), 1);
  }
}

// The end of a multi-gas download shows the self-closing firmware notice once when the detector
// lacks the wireless features; other families and a detector that has them get none.
TEST_F(LogOperationsTest, MultiGasEndWithoutWirelessFeaturesShowsTheFirmwareNotice) {
  struct Case {
    std::uint32_t code;
    int wirelessState;
    int notices;
  };
  for (const Case c : {Case{0x40000, 0, 1}, Case{0x40000, 1, 0}, Case{0xA0000, 0, 0}}) {
    SCOPED_TRACE(c.code + c.wirelessState);
    models.wirelessState = c.wirelessState;
    prompt.modalRuns = 0;
    prompt.prompts.clear();
    if (c.notices == 1) {
      prompt.ExpectModal([](QDialog& d) {
        EXPECT_EQ(FindById<QLabel>(&d, 1174)->text(), UiText(147));
        EXPECT_EQ(FindById<QLabel>(&d, 1183)->text(), UiText(148));
      });
    }
    Serve(3);
    SelectDevice(c.code);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(WorkersDone());
    ASSERT_TRUE(Until([&] { return BusyCounter().load() == 0; }));
    EXPECT_EQ(prompt.modalRuns, c.notices);
    EXPECT_TRUE(prompt.Done());
  }
}

// Pause arrives while the worker is inside a request: the request finishes, the next waits.
// A docked instrument's relay goes back to it when the pause ends: from the worker, before its
// next request, never from the interface thread and never while a request is in flight (Resume
// pressed while the worker is held, or before the request that Pause came in has returned).
TEST_F(LogOperationsTest, PauseAndResumeActBetweenBlocks) {
  for (const bool resumedInsideTheRequest : {false, true}) {
    SCOPED_TRACE(resumedInsideTheRequest ? "resumed inside the request" : "resumed while held");
    FakeBlockServer& server = Serve(40);
    RequestLatch latch;
    latch.Arm(36);
    server.onRequest = [&](int index) { latch.OnRequest(index); };
    SelectDevice(0x40000);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(Until([&] { return latch.Entered() && State() == 1; }));
    window->OnBnClickedDownloadLog();  // Pause
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Status(), "Downloading paused");
    if (!resumedInsideTheRequest) {
      latch.Release();
      ServeEventsFor(200);  // time for a wrong request to show
      EXPECT_EQ(server.Requests().back(), 36) << "held after the request it was in";
    }
    window->OnBnClickedDownloadLog();  // Resume
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(Status(), "Downloading datalog ...");
    latch.Release();
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(server.Requests().size(), 40u);
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_EQ(State(), 4);
    const std::vector<FakeBlockServer::RelaySwitch> switches = server.RelaySwitches();
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_NE(switches[0].thread, std::this_thread::get_id()) << "switched on the interface thread";
    EXPECT_FALSE(switches[0].duringRequest) << "switched while a request was in flight";
    EXPECT_EQ(switches[0].requestsBefore, 4u) << "blocks 39 to 36 before it, block 35 after it";
  }
}

// Stop while the download worker reads its blocks (running, as the transfer starts, or paused)
// and while the parse worker decodes: the worker ends the operation once, as stopped, after the
// request Stop came in (held here until released) and with the link closed; nothing more is
// requested, and what was read stays.
TEST_F(LogOperationsTest, StopEndsTheOperationExactlyOnceAsStopped) {
  struct Case {
    const char* name;
    int heldBlock;
    int downloadPresses;  // before Stop: 1 pauses, 2 pauses and resumes
    bool parseWorkerRan;
  };
  const Case cases[] = {{"during the download, running", 36, 0, false},
                        {"during the download, paused", 36, 1, false},
                        {"during parsing", 5, 2, true},
                        {"during parsing, paused", 5, 1, true}};
  const QString stopped = UiText(7840);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BusyCounter() = 0;
    FakeBlockServer& server = Serve(40);
    RequestLatch latch;
    latch.Arm(c.heldBlock);
    server.onRequest = [&](int index) { latch.OnRequest(index); };
    SelectDevice(0x40000);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(Until([&] { return latch.Entered(); }));
    for (int press = 0; press < c.downloadPresses; ++press) window->OnBnClickedDownloadLog();
    ASSERT_EQ(State(), c.downloadPresses == 1 ? 2 : c.parseWorkerRan || c.downloadPresses == 2 ? 3 : 1);
    ASSERT_TRUE(Button(VorneCtrl::kClear)->isEnabled()) << "Stop can be pressed";
    window->OnBnClickedClearLog();  // Stop
    EXPECT_FALSE(Button(VorneCtrl::kClear)->isEnabled()) << "pressed once, Stop waits for the end";
    latch.Release();
    ASSERT_TRUE(WorkersDone());
    WaitForQueuedCalls();
    EXPECT_EQ(State(), 4);
    EXPECT_TRUE(Status().startsWith(stopped)) << Status().toStdString();
    EXPECT_TRUE(Status().contains(UiText(7802))) << "how much was read: " << Status().toStdString();
    EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
    EXPECT_EQ(server.Requests().back(), c.heldBlock) << "no request after Stop";
    EXPECT_GT(server.sessions.size(), 0u);
    const auto calls = server.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "resume"), c.parseWorkerRan ? 1 : 0);
    EXPECT_EQ(calls.back(), "close");
    EXPECT_TRUE(prompt.messages.empty()) << "Stop must not ask to clear";
  }
}

TEST_F(LogOperationsTest, FailedAndEmptyDownloadsEndOnce) {
  struct Case {
    const char* name;
    std::function<void(FakeBlockServer&)> script;
    int blocks;
    bool noDevice;
    const char* status;
    const char* box;
    bool linkLost = false;
    bool linkNotOpened = false;  // the link failed in that it did not open
  };
  const std::string lost = UiText(1206).toStdString();
  const auto relayFails = [](FakeBlockServer& s) {
    s.openOk = false;
    s.openFailureText = 660;
  };
  const Case cases[] = {
      {"link cannot open", [](FakeBlockServer& s) { s.openOk = false; }, 3, false,
       "Failed to get data from the selected device.", nullptr},
      {"relay to the docked instrument fails", relayFails, 3, false, "Can't communicate with sub device.", nullptr},
      // A link that opened and lost its instrument before it was reached (a docked detector's
      // station silent at its relay) is no refused relay nor a port that failed to open.
      {"lost on the way to it", relayFails, 3, false, lost.c_str(), nullptr, true},
      {"port not opened in the operation", [](FakeBlockServer& s) { s.openOk = false; }, 3, false,
       "Failed to get data from the selected device.", nullptr, true, true},
      {"no routine for the family", {}, 3, true, "Failed to get data from the selected device.", nullptr},
      {"event read fails", [](FakeBlockServer& s) { s.events = DatalogDownloadDevice::Events::kFailed; }, 3, false,
       "Failed to get data from the selected device.", nullptr},
      {"log count fails", [](FakeBlockServer& s) { s.countOk = false; }, 3, false,
       "Failed to prepare get data from the selected device.", "Failed to prepare get data from the selected device."},
      {"no datalog, message box", {}, 0, false, "Data download completed.", "There is no datalog in the selected device."},
      {"no datalog, status only",
       [](FakeBlockServer& s) { s.notice = DatalogDownloadDevice::NoDatalogNotice::kStatus; }, 0, false,
       "There is no datalog in the selected device.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BusyCounter() = 0;
    prompt.messages.clear();
    if (c.box) prompt.ExpectMessage(Prompt::Answer::kOk, QString(c.box));
    FakeBlockServer& server = Serve(c.blocks);
    if (c.script) c.script(server);
    if (c.noDevice) provider.server.reset();
    models.linkFails.clear();
    models.linkNotOpened.clear();
    if (c.linkLost) models.linkFails.insert(&directory.product);
    if (c.linkNotOpened) models.linkNotOpened.insert(&directory.product);
    SelectDevice(0x40000);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_EQ(State(), 4);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(prompt.messages, c.box ? QStringList{c.box} : QStringList{});
  }
}

// The end acts on the download's own view and lowers the counter even when the selection no
// longer decodes by then.
TEST_F(LogOperationsTest, EndUsesTheOperationsTargetNotTheSelection) {
  FakeBlockServer& server = Serve(10);
  RequestLatch latch;
  latch.Arm(5);
  server.onRequest = [&](int index) { latch.OnRequest(index); };
  SelectDevice(0x40000);
  window->OnBnClickedDownloadLog();
  ASSERT_TRUE(Until([&] { return latch.Entered(); }));
  Tree()->setCurrentItem(window->RootItem());
  latch.Release();
  ASSERT_TRUE(WorkersDone());
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_EQ(State(), 4);
}

TEST_F(LogOperationsTest, ClearLogConfirmsOpensAndReports) {
  struct Case {
    const char* name;
    Prompt::Answer answer;
    bool hasClear, openOk, clearOk;
    std::vector<std::string> calls;
    const char* status;
    bool linkLost = false;
    bool linkNotOpened = false;  // the link failed in that it did not open
  };
  const std::string lost = UiText(1205).toStdString();
  const Case cases[] = {
      {"cleared", Prompt::Answer::kOk, true, true, true, {"open", "clear", "close"}, "Clear log data completed."},
      {"cancelled", Prompt::Answer::kCancel, true, true, true, {}, "marker"},
      {"port fails", Prompt::Answer::kOk, true, false, true, {"open"}, "Failed to open device port."},
      {"clear fails", Prompt::Answer::kOk, true, true, false, {"open", "clear", "close"},
       "Failed to clear data from the selected device."},
      // Lost in the operation, whatever its steps made of their own results.
      {"instrument lost", Prompt::Answer::kOk, true, true, false, {"open", "clear", "close"}, lost.c_str(), true},
      {"lost though its steps said done", Prompt::Answer::kOk, true, true, true, {"open", "clear", "close"},
       lost.c_str(), true},
      // A link that opened and lost its instrument before it was reached (a docked detector's
      // station silent at its relay) is no port that failed to open.
      {"lost on the way to it", Prompt::Answer::kOk, true, false, true, {"open"}, lost.c_str(), true},
      {"port not opened in the operation", Prompt::Answer::kOk, true, false, true, {"open"},
       "Failed to open device port.", true, true},
      {"family without a clear", Prompt::Answer::kOk, false, true, true, {},
       "The device right now does support this operation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BusyCounter() = 0;
    prompt.messages.clear();
    prompt.AllowMessages(c.answer);
    provider.hasClear = c.hasClear;
    provider.clear = ClearScript{c.openOk, c.clearOk};
    models.linkFails.clear();
    models.linkNotOpened.clear();
    if (c.linkLost) models.linkFails.insert(&directory.product);
    if (c.linkNotOpened) models.linkNotOpened.insert(&directory.product);
    SelectDevice(0x40000);
    SetStatus("marker");
    window->OnBnClickedClearLog();
    ASSERT_TRUE(WorkersDone());
    EXPECT_EQ(provider.clear.calls, c.calls);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(BusyCounter().load(), 0);
    EXPECT_EQ(prompt.messages, c.hasClear ? QStringList{"Do you want to clear device log data?"} : QStringList{});
    EXPECT_NE(State(), 2);
  }
}

TEST_F(LogOperationsTest, PowerOffOfADirectlyLinkedSingleGasInstrument) {
  using R = DatalogDeviceProvider::PowerOffResult;
  struct Case {
    R result;
    const char* status;
    bool itemDeleted;
  };
  for (const Case c : {Case{R::kDone, "Power off successfully.", true}, Case{R::kFailed, "Failed to power off.", false},
                       Case{R::kOpenFailed, "Failed to power off.", false}}) {
    provider.powerOff = c.result;
    const int before = window->RootItem()->childCount();
    SelectDevice(0x10000);
    window->OnBnClickedDownloadLog();
    ASSERT_TRUE(WorkersDone());
    EXPECT_NE(provider.powerOffThread, std::this_thread::get_id());  // the instrument is asked on a worker
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(window->RootItem()->childCount(), before + (c.itemDeleted ? 0 : 1)) << c.status;
  }
  EXPECT_EQ(provider.powerOffs, 3);
  EXPECT_EQ(BusyCounter().load(), 0);
}

TEST_F(LogOperationsTest, ExportProgressInTheStatusBar) {
  window->Send(VorneMsg::kExportStarted, 4);
  EXPECT_TRUE(Progress()->isVisibleTo(window.get()));
  for (std::uint32_t k = 1; k <= 4; ++k) {
    window->Send(VorneMsg::kExportProgress, k);
    EXPECT_EQ(Progress()->value(), static_cast<int>(25 * k));
    EXPECT_EQ(Status(), QString::number(k) + " " + UiText(698));
  }
  window->Send(VorneMsg::kExportCompleted);
  EXPECT_EQ(Status(), "Export Completed!");
  EXPECT_FALSE(Progress()->isVisibleTo(window.get()));
  window->Send(VorneMsg::kExportStarted, 0);
  window->Send(VorneMsg::kExportProgress, 3);
  EXPECT_EQ(Progress()->value(), 0);
}

}  // namespace

namespace {

TEST_F(LogOperationsTest, AnotherInstrumentOnTheLinkStartsNothing) {
  FakeBlockServer& server = Serve(3);
  models.serialsAfterRead[&directory.product] = "SN-0002";
  SelectDevice(0x40000);
  window->OnBnClickedDownloadLog();
  ASSERT_TRUE(WorkersDone());
  EXPECT_EQ(Status(), "Difference instrument.");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(State(), 0);
  models.serials[&directory.product] = "SN-0001";
  window->OnBnClickedClearLog();
  ASSERT_TRUE(WorkersDone());
  EXPECT_TRUE(provider.clear.calls.empty());
  EXPECT_TRUE(prompt.messages.empty());
}

}  // namespace

namespace {

// A clear holds the window from its press to its last step: while its link opens (a station
// switching its relay) and while it closes after its end is shown, every press that would start
// another operation is refused and the tree keeps its selection.
TEST_F(LogOperationsTest, ClearHoldsTheWindowFromThePressToItsLastStep) {
  StepGate opening, closing;
  provider.clear.openGate = &opening;
  provider.clear.closeGate = &closing;
  prompt.AllowMessages(Prompt::Answer::kOk);
  Serve(3);
  QTreeWidgetItem* other = window->InsertDeviceItem(window->RootItem(), "other", 0x40000u | 2u);
  QTreeWidgetItem* cleared = SelectDevice(0x40000);
  window->OnBnClickedClearLog();
  const QString refused = UiText(196);
  const auto pressEverything = [&] {
    for (const int id : VorneCtrl::kOperationButtons) {
      SCOPED_TRACE(id);
      EXPECT_FALSE(Button(id)->isEnabled());
      Button(id)->click();
    }
    window->OnBnClickedDownloadLog();
    EXPECT_EQ(Status(), refused);
    window->OnBnClickedClearLog();
    EXPECT_EQ(Status(), refused);
    EXPECT_FALSE(Tree()->isEnabled());
    Tree()->setCurrentItem(other);
    EXPECT_EQ(Tree()->currentItem(), cleared);
    EXPECT_EQ(window->Workers().Running(), 1);
    EXPECT_EQ(prompt.messages.size(), 1);
    EXPECT_EQ(provider.server->Requests().size(), 0u);
  };
  ASSERT_TRUE(Until([&] { return opening.Entered(); }));
  pressEverything();
  opening.Open();
  ASSERT_TRUE(Until([&] { return closing.Entered(); }));
  EXPECT_EQ(Status(), "Clear log data completed.");
  pressEverything();
  EXPECT_TRUE(window->OperationHeld());
  closing.Open();
  ASSERT_TRUE(WorkersDone());
  EXPECT_FALSE(window->OperationHeld());
  EXPECT_EQ(provider.clear.calls, (std::vector<std::string>{"open", "clear", "close"}));
  EXPECT_EQ(BusyCounter().load(), 0);
  // Once nothing of the clear runs, the window is free at once: no worker counts as running
  // before the controls are back.
  EXPECT_TRUE(Tree()->isEnabled());
  EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
  Tree()->setCurrentItem(other);
  EXPECT_EQ(Tree()->currentItem(), other);
}

}  // namespace

// The main window against a simulated formaldehyde detector that answers nothing: the device
// check before Write, Download Log, Clear Log and Firmware Upgrade waits for it on a worker,
// so the window stays responsive and shows itself busy, and closing the window ends the wait.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <memory>

#include "e2e/forwarding_serial.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "model/hcho/hcho_gas.h"
#include "utils/kivrel/instrument_codes.h"
#include "support/fake_prompt.h"
#include "support/test_device_view.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/tool/common_com.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/item_data.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kTextPleaseWait = 196;
constexpr int kTextNoAnswer = 124;

class OneInstrument final : public DeviceDirectory {
 public:
  explicit OneInstrument(Product& product) : product_(product) {}
  Product* FindProductByPort(std::uint32_t link) override { return link == 0 ? &product_ : nullptr; }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t) override { return {}; }
  bool IsInfoRead(const Product&) override { return true; }  // selecting shows the view
  int ModelSubType(const Product& p) override { return p.GetModelSubType(); }
  std::uint32_t InstrumentId(const Product& p) override { return p.GetInstrumentId(); }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}

 private:
  Product& product_;
};

TEST(SilentInstrumentWindowSim, DeviceChecksWaitOnAWorkerAndEndWithTheWindow) {
  TestApp();
  BusyCounter() = 0;
  SimProcess sim({"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode, "--fault", "silence"});
  ASSERT_TRUE(sim.Running());
  // Once set, the link waits for the silent instrument until its exit event, and only that
  // event ends the check.
  auto endless = std::make_shared<std::atomic<bool>>(false);
  auto waiting = std::make_shared<std::atomic<bool>>(false);
  auto links = std::make_shared<SimLinkFactory>(sim.Link());
  links->wrapSerial = [endless, waiting](std::unique_ptr<SerialTransport> serial) {
    return std::make_unique<EndlessWaitSerial>(std::move(serial), endless, waiting);
  };
  ProductOperations models;
  ProductLogDevices logDevices(models);
  TestDeviceViews views;
  FakePrompt prompt;
  HchoGas gas;
  OneInstrument directory(gas);
  auto window = std::make_unique<CVorneDlg>(nullptr, &prompt);
  // The instrument is on the window's own links, which closing the window stops.
  window->SetDeviceLinkFactory(links);
  CommonCom& com = window->GetCommonCom();
  ASSERT_EQ(com.EnumerateDevices(), 1);
  gas.SetDeviceManager(&com);
  gas.SetDeviceIndex(0);
  gas.BindDeviceEntry();
  gas.SetBaudRate(115200);
  gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
  window->SetDeviceDirectory(&directory);
  window->SetModelOperations(&models);
  window->SetDatalogDeviceProvider(&logDevices);
  window->show();
  auto* tree = FindById<QTreeWidget>(window.get(), VorneCtrl::kTree);
  auto* status = FindById<QLabel>(window.get(), VorneCtrl::kPaneStatus);
  const auto button = [&](int id) { return FindById<QPushButton>(window.get(), id); };
  tree->setCurrentItem(window->InsertDeviceItem(window->RootItem(), "formaldehyde", ViewCode::kFormaldehyde));
  WaitForQueuedCalls();

  for (const int id : {VorneCtrl::kWrite, VorneCtrl::kDownload, VorneCtrl::kClear, VorneCtrl::kFirmwareUpgrade}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(button(id)->isEnabled());
    *endless = true;  // the check cannot end before the window has been looked at
    button(id)->click();
    EXPECT_EQ(window->Workers().Running(), 1) << "the click returned while the check waits";
    // A queued call is served while the check waits for the instrument.
    bool served = false;
    QMetaObject::invokeMethod(qApp, [&] { served = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(ProcessEventsUntil([&] { return served; }));
    EXPECT_EQ(window->Workers().Running(), 1);
    for (const int other : VorneCtrl::kOperationButtons) EXPECT_FALSE(button(other)->isEnabled()) << other;
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_TRUE(button(VorneCtrl::kAbout)->isEnabled());
    EXPECT_EQ(status->text(), UiText(kTextPleaseWait));

    *endless = false;  // the link's own time-outs end the check now
    ASSERT_TRUE(ProcessEventsUntil([&] { return window->Workers().Running() == 0; }));
    WaitForQueuedCalls();
    EXPECT_EQ(status->text(), UiText(kTextNoAnswer));
    EXPECT_TRUE(button(id)->isEnabled());
    EXPECT_TRUE(tree->isEnabled());
  }

  // While a check waits, About opens at once, and closing the window ends the wait through
  // the link's exit event: the link now waits for the silent instrument without end.
  *endless = true;
  *waiting = false;
  button(VorneCtrl::kWrite)->click();
  prompt.ExpectModal();
  button(VorneCtrl::kAbout)->click();
  EXPECT_EQ(prompt.modalRuns, 1);
  EXPECT_EQ(window->Workers().Running(), 1);
  // The window closes once the check waits in the link: closed earlier, the exit event ends the
  // check before its wait begins.
  ASSERT_TRUE(ProcessEventsUntil([&] { return waiting->load(); }));
  window->close();
  EXPECT_TRUE(window->WorkersJoined());
  EXPECT_FALSE(*endless) << "the wait was ended by the link's exit event";
  gas.ResetState();  // lets go of the window's link before the window goes
  window.reset();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

// A page's own write on an instrument runs among the window's workers. A new Search resets the
// views first, which frees nothing the write uses, then ends the write through its link's exit
// event and waits for it, its end shown, before the device records go.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <span>

#include "model/multi_gas/multi_gas_record.h"
#include "support/fake_device_links.h"
#include "support/fake_prompt.h"
#include "support/noting_directory.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/tool/common_com.h"
#include "views/custom_gas_model.h"
#include "views/device_view.h"
#include "views/dlg_device_custom_gas.h"
#include "views/view_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/vorne_dlg.h"

namespace {

// A photo-ionisation detector's user gases whose write waits on its link until the link's exit
// event ends the wait; the write is over once the port is closed.
class LinkedGases final : public CustomGasModel {
 public:
  LinkedGases(CommonCom& manager, std::shared_ptr<DeviceEntry> link, std::atomic<bool>& ended)
      : manager_(manager), link_(std::move(link)), ended_(ended) {}

  Kind GetKind() const override { return Kind::kPid; }
  std::uint32_t GetInstrumentId() const override { return 0x000A0001; }
  std::span<const MultiGasSensorRecord> GetSensors() const override { return {}; }
  bool HasOwnerProduct() const override { return false; }
  int GetCustomGasCount() const override { return 0; }
  GasRecord GetCustomGas(int) const override { return {}; }
  void SetCustomGas(int, const GasRecord&) override {}
  bool OpenPort() override { return true; }
  bool WriteCustomGas() override {
    writing = true;
    (void)manager_.Read(*link_);
    return false;
  }
  void ClosePort() override { ended_ = true; }
  void SetRelayOff() override {}
  void SelectSensorModule(int) override {}

  std::atomic<bool> writing{false};

 private:
  CommonCom& manager_;
  std::shared_ptr<DeviceEntry> link_;
  std::atomic<bool>& ended_;
};

// The photo-ionisation view as far as the window sees it: the user-gas page, forgotten at a reset.
class UserGasView final : public DeviceView {
 public:
  explicit UserGasView(QWidget* parent) : DeviceView(parent), page(new CDlgDeviceCustomGas(this)) {
    (new QVBoxLayout(this))->addWidget(page);
  }
  void DetachProduct() override { page->DetachProduct(); }

  CDlgDeviceCustomGas* page;
};

class ViewWorkersWindowTest : public testing::Test {
 protected:
  ViewWorkersWindowTest() {
    TestApp();
    links->ports = {"/dev/ttyFAKE0"};
    SetDeviceViewFactory([](ViewSlot slot, QWidget* parent) -> DeviceView* {
      if (slot == ViewSlot::kGX680) return new UserGasView(parent);
      return new DeviceView(parent);
    });
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    SetDeviceViewFactory({});
    window->SetDeviceLinkFactory(links);
    window->SetDeviceDirectory(&directory);
    prompt.AllowMessages();
    // The detector's link as a search lends it; the next search finds nothing.
    CommonCom& manager = window->Search().Manager();
    EXPECT_EQ(manager.EnumerateDevices(), 1);
    links->serial->blockReads = true;
    auto* view = dynamic_cast<UserGasView*>(window->View(ViewSlot::kGX680));
    page = view->page;
    page->SetViewHost(view->Host());
    auto model = std::make_shared<LinkedGases>(manager, manager.CopyDeviceEntry(*manager.GetDeviceEntry(0)), writeEnded);
    gases = model;
    page->AttachModel(std::move(model));
    links->ports.clear();
  }

  // Presses Save and waits until the write waits on the link.
  void SaveUntilTheWriteWaits() {
    FindById<QPushButton>(page, CDlgDeviceCustomGas::kSaveButtonId)->click();
    ASSERT_TRUE(window->OperationHeld());
    ASSERT_TRUE(ProcessEventsUntil([&] {
      std::lock_guard lock(links->serial->mutex);
      return links->serial->reads == 1;
    }));
    ASSERT_TRUE(gases.lock()->writing);
  }

  std::shared_ptr<FakeDeviceLinkFactory> links = std::make_shared<FakeDeviceLinkFactory>();
  std::atomic<bool> writeEnded{false};
  NotingDirectory directory{writeEnded};
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
  CDlgDeviceCustomGas* page = nullptr;
  std::weak_ptr<LinkedGases> gases;
};

TEST_F(ViewWorkersWindowTest, SearchResetsTheViewsThenEndsTheWriteAndWaitsBeforeTheRecordsGo) {
  SaveUntilTheWriteWaits();
  window->RunSearch();
  EXPECT_TRUE(writeEnded);
  EXPECT_EQ(directory.frees, 1);
  EXPECT_EQ(directory.freesUnderTheWorker, 0) << "the records went under the write";
  EXPECT_TRUE(gases.expired()) << "the reset left the write its model until the write ended";
  EXPECT_EQ(prompt.messages, (QStringList{"Failed to save user gas!", "No communication port is available."}))
      << "the write's end was shown before the search went on";
  EXPECT_FALSE(page->IsSaving());
}

}  // namespace

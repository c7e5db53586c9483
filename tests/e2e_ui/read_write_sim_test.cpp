// Read and Write from the main window against dorod-instrument-sim as a single-gas detector on
// a direct serial link: the window's roads with the program's model operations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "e2e/sim_process.h"
#include "support/widget_test_app.h"
#include "model/single_gas/single_gas.h"
#include "utils/kivrel/busy_counter.h"
#include "views/device_view.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

// The single-gas view's part in a write: it puts one edited alarm level into the model.
class EditingView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  // The station is ignored, so without a device the view holds no product and ApplyToProduct
  // fails.
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  void RefreshFromProduct() override { ++refreshes; }
  // A null product fails the cast just as another model type does, and both return false. The
  // level written is whatever highAlarm holds at that moment, so the test must set it before it
  // presses Write.
  bool ApplyToProduct(std::string&) override {
    auto* gas = dynamic_cast<SingleGas*>(product_);
    if (gas == nullptr) return false;
    gas->SetHighAlarm(highAlarm, false);
    return true;
  }

  std::uint32_t highAlarm = 0;
  int refreshes = 0;

 private:
  Product* product_ = nullptr;
};

// Answers for a single model on link 0 and holds it by reference, so the model must outlive the
// directory. Any other link gives null.
class OneInstrument final : public DeviceDirectory {
 public:
  explicit OneInstrument(Product& product) : product_(product) {}
  Product* FindProductByPort(std::uint32_t link) override { return link == 0 ? &product_ : nullptr; }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t) override { return {}; }
  bool IsInfoRead(const Product&) override { return true; }  // Read is pressed by the test
  int ModelSubType(const Product& p) override { return p.GetModelSubType(); }
  std::uint32_t InstrumentId(const Product& p) override { return p.GetInstrumentId(); }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {}

 private:
  Product& product_;
};

// Gives a model its link, device index 0 and access code. The test's two models both go through
// here, so the second one reaches the same instrument as the first.
void Bind(SingleGas& model, CommonCom& com) {
  model.SetDeviceManager(&com);
  model.SetDeviceIndex(0);
  model.BindDeviceEntry();
  // Differs from the 9600 expected after the Read, so that check cannot pass on the value set
  // here.
  model.SetBaudRate(115200);
  model.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
}

TEST(ReadWriteSim, ReadFillsTheModelAndWriteChangesTheInstrument) {
  TestApp();
  // Starts from zero so that the check at the end counts only what this test left running.
  BusyCounter() = 0;
  SimProcess sim({"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode});
  ASSERT_TRUE(sim.Running());
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  // Must find the instrument before Bind, which uses device index 0.
  ASSERT_EQ(com.EnumerateDevices(), 1);
  SingleGas gas;
  Bind(gas, com);
  ProductOperations models;
  OneInstrument directory(gas);
  EditingView* view = nullptr;
  // Every slot gets an EditingView, but only the kGX600 one is kept, as that is the view the test
  // edits and counts on.
  SetDeviceViewFactory([&](ViewSlot slot, QWidget* parent) -> DeviceView* {
    auto* made = new EditingView(parent);
    if (slot == ViewSlot::kGX600) view = made;
    return made;
  });
  {
    // The inner scope destroys the window before the directory, the operations and the model, to
    // which it was given pointers.
    CVorneDlg window(nullptr);
    // The factory holds a reference to a local variable, so it is taken out as soon as the window
    // has been built with it.
    SetDeviceViewFactory({});
    window.SetDeviceDirectory(&directory);
    window.SetModelOperations(&models);
    auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    tree->setCurrentItem(window.InsertDeviceItem(window.RootItem(), "single-gas", 0x10000));
    // Enables the button first, because a click on a disabled QPushButton does nothing. It then
    // waits for the workers to end and runs the event loop once more, so that queued results reach
    // the status pane before its text is returned.
    const auto press = [&](int id) {
      auto* button = window.findChild<QPushButton*>(QString::number(id));
      button->setEnabled(true);
      button->click();
      // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
      // returns the status text cannot do.
      EXPECT_TRUE(ProcessEventsUntil([&] { return window.Workers().Running() == 0; }));
      QCoreApplication::processEvents();
      return window.findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text().toStdString();
    };

    EXPECT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
    EXPECT_TRUE(gas.IsInfoRead());
    EXPECT_STREQ(gas.GetProductSn(), "SGSIM0000042");
    EXPECT_EQ(gas.GetHighAlarm(), 35000u);
    EXPECT_EQ(gas.GetBaudRate(), 9600u);

    ASSERT_NE(view, nullptr);
    // Must differ from the 35000 just read, or the check at the end would pass without a write.
    view->highAlarm = 40000;
    EXPECT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");
    EXPECT_GE(view->refreshes, 2);  // after the read and after the write
    window.close();
  }

  // The first model got 40000 from the view, so it proves nothing about the instrument. A new
  // model has to read the value over the link.
  SingleGas fresh;
  Bind(fresh, com);
  ASSERT_TRUE(fresh.OpenPort());
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetHighAlarm(), 40000u);
  fresh.ClosePort();
  gas.ResetState();
  fresh.ResetState();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

// The sensor parameter pages end to end through the main window against dorod-instrument-sim
// as a family-11 multi-gas detector with O2, CH4 0x3B, PID and CO sensors: Search and Read show
// each sensor on its page in its unit and layout; an edited High and Span are written, the
// simulator's journal holds their raw values and a fresh Read shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <string>

#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/multi_gas/multi_gas.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "platform/app_registry.h"
#include "protocol/gas_lib.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/device_view.h"
#include "views/dlg_sensor.h"
#include "views/pages/page_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// The same code goes to the simulator's arguments and to the rig that drives the window.
constexpr char kAccessCode[] = "QWERTYUI";

// A configuration view as the multi-gas hosts use the pages: set up and fill after a read,
// collect before a write.
class SensorView : public DeviceView {
 public:
  explicit SensorView(QWidget* parent) : DeviceView(parent) {
    library_.SetDefaultType();
    auto* layout = new QVBoxLayout(this);
    for (auto& page : pages) {
      // A page that is not a CDlgSensor leaves a null entry here and gets no place in the layout.
      page = dynamic_cast<CDlgSensor*>(CreateSensorPage(this));
      if (page != nullptr) layout->addWidget(page);
    }
  }
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  // A null product, or one that is not a MultiGas, leaves the pages and count as the last fill
  // left them.
  void RefreshFromProduct() override {
    auto* multi = dynamic_cast<MultiGas*>(product_);
    if (multi == nullptr) return;
    // An instrument reporting more modules than there are pages is cut to the six pages; fewer
    // leave the remaining pages untouched.
    count = std::min<int>(multi->GetSensorModuleCount(), static_cast<int>(pages.size()));
    for (int i = 0; i < count; ++i) {
      CDlgSensor* page = pages[static_cast<std::size_t>(i)];
      // Change notification is off while the page is filled and comes back on only once the
      // library, index, layout, version and record have all been set.
      page->SetChangeNotify(0);
      page->SetGasLibrary(&library_);
      page->SetPageIndex(i);
      page->SetLayoutModel(11, 0xFFFF);
      const char* version = multi->GetSensorModuleVersion(static_cast<std::size_t>(i));
      // A module without a version string is passed on as an empty one.
      page->SetSensorVersion(version != nullptr ? version : "");
      page->SetSensor(multi->GetSensorRecords()[i]);
      page->SetChangeNotify(1);
    }
  }
  // Copies each filled page's settings over the product's record of the same index. It stops at
  // the first page or record that is missing, when earlier records have already been replaced.
  // With count still 0 it copies nothing and returns true.
  bool ApplyToProduct(std::string& status) override {
    auto* multi = dynamic_cast<MultiGas*>(product_);
    if (multi == nullptr) return false;
    for (int i = 0; i < count; ++i) {
      const MultiGasSensorRecord* record = pages[static_cast<std::size_t>(i)]->CollectSettings(status);
      MultiGasSensorRecord* target = multi->MutableSensorRecord(static_cast<std::size_t>(i));
      if (record == nullptr || target == nullptr) return false;
      *target = *record;
    }
    return true;
  }

  // The entries are plain pointers; the pages belong to this view as its child widgets.
  std::array<CDlgSensor*, 6> pages{};
  int count = 0;

 private:
  GasLib library_;
  Product* product_ = nullptr;
};


TEST(SensorPageWindowSim, ReadShowsEachSensorAndAnEditIsWrittenAndReadBack) {
  App();
  // The order of the sensor codes decides the pages: 03 lands on page 0, 3B on 1, 06 on 2 and 01
  // on 3.
  WindowSimRig rig({"--family", "11", "--sn", "SPSIM0000001", "--access-code", kAccessCode, "--sensors", "03,3B,06,01"},
                   kAccessCode);
  SimProcess& sim = rig.Sim();
  ASSERT_TRUE(sim.Running());
  ASSERT_TRUE(sim.WaitForJournal("start"));
  // Each slot the window asks for gets its own SensorView, owned through its Qt parent.
  ASSERT_TRUE(rig.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new SensorView(parent); }));
  CVorneDlg& window = rig.Window();
  const auto press = [&](int id) { return rig.Press(id); };
  // Several views may exist, so the one in use is recognised by a count above 0, which only a fill
  // from a multi-gas product sets.
  const auto shownView = [&]() -> SensorView* {
    for (QWidget* w : window.findChildren<QWidget*>()) {
      auto* view = dynamic_cast<SensorView*>(w);
      if (view != nullptr && view->count > 0) return view;
    }
    return nullptr;
  };

  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(window.RootItem()->childCount(), 1);
  rig.Select(window.RootItem()->child(0));
  ASSERT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
  SensorView* view = shownView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->count, 4);

  struct Shown {
    std::uint32_t sensorId;
    int variant;
    QString unitName;
  };
  // In page order; the low byte of each id is the code given to the simulator, such as 0xFFFE003B
  // for 3B.
  const Shown shown[] = {{0xFFFE0003, 1, "%"}, {0xFFFE003B, 6, "%LEL"}, {0xFFFE0006, 4, "ppm"}, {0xFFFE0001, 0, "ppm"}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    CDlgSensor* page = view->pages[static_cast<std::size_t>(i)];
    EXPECT_EQ(page->GetSensorType(), shown[i].sensorId);
    EXPECT_EQ(page->GetLayoutVariant(), shown[i].variant);
    EXPECT_EQ(page->findChild<QLabel*>("1053")->text(), shown[i].unitName);
    EXPECT_FALSE(page->ShownRows().empty());
  }

  // The CO sensor (ppm, one decimal): High 12.5 and Span 20.0.
  CDlgSensor* co = view->pages[3];
  // The raw values are thousandths: 12.5 becomes 12500, hex 30D4, and 20.0 becomes 20000, hex
  // 4E20.
  co->findChild<QLineEdit*>("1040")->setText("12.5");
  co->findChild<QLineEdit*>("1048")->setText("20.0");
  ASSERT_EQ(press(VorneCtrl::kWrite), "Configuration was written successfully.");
  bool written = false;
  // Both values must stand in the same request line; one such line is enough.
  for (const std::string& line : sim.JournalLines("request 001C 03")) {
    // Sensor 3, its mask, then High first; the span follows among the values.
    if (line.find("000030D4") != std::string::npos && line.find("00004E20") != std::string::npos) written = true;
  }
  EXPECT_TRUE(written) << "no write of High 12500 and Span 20000 for sensor 3";

  // Overwrites the edited High on the page, so the 12.5 expected below can only come from the new
  // Read and not from text left in the field.
  co->findChild<QLineEdit*>("1040")->setText("0");
  ASSERT_EQ(press(VorneCtrl::kRead), "Get configurations completed.");
  // Looked up again, so the checks use the view that is filled after this Read.
  view = shownView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->pages[3]->findChild<QLineEdit*>("1040")->text(), "12.5");
  EXPECT_EQ(view->pages[3]->findChild<QLineEdit*>("1048")->text(), "20.0");
  rig.CloseWindow();
}

}  // namespace

// Search in the main window against dorod-instrument-sim on pseudo-terminals: one report per
// link, the tree items and their data, the end of the search, BusyCounter, USB disks, a second
// Search and closing the window while workers run.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "communication/serialex.h"
#include "e2e/sim_process.h"
#include "support/fake_prompt.h"
#include "model/product/product.h"
#include "platform/app_registry.h"
#include "support/widget_test_app.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "utils/tool/common_com.h"
#include "vornedlg/device_search.h"
#include "vornedlg/device_tree_items.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

// Listed ports (each under its own name, as real ports are) and mount folders as disks.
class TestLinks final : public DeviceLinkFactory {
 public:
  std::vector<std::string> ports;
  std::vector<std::string> disks;
  std::vector<std::string> EnumSerialPorts() override { return ports; }
  bool EnumHid(std::vector<HidDeviceInfo>&) override { return true; }
  int EnumRemovableDisks(std::vector<UDiskInfo>& found) override {
    for (const auto& d : disks) found.push_back(UDiskInfo{d, "0781", "SN1"});
    return disks.empty() ? 0 : 1;
  }
  std::unique_ptr<SerialTransport> CreateSerial() override { return std::make_unique<CSerialEx>(false); }
  std::unique_ptr<UsbTransport> CreateUsb(const std::string&) override { return nullptr; }
};

// The model search every family gets in these tests (family 13 has none): a base Product built
// from the probe reads the serial number and reports itself, as a model class does.
std::atomic<int> modelSearches{0};
std::atomic<bool> modelSearchOnUiThread{false};
Qt::HANDLE uiThread = nullptr;

bool FakeModelSearch(const Product& probe, bool bootLoader, const SearchServices& services) {
  ++modelSearches;
  if (QThread::currentThreadId() == uiThread) modelSearchOnUiThread = true;
  auto* model = new Product();
  model->CopyFrom(probe);
  // Family 10 stands for a model whose own identification fails after the probe's.
  if (!bootLoader && (model->GetModelFamily() == 10 || !model->CheckConnection())) {
    delete model;
    services.sink->OnNoAnswer();
    return false;
  }
  DeviceRecord record;
  record.modelFamily = model->GetModelFamily();
  record.modelSubType = model->GetModelSubType();
  record.label = bootLoader ? "IN BOOTLOADER" : std::string("SN ") + model->GetProductSn();
  record.deviceIndex = model->GetDeviceIndex();
  record.bootloader = bootLoader ? 1 : 0;
  record.model = model;
  if (record.modelFamily == 5) {  // a station with three docked detectors
    for (const int family : {1, 18, 4}) {
      SubDeviceRecord sub;
      sub.modelFamily = family;
      sub.label = "DOCKED " + std::to_string(family);
      sub.model = new Product();
      record.subDevices.push_back(sub);
    }
  }
  services.sink->OnDeviceFound(record);
  return true;
}

ModelSearchFunction FindFakeSearch(int family) { return family == 13 ? nullptr : &FakeModelSearch; }

class SearchWindowTest : public testing::Test {
 protected:
  SearchWindowTest() {
    TestApp();
    uiThread = QThread::currentThreadId();
    BusyCounter() = 0;
    modelSearches = 0;
    modelSearchOnUiThread = false;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    links = std::make_shared<TestLinks>();
    portCache = std::make_unique<SettingsStore>(home.path() / "settings");
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    InstallSearch(links);
  }

  // A search over the factory's links with the test's model searches and port cache.
  void InstallSearch(std::shared_ptr<DeviceLinkFactory> factory) {
    window->SetDeviceLinkFactory(std::move(factory));
    DeviceSearch* search = &window->Search();
    search->SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.gx600Serial = true;
      setup.portCache = portCache.get();
      setup.findModelSearch = &FindFakeSearch;
      return setup;
    });
    // Short waits for replies, so that a silent port is given up in seconds.
    search->SetProbeConfigurator([](Product& probe) {
      probe.SetInstrumentCodes(InstrumentCodes{});
      probe.GetDeviceEntry()->totalTimeoutMs = 150;
    });
  }

  ~SearchWindowTest() override {
    window.reset();
    sims.clear();
  }

  // Starts a simulator and lists it as a port of its own name.
  void AddInstrument(std::vector<std::string> options) {
    sims.push_back(std::make_unique<SimProcess>(std::move(options)));
    ASSERT_TRUE(sims.back()->Running());
    const auto port = home.path() / ("ttySIM" + std::to_string(sims.size() - 1));
    std::filesystem::create_symlink(sims.back()->Link(), port);
    links->ports.push_back(port.string());
  }

  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }
  QString Status() { return window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text(); }
  QTreeWidget* Tree() { return window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree)); }

  // Clicks Search and waits until every link has reported.
  bool SearchAndWait() {
    QTest::mouseClick(Button(VorneCtrl::kSearch), Qt::LeftButton);
    return ProcessEventsUntil(
        [&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0 && !window->OperationHeld(); });
  }

  // Text and data of the root's children, in order.
  std::vector<std::pair<std::string, std::uint32_t>> Items() {
    std::vector<std::pair<std::string, std::uint32_t>> items;
    QTreeWidgetItem* root = window->RootItem();
    for (int i = 0; i < root->childCount(); ++i) {
      items.emplace_back(root->child(i)->text(0).toStdString(), root->child(i)->data(0, Qt::UserRole).toUInt());
    }
    return items;
  }

  TempDir home;
  std::shared_ptr<TestLinks> links;
  std::unique_ptr<SettingsStore> portCache;
  FakePrompt prompt;
  std::vector<std::unique_ptr<SimProcess>> sims;
  std::unique_ptr<CVorneDlg> window;
};

TEST_F(SearchWindowTest, EveryKindOfLinkReportsOnce) {
  AddInstrument({"--family", "1", "--sn", "ALPHA"});                            // link 0
  AddInstrument({"--family", "9", "--sn", "BETA"});                             // link 1
  AddInstrument({"--family", "1", "--sn", "SLOW", "--baud-only", "9600"});      // link 2
  AddInstrument({"--family", "1", "--bootloader"});                             // link 3
  AddInstrument({"--family", "1", "--fault", "silence"});                       // link 4
  AddInstrument({"--family", "13", "--sn", "NOCLASS"});                         // link 5
  ASSERT_TRUE(SearchAndWait());
  EXPECT_EQ(Status(), "Search completed.");
  // Nothing ends the search a second time.
  window->SetStatusText("marker");
  ServeEventsFor(300);
  EXPECT_EQ(Status(), "marker");

  EXPECT_EQ(window->Search().Accounting().LinkCount(), 6);
  EXPECT_EQ(window->Search().Accounting().FinishedLinks(), 6);
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_FALSE(modelSearchOnUiThread.load());
  EXPECT_EQ(modelSearches.load(), 4);

  const auto items = Items();
  const std::set<std::pair<std::string, std::uint32_t>> got(items.begin(), items.end());
  const std::set<std::pair<std::string, std::uint32_t>> want = {
      {"SN ALPHA", 0x10000},
      {"SN BETA", 0x110001},
      {"SN SLOW", 0x10002},
      {"IN BOOTLOADER", 0x80010003},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(items.size(), 4u);
  EXPECT_EQ(window->Search().Devices().Records().size(), 4u);
  EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
  EXPECT_TRUE(Tree()->isEnabled());

  // The family found on each port is kept for the next search, also for a family without a
  // model class; nothing is kept for the ports that gave no answer.
  int family = 0;
  EXPECT_TRUE(portCache->GetInteger("ttySIM2", family));
  EXPECT_EQ(family, 1);
  EXPECT_TRUE(portCache->GetInteger("ttySIM5", family));
  EXPECT_EQ(family, 13);
  EXPECT_FALSE(portCache->GetInteger("ttySIM4", family));
}

TEST_F(SearchWindowTest, StationWithDockedDetectorsAndFailedModelSearch) {
  AddInstrument({"--family", "5", "--sn", "STATION"});  // link 0
  AddInstrument({"--family", "1", "--sn", "SINGLE"});   // link 1
  AddInstrument({"--family", "10", "--sn", "PID"});     // link 2: the model's search fails
  ASSERT_TRUE(SearchAndWait());
  EXPECT_EQ(window->Search().Accounting().FinishedLinks(), 3);
  EXPECT_EQ(Status(), "Search completed.");
  EXPECT_EQ(BusyCounter().load(), 0);
  ASSERT_EQ(Items().size(), 2u);
  QTreeWidgetItem* station = nullptr;
  for (int i = 0; i < window->RootItem()->childCount(); ++i) {
    if (window->RootItem()->child(i)->text(0) == "SN STATION") station = window->RootItem()->child(i);
  }
  ASSERT_NE(station, nullptr);
  EXPECT_EQ(station->data(0, Qt::UserRole).toUInt(), 0x10F00u);
  EXPECT_EQ(station->data(0, kTreeImageRole).toInt(), 8);
  EXPECT_TRUE(station->isExpanded());
  ASSERT_EQ(station->childCount(), 3);
  const std::uint32_t childData[] = {0x10000, 0xE0001, 0xD0002};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(station->child(i)->data(0, Qt::UserRole).toUInt(), childData[i]) << i;
    EXPECT_EQ(station->child(i)->data(0, kTreeImageRole).toInt(), 2);
  }
  EXPECT_NE(window->Search().Devices().FindSubDevice(0, 2).model, nullptr);
  EXPECT_EQ(window->Search().Devices().FindSubDevice(0, 3).model, nullptr);
}

// The registered model classes: the simulator answers as a single-gas detector.
TEST_F(SearchWindowTest, SingleGasModelReportsTheSimulator) {
  RegisterCoreModels();
  AddInstrument({"--family", "1", "--sn", "SG4200000001"});
  window->Search().SetSetupProvider([this] {
    SearchWorkerSetup setup;
    setup.portCache = portCache.get();
    return setup;
  });
  ASSERT_TRUE(SearchAndWait());
  EXPECT_EQ(Status(), "Search completed.");
  const auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].first.ends_with(" - SG4200000001")) << items[0].first;
  EXPECT_EQ(items[0].second, 0x10000u);
  EXPECT_EQ(BusyCounter().load(), 0);
}

TEST_F(SearchWindowTest, FoundDeviceIsSelectableThroughItsLink) {
  AddInstrument({"--family", "1", "--sn", "ONE"});
  ASSERT_TRUE(SearchAndWait());
  EXPECT_EQ(Status(), "Search completed.");
  ASSERT_EQ(Items().size(), 1u);
  Product* model = window->Search().Devices().FindProductByPort(0);
  ASSERT_NE(model, nullptr);
  EXPECT_STREQ(model->GetProductSn(), "ONE");
  // Rebound to the manager's own entry of the link.
  EXPECT_EQ(model->GetDeviceEntry(), window->Search().Manager().GetDeviceEntry(0));
  EXPECT_EQ(window->Search().Devices().FindProductByPort(1), nullptr);
}

TEST_F(SearchWindowTest, InstrumentDiskAppearsAsDiskItem) {
  TempDir disk;
  {
    std::ofstream dat(disk.path() / "KIVREL.DAT", std::ios::binary);
    const char id[] = {0x05, 0x00, 0x03, 0x00};  // 0x30005
    dat.write(id, sizeof id);
  }
  TempDir empty;
  links->disks = {disk.path().string(), empty.path().string()};
  ASSERT_TRUE(SearchAndWait());
  EXPECT_EQ(Status(), "Search completed.");
  const auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  const std::string volume = disk.path().filename().string().substr(0, 11);
  EXPECT_EQ(items[0].first, "TESSAVAR ZEL UDisk - " + volume + " (A:)");
  EXPECT_EQ(items[0].second, (0x9999u << 16) | 'A');
  EXPECT_EQ(window->RootItem()->child(0)->data(0, kTreeImageRole).toInt(), kDiskImage);
  EXPECT_TRUE(prompt.messages.isEmpty());
}

TEST_F(SearchWindowTest, DiskThatIsAlsoAnSdCardGivesTwoItems) {
  TempDir disk;
  {
    std::ofstream dat(disk.path() / "KIVREL.DAT", std::ios::binary);
    const char id[] = {0x02, 0x00, 0x03, 0x00};  // 0x30002
    dat.write(id, sizeof id);
    std::ofstream log(disk.path() / "GX483.LOG", std::ios::binary);
    const std::string record(32, '\x14');  // event code 20
    log.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  links->disks = {disk.path().string()};
  ASSERT_TRUE(SearchAndWait());
  const auto items = Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].second, (0xDDDDu << 16) | 'A');
  EXPECT_EQ(items[1].second, (0xCCCCu << 16) | 'A');
}

// The way the run script lists its simulator: the system's links plus the SERIALCOMM group of
// the registry file, where a port that no longer exists is left out; the registered model
// classes report it.
TEST_F(SearchWindowTest, SimulatorListedInTheRegistryIsSearched) {
  RegisterCoreModels();
  AppRegistry registry(AppRegistry::DefaultPath());
  ASSERT_TRUE(registry.Set("SERIALCOMM", "gone", (home.path() / "ttyGONE").string()));
  sims.push_back(std::make_unique<SimProcess>(std::vector<std::string>{"--register", "--sn", "LISTED000001"}));
  ASSERT_TRUE(sims.back()->Running());
  ASSERT_TRUE(ProcessEventsUntil([&] { return registry.Entries("SERIALCOMM").size() == 2; }));
  InstallSearch(SystemDeviceLinkFactory());
  window->Search().SetSetupProvider([this] {
    SearchWorkerSetup setup;
    setup.portCache = portCache.get();
    return setup;
  });
  ASSERT_TRUE(SearchAndWait());

  CommonCom& manager = window->Search().Manager();
  std::optional<std::uint32_t> simLink;
  for (std::uint32_t i = 0; i < manager.GetDeviceCount(); ++i) {
    const auto entry = manager.GetDeviceEntry(i);
    EXPECT_EQ(entry->path.find("ttyGONE"), std::string::npos);
    if (entry->path == sims.back()->Link()) simLink = i;
  }
  ASSERT_TRUE(simLink.has_value());
  bool listed = false;
  for (const auto& [label, data] : Items()) {
    listed = listed || (label.ends_with(" - LISTED000001") && data == (0x10000u | *simLink));
  }
  EXPECT_TRUE(listed);
  EXPECT_EQ(BusyCounter().load(), 0);
}

TEST_F(SearchWindowTest, NothingToSearch) {
  prompt.ExpectMessage(Prompt::Answer::kOk, QString("No communication port is available."));
  ASSERT_TRUE(SearchAndWait());
  EXPECT_NE(Status(), "Search completed.");
  ASSERT_EQ(prompt.messages.size(), 1);
  EXPECT_EQ(prompt.messages[0], "No communication port is available.");
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_TRUE(Button(VorneCtrl::kSearch)->isEnabled());
}

TEST_F(SearchWindowTest, SecondSearchWhileWorkersRun) {
  AddInstrument({"--family", "1", "--sn", "FIRST"});
  AddInstrument({"--family", "1", "--fault", "silence"});
  window->RunSearch();
  EXPECT_EQ(BusyCounter().load(), 2);  // raised before any worker could report
  EXPECT_FALSE(Button(VorneCtrl::kSearch)->isEnabled());
  window->RunSearch();  // stops and waits for the first search's workers first
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0 && !window->OperationHeld(); }));
  EXPECT_EQ(window->Search().Accounting().FinishedLinks(), 2);
  EXPECT_EQ(BusyCounter().load(), 0);
  EXPECT_EQ(Items().size(), 1u);
  EXPECT_EQ(window->Search().Devices().Records().size(), 1u);
}

TEST_F(SearchWindowTest, ClosingDuringSearch) {
  AddInstrument({"--family", "1", "--sn", "CLOSE"});
  AddInstrument({"--family", "1", "--fault", "silence"});
  window->show();
  QTest::mouseClick(Button(VorneCtrl::kSearch), Qt::LeftButton);
  QTest::qWait(50);
  window->close();
  EXPECT_TRUE(window->WorkersJoined());
  window.reset();
  EXPECT_EQ(BusyCounter().load(), 0);
}

}  // namespace

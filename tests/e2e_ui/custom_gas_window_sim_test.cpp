// The user-gas page end to end through the main window against dorod-instrument-sim: for a
// photo-ionisation detector of each lamp, a family-11 multi-gas detector with PID and LEL
// sensors and a family-14 diffusion detector, Search and Read show the instrument's custom
// gases in the page; an edit is saved, the simulator's journal holds the written bytes and a
// fresh Read shows the edit; Reset leaves the default rows in the instrument; a write the
// simulator does not answer is reported as failed. A Save with nothing edited gives every gas
// back byte for byte as read, the columns the page does not show included; a value typed into a
// cell whose editor is still open is saved, and one that fails its check stops the Save.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "controls/edit_list_ctrl.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "utils/kivrel/instrument_codes.h"
#include "model/product/model_factory.h"
#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/settings_store.h"
#include "views/device_view.h"
#include "views/dlg_device_custom_gas.h"
#include "views/pages/page_factory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
const QString kSaved = "Successfully saved user gas!";
const QString kFailed = "Failed to save user gas!";
const QString kResetQuestion =
    "Do you want to reset user gas settings to factory default?\n"
    "If click YES, ALL user gas settings will clear from the device and cannot recover.";

// A host view as the instrument views use the page: attach and fill after a read.
class UserGasView : public DeviceView {
 public:
  explicit UserGasView(QWidget* parent) : DeviceView(parent) {
    page = dynamic_cast<CDlgDeviceCustomGas*>(CreateUserGasPage(this));
    auto* layout = new QVBoxLayout(this);
    if (page != nullptr) layout->addWidget(page);
  }
  void AttachProduct(Product*, Product* device) override { product_ = device; }
  Product* GetProduct() const override { return product_; }
  void RefreshFromProduct() override {
    if (page == nullptr) return;
    page->SetViewHost(Host());
    if (auto* pid = dynamic_cast<PidGas*>(product_)) {
      page->AttachPidGas(pid);
      page->FillFromProduct();
    } else if (auto* multi = dynamic_cast<MultiGas*>(product_)) {
      page->AttachMultiGas(multi);
      page->FillFromProduct();
      page->SetSensorGasSelections(multi->GetSensorRecords(), multi->GetSensorModuleCount());
    } else if (dynamic_cast<MulDiffuGas*>(product_) != nullptr) {
      page->AttachMulDiffuGas(nullptr, product_);
      page->FillFromProduct();
    }
  }

  CDlgDeviceCustomGas* page = nullptr;

 private:
  Product* product_ = nullptr;
};

std::string HexOf(const std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

// The data of the journal's requests of a command ("request 0158 <data>"), in order.
std::vector<std::string> RequestData(const SimProcess& sim, const std::string& command) {
  std::vector<std::string> data;
  for (const std::string& line : sim.JournalLines("request " + command + " ")) {
    const std::size_t start = command.size() + 9;
    data.push_back(line.substr(start, line.find(" baud") - start));
  }
  return data;
}

// The custom gas images the instrument answered "get custom gas parameter" with, by slot (the
// image's first byte), from the journal: the reply's payload is its code (0158) and the image.
std::map<std::string, std::string> ReadImages(const SimProcess& sim) {
  std::map<std::string, std::string> images;
  const auto journal = sim.Journal();
  for (std::size_t i = 0; i + 1 < journal.size(); ++i) {
    if (journal[i].rfind("request 0157 ", 0) != 0 || journal[i + 1].rfind("reply ", 0) != 0) continue;
    const std::string& reply = journal[i + 1];
    const std::size_t payload = reply.find(' ', 6) + 1;
    if (reply.compare(payload, 4, "0158") != 0) continue;
    const std::string image = reply.substr(payload + 4, reply.find(' ', payload) - payload - 4);
    if (image.size() == 2 * 67) images[image.substr(0, 2)] = image;  // not a refusal
  }
  return images;
}

struct Instrument {
  const char* name;
  std::vector<std::string> simOptions;
  QStringList cfHeadings;
  int rows;
  QString firstName;    // of the first custom gas as the simulator starts
  QString defaultName;  // Reset's names, %1 the row from 1
};

void PrintTo(const Instrument& instrument, std::ostream* out) { *out << instrument.name; }

// One main window against one simulator: Search, select, then the page and the buttons.
class WindowRun {
 public:
  WindowRun(const Instrument& instrument, const std::vector<std::string>& extraOptions) {
    std::vector<std::string> options = {"--sn", "CGSIM0000001", "--access-code", kAccessCode};
    options.insert(options.end(), instrument.simOptions.begin(), instrument.simOptions.end());
    options.insert(options.end(), extraOptions.begin(), extraOptions.end());
    sim = std::make_unique<SimProcess>(options);
    EXPECT_TRUE(sim->Running());
    EXPECT_TRUE(sim->WaitForJournal("start"));
    links = std::make_shared<Links>();
    const auto port = home.path() / "ttySIM0";
    std::filesystem::create_symlink(sim->Link(), port);
    links->ports.push_back(port.string());
    portCache = std::make_unique<SettingsStore>(home.path() / "settings");
    SetDeviceViewFactory([](ViewSlot, QWidget* parent) -> DeviceView* { return new UserGasView(parent); });
    window = std::make_unique<CVorneDlg>(nullptr, &prompt);
    SetDeviceViewFactory({});
    window->SetModelOperations(&models);
    window->SetDatalogDeviceProvider(&logDevices);
    window->SetDeviceLinkFactory(links);
    window->Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = portCache.get();
      return setup;
    });
  }
  ~WindowRun() {
    if (window) window->close();
    window.reset();
  }

  // Search and select the one instrument; the page of its view.
  CDlgDeviceCustomGas* SearchAndSelect() {
    Button(VorneCtrl::kSearch)->click();
    if (!WaitFor(
            [&] { return window->Search().Accounting().AllReported() && window->Search().RunningWorkers() == 0 && !window->OperationHeld(); }) ||
        window->RootItem()->childCount() != 1) {
      ADD_FAILURE() << "search found no instrument";
      return nullptr;
    }
    auto* tree = window->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
    tree->setCurrentItem(window->RootItem()->child(0));
    WaitFor([&] { return window->Workers().Running() == 0 && !window->OperationHeld(); });
    for (UserGasView* view : Views()) {
      if (page == nullptr) page = view->page;
    }
    return page;
  }
  std::string Press(int id) {
    Button(id)->setEnabled(true);
    Button(id)->click();
    WaitFor([&] { return window->Workers().Running() == 0 && !window->OperationHeld(); });
    return window->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text().toStdString();
  }
  // Search, select and Read: the page that shows the instrument's gases, or null.
  CDlgDeviceCustomGas* SearchAndRead() {
    if (SearchAndSelect() == nullptr) return nullptr;
    EXPECT_EQ(Press(VorneCtrl::kRead), "Get configurations completed.");
    return ShownPage();
  }
  // The page of the view the window shows after a read.
  CDlgDeviceCustomGas* ShownPage() {
    for (UserGasView* view : Views()) {
      if (view->page != nullptr && view->page->GetUserGasCount() > 0) return view->page;
    }
    return nullptr;
  }
  void Click(CDlgDeviceCustomGas* on, int id) {
    auto* button = on->findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    ASSERT_TRUE(WaitFor([&] { return !on->IsSaving() && prompt.Done() && !window->OperationHeld(); }));
  }
  // The views have no meta-object of their own: found by their C++ type.
  std::vector<UserGasView*> Views() {
    std::vector<UserGasView*> views;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
      if (auto* view = dynamic_cast<UserGasView*>(widget)) views.push_back(view);
    }
    return views;
  }
  QPushButton* Button(int id) { return window->findChild<QPushButton*>(QString::number(id)); }

  TempDir home;
  std::unique_ptr<SimProcess> sim;
  std::shared_ptr<Links> links;
  std::unique_ptr<SettingsStore> portCache;
  ProductOperations models;
  ProductLogDevices logDevices{models};
  FakePrompt prompt;
  std::unique_ptr<CVorneDlg> window;
  CDlgDeviceCustomGas* page = nullptr;
};

class CustomGasWindowSim : public ::testing::TestWithParam<Instrument> {
 protected:
  void SetUp() override {
    App();
    BusyCounter() = 0;
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    AppRegistry registry(AppRegistry::DefaultPath());
    ASSERT_TRUE(registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                             kAccessCode));
    RegisterCoreModels();
  }
  TempDir home;
};

QStringList Headings(CEditListCtrl* list) {
  QStringList headings;
  for (int c = 0; c < list->GetColumnCount(); ++c) headings << list->GetColumnHeading(c);
  return headings;
}

TEST_P(CustomGasWindowSim, ReadEditSaveReadBackAndReset) {
  const Instrument& instrument = GetParam();
  std::optional<int> firstWriteReply;
  {
    WindowRun run(instrument, {});
    ASSERT_NE(run.SearchAndSelect(), nullptr);
    ASSERT_EQ(run.Press(VorneCtrl::kRead), "Get configurations completed.");
    CDlgDeviceCustomGas* page = run.ShownPage();
    ASSERT_NE(page, nullptr);
    CEditListCtrl* list = page->List();
    EXPECT_EQ(Headings(list), QStringList({"Gas Name", "M.W."}) + instrument.cfHeadings);
    ASSERT_EQ(list->GetItemCount(), instrument.rows);
    EXPECT_EQ(list->GetItemText(0, 0), instrument.firstName);

    // An edit of the first row, saved.
    list->SetItemText(0, 0, "Edited gas");
    list->SetItemText(0, 1, "12.50");
    if (list->GetColumnCount() > 2) list->SetItemText(0, 2, "2.25");
    run.prompt.ExpectMessage(Prompt::Answer::kOk, kSaved);
    run.Click(page, CDlgDeviceCustomGas::kSaveButtonId);
    EXPECT_EQ(run.prompt.prompts.back().icon, Prompt::Icon::kInformation);
    EXPECT_EQ(BusyCounter().load(), 0);
    // The bytes of the first slot as written: slot 0, two zero bytes, the name.
    const auto writes = run.sim->JournalLines("request 0158 ");
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().rfind("request 0158 000000" + HexOf("Edited gas") + "00", 0), 0u) << writes.front();
    const auto journal = run.sim->Journal();
    for (std::size_t i = 0; i < journal.size() && !firstWriteReply; ++i) {
      if (journal[i].rfind("request 0158 ", 0) != 0) continue;
      for (std::size_t j = i + 1; j < journal.size(); ++j) {
        if (journal[j].rfind("reply ", 0) == 0) {
          firstWriteReply = std::stoi(journal[j].substr(6));
          break;
        }
      }
    }

    // A fresh read shows the edit.
    list->SetItemText(0, 0, "not read");
    ASSERT_EQ(run.Press(VorneCtrl::kRead), "Get configurations completed.");
    page = run.ShownPage();
    ASSERT_NE(page, nullptr);
    list = page->List();
    EXPECT_EQ(list->GetItemText(0, 0), "Edited gas");
    EXPECT_EQ(list->GetItemText(0, 1), "12.50");
    if (list->GetColumnCount() > 2) {
      EXPECT_EQ(list->GetItemText(0, 2), "2.25");
    }

    // Reset: the default rows, saved, and read back from the instrument.
    run.prompt.ExpectMessage(Prompt::Answer::kYes, kResetQuestion).ExpectMessage(Prompt::Answer::kOk, kSaved);
    run.Click(page, CDlgDeviceCustomGas::kResetButtonId);
    ASSERT_EQ(run.Press(VorneCtrl::kRead), "Get configurations completed.");
    page = run.ShownPage();
    ASSERT_NE(page, nullptr);
    list = page->List();
    ASSERT_EQ(list->GetItemCount(), instrument.rows);
    for (int row = 0; row < list->GetItemCount(); ++row) {
      EXPECT_EQ(list->GetItemText(row, 0), instrument.defaultName.arg(row + 1));
      for (int column = 1; column < list->GetColumnCount(); ++column) {
        EXPECT_EQ(list->GetItemText(row, column), "1.00") << row << "," << column;
      }
    }
    EXPECT_TRUE(run.prompt.Done());
  }

  // The same save against a simulator that drops the link instead of answering the first write
  // (a damaged answer alone is not enough: the multi-gas model asks again).
  ASSERT_TRUE(firstWriteReply.has_value());
  WindowRun run(instrument, {"--fault", "drop@" + std::to_string(*firstWriteReply)});
  ASSERT_NE(run.SearchAndSelect(), nullptr);
  ASSERT_EQ(run.Press(VorneCtrl::kRead), "Get configurations completed.");
  CDlgDeviceCustomGas* page = run.ShownPage();
  ASSERT_NE(page, nullptr);
  page->List()->SetItemText(0, 0, "Edited gas");
  run.prompt.ExpectMessage(Prompt::Answer::kOk, kFailed);
  run.Click(page, CDlgDeviceCustomGas::kSaveButtonId);
  EXPECT_EQ(run.prompt.prompts.back().icon, Prompt::Icon::kError);
  EXPECT_FALSE(run.sim->JournalLines("fault drop").empty());

  EXPECT_EQ(BusyCounter().load(), 0);
}

// Nothing edited: every gas written is the image read for its slot, the factors of the lamps
// and sensors the page has no column for and the limits after them included.
TEST_P(CustomGasWindowSim, UnchangedSaveWritesEveryGasAsRead) {
  const Instrument& instrument = GetParam();
  WindowRun run(instrument, {});
  CDlgDeviceCustomGas* page = run.SearchAndRead();
  ASSERT_NE(page, nullptr);
  const std::map<std::string, std::string> read = ReadImages(*run.sim);
  ASSERT_GE(read.size(), static_cast<std::size_t>(instrument.rows));
  run.prompt.ExpectMessage(Prompt::Answer::kOk, kSaved);
  run.Click(page, CDlgDeviceCustomGas::kSaveButtonId);
  const std::vector<std::string> written = RequestData(*run.sim, "0158");
  // The diffusion model sends only the slots that differ from what it read: none here.
  const bool sendsChangesOnly = std::string(instrument.name) == "Diffusion";
  EXPECT_EQ(written.size(), sendsChangesOnly ? 0u : static_cast<std::size_t>(instrument.rows));
  for (const std::string& image : written) {
    const auto same = read.find(image.substr(0, 2));
    ASSERT_NE(same, read.end()) << "slot never read: " << image;
    EXPECT_EQ(image, same->second) << "slot " << same->first;
  }
  EXPECT_EQ(BusyCounter().load(), 0);
}

// The cells as a user edits them, in the shown window: a click selects the row, another opens
// the cell's editor; the Save button is clicked with the mouse while the editor is still open.
TEST_P(CustomGasWindowSim, SaveTakesTheValueOfAnEditorLeftOpen) {
  const Instrument& instrument = GetParam();
  WindowRun run(instrument, {});
  CDlgDeviceCustomGas* page = run.SearchAndRead();
  ASSERT_NE(page, nullptr);
  run.window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(run.window.get()));
  CEditListCtrl* list = page->List();
  auto* save = page->findChild<QPushButton*>(QString::number(CDlgDeviceCustomGas::kSaveButtonId));
  const auto typeInto = [&](int column, const QString& text) {
    if (!list->IsRowSelected(0)) ClickCell(list, 0, column);
    ClickCell(list, 0, column);
    ASSERT_NE(list->Editor(), nullptr);
    list->Editor()->selectAll();
    QTest::keyClicks(list->Editor(), text);
  };
  const auto clickSave = [&] {
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !page->IsSaving() && run.prompt.Done() && !run.window->OperationHeld(); }));
  };

  // Text that is no number stops the Save with the check's message; nothing is sent. (The
  // diffusion instrument's cells take any text.)
  if (!list->HasCellMarks()) {
    typeInto(1, "abc");
    run.prompt.ExpectMessage(Prompt::Answer::kOk, "Must input float value!");
    clickSave();
    EXPECT_TRUE(RequestData(*run.sim, "0158").empty());
    ASSERT_NE(list->Editor(), nullptr);
  }

  // The molecular weight and, where the page has one, the first factor typed and left open.
  typeInto(1, "78.11");
  if (list->GetColumnCount() > 2) typeInto(2, "0.53");
  ASSERT_NE(list->Editor(), nullptr);
  run.prompt.ExpectMessage(Prompt::Answer::kOk, kSaved);
  clickSave();
  const std::vector<std::string> written = RequestData(*run.sim, "0158");
  ASSERT_FALSE(written.empty());
  // Slot, two zero bytes and the 24-byte name; then the molecular weight and the factors.
  constexpr std::size_t kWeightAt = 2 * 27;
  EXPECT_EQ(written.front().substr(kWeightAt, 8), "429C3852") << written.front();  // 78.11
  if (list->GetColumnCount() > 2) {
    const std::map<QString, std::size_t> factorAt = {
        {"CF (9.8 eV)", 1}, {"CF (10.6 eV)", 2}, {"CF (LEL/NDIR)", 4}};
    const std::size_t at = kWeightAt + 8 * factorAt.at(list->GetColumnHeading(2));
    EXPECT_EQ(written.front().substr(at, 8), "3F07AE14") << written.front();  // 0.53
  }
  EXPECT_EQ(list->Editor(), nullptr);

  // A Read replaces the rows: no editor is left over them.
  if (list->GetColumnCount() > 2) typeInto(2, "0.7");
  ASSERT_EQ(run.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_EQ(run.ShownPage()->List()->Editor(), nullptr);
  EXPECT_EQ(BusyCounter().load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, CustomGasWindowSim,
    ::testing::Values(
        Instrument{"Pid98", {"--product-id", "0xA0006"}, {"CF (9.8 eV)"}, 15, "User gas 1", "Gas %1"},
        Instrument{"Pid106", {"--family", "10"}, {"CF (10.6 eV)"}, 15, "User gas 1", "Gas %1"},
        Instrument{"MultiGasPidLel", {"--family", "11", "--sensors", "06,26,01"}, {"CF (10.6 eV)", "CF (LEL/NDIR)"}, 2,
                   "Custom gas A", "User Gas %1"},
        Instrument{"Diffusion", {"--family", "14", "--sensors", "01,26"}, {"CF (LEL/NDIR)"}, 15, "Gas 1", "Gas %1"}),
    [](const ::testing::TestParamInfo<Instrument>& param) { return std::string(param.param.name); });

}  // namespace

#pragma once

// The real main window against one simulated instrument on a listed serial port: settings,
// data and state in a temporary home, the core models registered, the window wired as the
// program's start wires it (model operations, log devices, the user database for the search and
// the user dialogs) and to serial links. Tests search, select and press buttons through
// it and read the status text, as a user would.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "e2e/sim_process.h"
#include "e2e_ui/window_sim_support.h"
#include "model/product/model_factory.h"
#include "platform/app_registry.h"
#include "support/fake_prompt.h"
#include "support/temp_dir.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/instrument_codes.h"
#include "utils/kivrel/settings_store.h"
#include "views/device_view.h"
#include "views/dlg_user.h"
#include "views/user_dialog.h"
#include "vornedlg/device_search.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

// The widgets of class T below root. The views have no meta-object of their own, so
// findChildren<T*> would hand out every widget of the window as a T; dynamic_cast tells them apart.
template <class T>
std::vector<T*> WidgetsOfClass(const QWidget& root) {
  std::vector<T*> found;
  for (QWidget* widget : root.findChildren<QWidget*>()) {
    if (auto* match = dynamic_cast<T*>(widget)) found.push_back(match);
  }
  return found;
}

class WindowSimRig {
 public:
  using ViewMaker = std::function<DeviceView*(ViewSlot, QWidget*)>;

  // accessCode: stored as the program's instrument access code when given.
  explicit WindowSimRig(std::vector<std::string> simArgs, std::optional<std::string> accessCode = std::nullopt)
      : sim_((PrepareHome(home_, accessCode), std::move(simArgs))) {}
  ~WindowSimRig() {
    window_.reset();
    UserDialogs() = {};
    ResetUserDbConnection();
  }
  WindowSimRig(const WindowSimRig&) = delete;
  WindowSimRig& operator=(const WindowSimRig&) = delete;

  SimProcess& Sim() { return sim_; }
  // Another simulated instrument on its own listed port (ttySIM1, ...); before Open.
  SimProcess& AddSim(std::vector<std::string> simArgs) {
    return *moreSims_.emplace_back(std::make_unique<SimProcess>(std::move(simArgs)));
  }
  // Another simulated instrument, which no port leads to until it is connected.
  SimProcess& StartUnconnectedSim(std::vector<std::string> simArgs) {
    return *unconnected_.emplace_back(std::make_unique<SimProcess>(std::move(simArgs)));
  }
  // After Open: the first listed port leads to this simulated instrument instead of the one it led
  // to, as a detector connected to the adapter in place of another.
  void ConnectToFirstPort(const SimProcess& sim) {
    const auto port = home_.path() / "ttySIM0";
    std::filesystem::remove(port);
    std::filesystem::create_symlink(sim.Link(), port);
  }
  FakePrompt& Prompt() { return prompt_; }
  Links& SerialLinks() { return *links_; }
  CVorneDlg& Window() { return *window_; }
  // The download and clear devices, for their settings flags.
  ProductLogDevices& LogDevices() { return logDevices_; }

  // Opens the window with views from makeView; false when the simulator did not start.
  bool Open(const ViewMaker& makeView) {
    if (!sim_.Running()) return false;
    const auto port = home_.path() / "ttySIM0";
    std::filesystem::create_symlink(sim_.Link(), port);
    links_->ports.push_back(port.string());
    for (std::size_t i = 0; i < moreSims_.size(); ++i) {
      if (!moreSims_[i]->Running()) return false;
      const auto morePort = home_.path() / ("ttySIM" + std::to_string(i + 1));
      std::filesystem::create_symlink(moreSims_[i]->Link(), morePort);
      links_->ports.push_back(morePort.string());
    }
    SetDeviceViewFactory(makeView);
    // As the program's start: the views enable their Device User buttons when they are made.
    UserDialogs() = CDlgUser::Factory(prompt_, MakeUserTableFactory());
    window_.emplace(nullptr, &prompt_);
    SetDeviceViewFactory({});
    CVorneDlg& window = *window_;
    window.SetModelOperations(&models_);
    window.SetDatalogDeviceProvider(&logDevices_);
    GetUserDbConnection();
    window.Search().SetUserTableFactory(MakeUserTableFactory());
    logDevices_.SetDownloadProgress([&window](std::uint32_t total, std::uint32_t done) {
      window.StartDownloadTimer(total, done);
    });
    window.SetDeviceLinkFactory(links_);
    window.Search().SetSetupProvider([this] {
      SearchWorkerSetup setup;
      setup.portCache = &portCache_;
      return setup;
    });
    return true;
  }

  // Search; true once every link has reported.
  bool Search() {
    Button(VorneCtrl::kSearch)->click();
    return WaitFor(
        [&] { return window_->Search().Accounting().AllReported() && window_->Search().RunningWorkers() == 0 && !window_->OperationHeld(); });
  }
  // Selects the item and waits for what its selection starts.
  void Select(QTreeWidgetItem* item) {
    window_->findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->setCurrentItem(item);
    WaitFor([&] { return window_->Workers().Running() == 0 && !window_->OperationHeld(); });
  }
  // The model object of the first device the search found, or null.
  template <class Model>
  Model* FirstModel() {
    const auto& records = window_->Search().Devices().Records();
    return records.empty() ? nullptr : dynamic_cast<Model*>(records.front().model);
  }

  // Every model object of the search: each device's and those docked in it.
  std::vector<Product*> Models() {
    std::vector<Product*> models;
    for (const DeviceRecord& record : window_->Search().Devices().Records()) {
      if (record.model != nullptr) models.push_back(record.model);
      for (const SubDeviceRecord& docked : record.subDevices) {
        if (docked.model != nullptr) models.push_back(docked.model);
      }
    }
    return models;
  }

  QPushButton* Button(int id) { return window_->findChild<QPushButton*>(QString::number(id)); }
  std::string StatusText() {
    return window_->findChild<QLabel*>(QString::number(VorneCtrl::kPaneStatus))->text().toStdString();
  }
  // Clicks the button and waits for every worker to end; the status text then.
  std::string Press(int id) {
    Button(id)->setEnabled(true);
    Button(id)->click();
    WaitFor([&] { return window_->Workers().Running() == 0 && !window_->OperationHeld(); });
    return StatusText();
  }
  void CloseWindow() {
    window_->close();
    window_.reset();
    UserDialogs() = {};
  }

 private:
  // Before the simulator starts: it reads the same settings.
  static void PrepareHome(const TempDir& home, const std::optional<std::string>& accessCode) {
    BusyCounter() = 0;
    ResetUserDbConnection();  // the user database of this home, not of an earlier test's
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    if (accessCode) {
      AppRegistry registry(AppRegistry::DefaultPath());
      (void)registry.Set(std::string(InstrumentCodes::kGroup), std::string(InstrumentCodes::kAccessCodeKey),
                         *accessCode);
    }
    RegisterCoreModels();
  }

  TempDir home_;
  SimProcess sim_;
  std::vector<std::unique_ptr<SimProcess>> moreSims_;
  std::vector<std::unique_ptr<SimProcess>> unconnected_;
  std::shared_ptr<Links> links_ = std::make_shared<Links>();
  SettingsStore portCache_{home_.path() / "settings"};
  ProductOperations models_;
  ProductLogDevices logDevices_{models_};
  FakePrompt prompt_;
  std::optional<CVorneDlg> window_;
};

// The station records the tests serve carry fixed dates, which the pages' Last-days filter
// (seven days until the user picks another) would drop as the calendar moves on: tests that are
// not about that filter list every record whatever its date. The program-wide settings store
// keeps the folder it was first used in, while each rig's window makes its home's own file
// password: its file is written again under this rig's password before it is changed.
inline void ListRecordsOfEveryDate() {
  (void)GetSettingsStore().SaveDorodIni(false);
  (void)GetSettingsStore().SetLogDays("All");
}

#include "vornedlg/vorne_app.h"

#include <glog/logging.h>

#include <QSettings>

#include <clocale>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "platform/app_registry.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/log_setup.h"
#include "utils/kivrel/settings_store.h"
#include "utils/kivrel/temporary_sweep.h"
#include "version.h"
#include "views/dlg_user.h"
#include "views/user_dialog.h"
#include "vornedlg/device_search.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"
#include "vornedlg/file_password_notice.h"
#include "vornedlg/product_log_devices.h"
#include "vornedlg/product_operations.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/quit_signals.h"
#include "vornedlg/registry_notice.h"
#include "vornedlg/vorne_dlg.h"

std::string GetProductVersion() {
  const std::string version = kProductVersion;
  return version.empty() ? std::string("1.0.2.0") : version;
}

CVorneApp::CVorneApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QString::fromLatin1(kRegistryKey));
  setOrganizationName(QString::fromLatin1(kRegistryKey));
  setApplicationVersion(QString::fromStdString(GetProductVersion()));
  // Qt has just set the process locale from the desktop; files and the wire must still see
  // C numbers.
  std::setlocale(LC_NUMERIC, "C");
}

std::unique_ptr<QSettings> CVorneApp::OpenRegistry() {
  return std::make_unique<QSettings>(QString::fromStdString(AppRegistry::DefaultPath().string()),
                                     QSettings::IniFormat);
}

bool CVorneApp::OpenSettings(Prompt& prompt, AppRegistry& registry) {
  // Before anything opens the enciphered settings: a lost or wrong password must not make them
  // look new or damaged.
  if (!SettleFilePassword(prompt, nullptr, registry)) return false;
  (void)RemoveAbandonedProgramTemporaries(GetSettingsStore());
  return true;
}

int CVorneApp::InitInstance() {
  // Logging first, so that every warning of the settings' start reaches the log files.
  auto logSetup = std::make_unique<LogSetup>(kRegistryKey);
  // The language is taken from the locale when the texts are first used.
  GetCommonUtils();
  int result = 0;
  {
    QtPrompt prompt;
    AppRegistry registry;
    if (!OpenSettings(prompt, registry)) return 1;
    logSetup->RemoveOverdueFiles(LogSetup::KeepDaysFromSettings());
    ProductOperations models;  // outlives the window and its workers
    ProductLogDevices logDevices(models);
    // Before the window: its views enable their Device User buttons when they are made.
    UserDialogs() = CDlgUser::Factory(prompt, MakeUserTableFactory());
    CVorneDlg dialog(std::move(logSetup), &prompt, nullptr, CVorneDlg::ViewBuild::kAfterFirstPaint);
    dialog.SetModelOperations(&models);
    dialog.SetDatalogDeviceProvider(&logDevices);
    // Opened here, on the user-interface thread with the window as the error sink, so that a
    // search worker never comes first and a failure is shown once.
    GetUserDbConnection();
    dialog.Search().SetUserTableFactory(MakeUserTableFactory());
    const auto sysParaFlag = [](std::string_view name) {
      const SettingsStore& store = GetSettingsStore();
      if (name == "GX600Serial") return store.GetGx600Serial();
      if (name == "GX920IntraMode") return store.GetGx920IntraMode();
      if (name == "GX670IntraMode") return store.GetGx670IntraMode();
      if (name == "GX900_V7.6_RecordFlag") return store.GetGx900V76RecordFlag();
      if (name == "ReadEventFlag") return store.GetReadEventFlag();
      return false;
    };
    dialog.SetSysParaFlagReader(sysParaFlag);
    logDevices.SetSysParaFlagReader(sysParaFlag);
    logDevices.SetDownloadProgress([&dialog](std::uint32_t total, std::uint32_t done) {
      dialog.StartDownloadTimer(total, done);
    });
    DialogFirmwareUpgradeLauncher firmware(dialog, dialog.GetPrompt());
    dialog.SetFirmwareUpgradeLauncher(&firmware);
    QuitSignals quit([&firmware] { firmware.RequestQuit(); });
    dialog.show();
    TellIfRegistryUnreadable(dialog.GetPrompt(), &dialog, AppRegistry());
    result = exec();
    UserDialogs() = {};
    dialog.SetFirmwareUpgradeLauncher(nullptr);
  }
  ResetUserDbConnection();
  return result;
}

#pragma once

// The main window on a simulator as the firmware tests open it: the launcher the program
// installs, the file password that enciphers the packages, test views.
#include <optional>
#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "platform/app_registry.h"
#include "support/test_device_view.h"
#include "utils/kivrel/file_password.h"
#include "utils/kivrel/kvcrypt.h"
#include "vornedlg/dialog_firmware_upgrade_launcher.h"

inline DeviceView* MakeTestDeviceView(ViewSlot slot, QWidget* parent) { return new TestDeviceView(slot, parent); }

// False when the simulator or the window did not start. makeView: the views' maker (empty: the
// program's own views).
inline bool OpenUpgradeWindow(std::optional<WindowSimRig>& rig, std::optional<DialogFirmwareUpgradeLauncher>& launcher,
                              std::vector<std::string> options, const char* accessCode, const char* password,
                              const WindowSimRig::ViewMaker& makeView = &MakeTestDeviceView) {
  rig.emplace(std::move(options), accessCode);
  if (!rig->Sim().Running() || !AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, password)) return false;
  GetFileCipher().SetPassword(password);
  if (!rig->Open(makeView)) return false;
  launcher.emplace(rig->Window(), rig->Prompt());
  rig->Window().SetFirmwareUpgradeLauncher(&*launcher);
  rig->Window().show();
  return true;
}

#include "utils/kivrel/temporary_sweep.h"

#include <glog/logging.h>

#include <set>
#include <string>

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "utils/kivrel/settings_store.h"

namespace {

// The folders named by the settings: folder getters give a folder, path getters a file in one.
std::set<std::filesystem::path> RememberedFolders(const SettingsStore& store) {
  std::set<std::filesystem::path> folders;
  std::string text;
  for (const auto getter : {&SettingsStore::GetDatalogFolder, &SettingsStore::GetEventFolder,
                            &SettingsStore::GetSamplingRecordFolder, &SettingsStore::GetTemplateFolder,
                            &SettingsStore::GetFirmwareFolder}) {
    if ((store.*getter)(text)) folders.insert(std::filesystem::path(text).lexically_normal());
  }
  for (const auto getter : {&SettingsStore::GetSummaryFilePath, &SettingsStore::GetRealTimeFilePath}) {
    if ((store.*getter)(text)) folders.insert(std::filesystem::path(text).parent_path().lexically_normal());
  }
  return folders;
}

}  // namespace

int RemoveAbandonedProgramTemporaries(const SettingsStore& store) {
  std::set<std::filesystem::path> folders = RememberedFolders(store);
  folders.insert(store.Folder());
  const std::filesystem::path data = AppFolders::DataRoot();
  folders.insert(data);
  for (const char* name : {"Datalog", "Event", "Firmware", "Realtime", "SamplingRecord", "Template"}) {
    folders.insert(data / name);
  }
  int removed = 0;
  for (const std::filesystem::path& folder : folders) {
    if (folder.empty()) continue;
    const int here = RemoveAbandonedTemporaries(folder);
    if (here > 0) LOG(INFO) << "removed " << here << " abandoned temporary files from " << folder;
    removed += here;
  }
  return removed;
}

int RemoveAbandonedDiskTemporaries(const std::filesystem::path& diskRoot) {
  const int removed = RemoveAbandonedTemporaries(diskRoot);
  if (removed > 0) LOG(INFO) << "removed " << removed << " abandoned temporary files from " << diskRoot;
  return removed;
}

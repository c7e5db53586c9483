/*
 * Clears temporary files that ended processes left behind. The sweep gathers folders in one set,
 * from the settings, the record file and the default data folders, so a folder named twice is
 * swept once. The record is a text file in the settings folder, and both the sweep and the
 * recording function read and rewrite it under the same cross-process lock. A process records a
 * folder before it makes a temporary there; a later sweep visits that folder and then drops the
 * lines whose process has ended.
 */
#include "utils/kivrel/temporary_sweep.h"

#include <glog/logging.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/cross_process_lock.h"
#include "utils/kivrel/settings_store.h"

namespace {

// The folders outside the program's own where its processes made temporaries: one line each,
// "<process id>\t<folder>".
constexpr char kRecordName[] = "TemporaryFolders.txt";
// The limit handed to ReadWholeFile, 1 MiB.
constexpr std::uintmax_t kMostRecordBytes = 1 << 20;

struct RecordLine {
  pid_t pid = 0;
  std::filesystem::path folder;
  bool operator==(const RecordLine&) const = default;
};

// Lines that are not of the record's form are dropped.
std::vector<RecordLine> ReadRecord(const std::filesystem::path& file) {
  std::vector<RecordLine> lines;
  std::string text;
  // An unreadable record gives the same empty list as an empty one, so callers cannot tell the two
  // apart.
  if (!ReadWholeFile(file, text, kMostRecordBytes)) return lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // A last line without a newline gives npos: substr above then took all that was left, and the
    // loop ends here.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t tab = line.find('\t');
    // A tab in last place means an empty folder: "12\t" has its tab at 2 and a size of 3, so it is
    // dropped.
    if (tab == std::string_view::npos || tab + 1 == line.size()) continue;
    RecordLine record;
    const auto [stop, ec] = std::from_chars(line.data(), line.data() + tab, record.pid);
    // The number must reach right up to the tab, so "12x\t/a" is dropped. Zero and negative ids
    // are refused because kill() takes them for process groups, not for one process.
    if (ec != std::errc{} || stop != line.data() + tab || record.pid <= 0) continue;
    record.folder = std::filesystem::path(std::string(line.substr(tab + 1)));
    if (record.folder.is_absolute()) lines.push_back(std::move(record));
  }
  return lines;
}

// Replaces the whole record, so the caller must hold the lock from before its ReadRecord;
// otherwise a line added in between would be lost.
bool WriteRecord(const std::filesystem::path& file, const std::vector<RecordLine>& lines) {
  std::string text;
  for (const RecordLine& line : lines) text += std::to_string(line.pid) + '\t' + line.folder.string() + '\n';
  return WriteFileAtomically(file, text);
}

// Signal 0 only tests whether the process exists. An error other than ESRCH, such as EPERM for
// another user's process, still means that it does. The caller's own id counts as not running, so
// the sweep drops lines under it and has to run before this process records folders.
bool Running(pid_t pid) { return pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH); }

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
    // A bare file name has an empty parent path, which the sweep skips.
    if ((store.*getter)(text)) folders.insert(std::filesystem::path(text).parent_path().lexically_normal());
  }
  return folders;
}

}  // namespace

int RemoveAbandonedProgramTemporaries(const SettingsStore& store) {
  std::set<std::filesystem::path> folders = RememberedFolders(store);
  // Held through the sweep: a process recording a folder meanwhile waits, so its line stays.
  const std::filesystem::path recordFile = store.Folder() / kRecordName;
  const CrossProcessLock lock(recordFile);
  std::vector<RecordLine> recorded;
  // Without the lock the record is neither read nor changed, but the other folders are still
  // swept.
  if (lock.Held()) recorded = ReadRecord(recordFile);
  for (const RecordLine& line : recorded) folders.insert(line.folder);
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
  // What processes still running recorded stays; their temporaries are theirs to remove.
  std::vector<RecordLine> kept;
  // Moving lines out leaves recorded with its size, so the comparison below still tells whether a
  // line was dropped.
  for (RecordLine& line : recorded) {
    if (Running(line.pid)) kept.push_back(std::move(line));
  }
  if (lock.Held() && kept.size() != recorded.size()) {
    std::error_code ec;
    // With no line left the file itself goes. A failure is only logged: the old lines stay and are
    // looked at again by the next sweep.
    if (kept.empty() ? !std::filesystem::remove(recordFile, ec) : !WriteRecord(recordFile, kept)) {
      LOG(WARNING) << "the record of temporary folders could not be updated: " << recordFile;
    }
  }
  return removed;
}

bool RememberTemporaryFolderOf(const SettingsStore& store, const std::filesystem::path& target) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(target, ec).parent_path();
  const std::string name = folder.string();
  // A newline in the folder name would split its entry into two lines of the record. A tab does no
  // harm, since ReadRecord cuts at the first one.
  if (ec || name.find('\n') != std::string::npos) {
    LOG(WARNING) << "a temporary folder that cannot be recorded: " << name;
    return false;
  }
  const std::filesystem::path recordFile = store.Folder() / kRecordName;
  const CrossProcessLock lock(recordFile);
  if (!lock.Held()) return false;
  std::vector<RecordLine> lines = ReadRecord(recordFile);
  const RecordLine mine{::getpid(), folder.lexically_normal()};
  // A process that writes to the same folder again keeps its one line.
  if (std::find(lines.begin(), lines.end(), mine) != lines.end()) return true;
  lines.push_back(mine);
  if (WriteRecord(recordFile, lines)) return true;
  LOG(WARNING) << "the record of temporary folders could not be written: " << recordFile;
  return false;
}

int RemoveAbandonedDiskTemporaries(const std::filesystem::path& diskRoot) {
  const int removed = RemoveAbandonedTemporaries(diskRoot);
  if (removed > 0) LOG(INFO) << "removed " << removed << " abandoned temporary files from " << diskRoot;
  return removed;
}

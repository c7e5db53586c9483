#include "platform/app_registry.h"

#include <glog/logging.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/app_folders.h"
#include "platform/atomic_file.h"

namespace {

// One lock for every registry object: read-modify-write cycles must not interleave.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

// The program and the instrument simulator change the file from separate processes: a
// read-modify-write cycle holds an exclusive lock on a file beside it, or one process's change
// (a new file password, a registered port) could be lost to the other's. Writers hold it for
// milliseconds, so the wait is short and bounded.
class CrossProcessLock {
 public:
  explicit CrossProcessLock(const std::filesystem::path& file) {
    AppFolders::EnsureFolder(file.parent_path());
    const std::string path = file.string() + ".lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ~CrossProcessLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  CrossProcessLock(const CrossProcessLock&) = delete;
  CrossProcessLock& operator=(const CrossProcessLock&) = delete;

  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

constexpr std::uintmax_t kMaxRegistryBytes = 4 * 1024 * 1024;

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return std::string(value.substr(1, value.size() - 2));
  }
  return std::string(value);
}

// Keys and values must stay on one line and must not start a group or comment.
bool IsStorable(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

bool FitsOneLine(std::string_view group, std::string_view key, std::string_view value) {
  if (key.empty() || key.find('=') != std::string_view::npos || !IsStorable(key) ||
      !IsStorable(value) || !IsStorable(group) || group.find(']') != std::string_view::npos) {
    LOG(WARNING) << "registry: refused a key or value that does not fit on one INI line";
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path AppRegistry::DefaultPath() {
  return AppFolders::ConfigRoot() / (std::string(AppFolders::kAppName) + ".ini");
}

AppRegistry::AppRegistry(std::filesystem::path file) : file_(std::move(file)) {}

std::vector<AppRegistry::Group> AppRegistry::Load() const {
  std::vector<Group> groups;
  std::string text;
  std::string error;
  if (!std::filesystem::exists(file_)) return groups;
  if (!ReadWholeFile(file_, text, kMaxRegistryBytes, &error)) {
    LOG(WARNING) << "registry: " << error;
    return groups;
  }
  std::istringstream lines(text);
  std::string raw;
  groups.push_back({"General", {}});
  while (std::getline(lines, raw)) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      groups.push_back({std::string(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    groups.back().entries.emplace_back(std::string(Trim(line.substr(0, equals))),
                                       Unquote(Trim(line.substr(equals + 1))));
  }
  return groups;
}

bool AppRegistry::Save(const std::vector<Group>& groups) const {
  std::string text;
  for (const auto& group : groups) {
    if (group.entries.empty()) continue;
    text += "[" + group.name + "]\n";
    for (const auto& [key, value] : group.entries) text += key + "=" + value + "\n";
    text += "\n";
  }
  AppFolders::EnsureFolder(file_.parent_path());
  std::string error;
  if (!WriteFileAtomically(file_, text, &error, 0600)) {
    LOG(WARNING) << "registry: " << error;
    return false;
  }
  return true;
}

std::optional<std::string> AppRegistry::Get(std::string_view group, std::string_view key) const {
  std::lock_guard lock(RegistryMutex());
  for (const auto& g : Load()) {
    if (g.name != group) continue;
    for (const auto& [k, v] : g.entries) {
      if (k == key) return v;
    }
  }
  return std::nullopt;
}

std::string AppRegistry::GetOr(std::string_view group, std::string_view key,
                               std::string_view fallback) const {
  auto value = Get(group, key);
  return value ? *value : std::string(fallback);
}

std::vector<std::pair<std::string, std::string>> AppRegistry::Entries(std::string_view group) const {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& g : Load()) {
    if (g.name == group) entries.insert(entries.end(), g.entries.begin(), g.entries.end());
  }
  return entries;
}

bool AppRegistry::Set(std::string_view group, std::string_view key, std::string_view value) {
  if (!FitsOneLine(group, key, value)) return false;
  std::lock_guard lock(RegistryMutex());
  const CrossProcessLock fileLock(file_);
  if (!fileLock.Held()) {
    LOG(WARNING) << "registry: the settings file stays locked by another process; change not made";
    return false;
  }
  auto groups = Load();
  auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.name == group; });
  if (g == groups.end()) g = groups.insert(groups.end(), Group{std::string(group), {}});
  auto entry = std::find_if(g->entries.begin(), g->entries.end(),
                            [&](const auto& e) { return e.first == key; });
  if (entry == g->entries.end()) {
    g->entries.emplace_back(std::string(key), std::string(value));
  } else {
    entry->second = std::string(value);
  }
  return Save(groups);
}

bool AppRegistry::Remove(std::string_view group, std::string_view key) {
  std::lock_guard lock(RegistryMutex());
  const CrossProcessLock fileLock(file_);
  if (!fileLock.Held()) {
    LOG(WARNING) << "registry: the settings file stays locked by another process; change not made";
    return false;
  }
  auto groups = Load();
  for (auto& g : groups) {
    if (g.name != group) continue;
    std::erase_if(g.entries, [&](const auto& e) { return e.first == key; });
  }
  return Save(groups);
}

bool AppRegistry::ReplaceGroup(std::string_view group,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [key, value] : entries) {
    if (!FitsOneLine(group, key, value)) return false;
  }
  if (!FitsOneLine(group, "-", "")) return false;
  std::lock_guard lock(RegistryMutex());
  const CrossProcessLock fileLock(file_);
  if (!fileLock.Held()) {
    LOG(WARNING) << "registry: the settings file stays locked by another process; change not made";
    return false;
  }
  auto groups = Load();
  std::erase_if(groups, [&](const Group& g) { return g.name == group; });
  groups.push_back(Group{std::string(group), entries});
  return Save(groups);
}

/*
 * Keeps settings in an INI file that is read afresh for each lookup, so changes made by other
 * processes are seen. A change takes the process-wide mutex, then the file's cross-process lock,
 * loads the groups, edits them in memory and replaces the file in one step. Lookups take only the
 * mutex. A file that exists but cannot be read is never overwritten by a change: a copy is put
 * aside and the change fails. Comments are held with their position among the entries, so saving
 * puts them back in place.
 */
#include "platform/app_registry.h"

#include <glog/logging.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/cross_process_lock.h"

namespace {

// One lock for every registry object: read-modify-write cycles must not interleave.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

constexpr char kLockedText[] =
    "registry: the settings file stays locked by another process; change not made";

constexpr std::uintmax_t kMaxRegistryBytes = 4 * 1024 * 1024;

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

// Keys and values must stay on one line and must not start a group or comment.
bool IsStorable(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

bool FitsOneLine(std::string_view group, std::string_view key, std::string_view value) {
  // Each refused character would change how the line is read back: a key ends at the first "=", a
  // group name at the first "]", and a line break would start a new entry. An "=" inside a value
  // is harmless and allowed.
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

AppRegistry::AppRegistry(std::filesystem::path file, std::pmr::memory_resource* memory)
    : file_(std::move(file)), memory_(memory) {}

AppRegistry::Group& AppRegistry::AddGroup(Groups& groups, std::string_view name, bool headed) const {
  Group& group = groups.emplace_back(memory_);
  group.name.assign(name);
  group.headed = headed;
  return group;
}

AppRegistry::Group& AppRegistry::FoundOrAdded(Groups& groups, std::string_view name) const {
  const auto found = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.name == name; });
  return found != groups.end() ? *found : AddGroup(groups, name, true);
}

// The text and every value parsed from it live in memory_, each built in place from the text:
// no copy of a setting is left in a temporary.
std::optional<AppRegistry::Groups> AppRegistry::Load() const {
  Groups groups(memory_);
  Text text(memory_);
  std::string error;
  std::error_code ec;
  // A missing file is an empty registry, not a failure, so the first change can create it. If the
  // existence test itself fails, the read below decides.
  if (!std::filesystem::exists(file_, ec) && !ec) return groups;
  if (!ReadWholeFile(file_, text, kMaxRegistryBytes, &error)) {
    LOG(WARNING) << "registry: " << error;
    return std::nullopt;
  }
  // A byte-order mark left by an editor must not hide the first group.
  std::string_view rest(text);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  // Entries above the first header land in this group, which is marked as having no header of its
  // own.
  AddGroup(groups, "General", false);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    if (line.front() == ';' || line.front() == '#') {
      // The number stored is how many entries came before the comment. One standing after two
      // entries gets 2, and Save writes it between the second and the third.
      groups.back().comments.emplace_back(groups.back().entries.size(), line);
      continue;
    }
    if (line.front() == '[') {
      // A header that lost its "]" still starts its group, so the keys under it are not read
      // into the group before.
      const auto close = line.find(']');
      AddGroup(groups, Trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)),
               true);
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Splits at the first "=", so "k=a=b" gives the key "k" and the value "a=b".
    groups.back().entries.emplace_back(Trim(line.substr(0, equals)), Unquote(Trim(line.substr(equals + 1))));
  }
  return groups;
}

std::filesystem::path AppRegistry::KeepUnreadableAside() const {
  // Once a process: every later change would otherwise add a copy.
  static std::mutex keptMutex;
  static std::vector<std::pair<std::filesystem::path, std::filesystem::path>> kept;
  std::lock_guard lock(keptMutex);
  const auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == file_; });
  if (found != kept.end()) return found->second;
  const auto aside = KeepFileAside(file_, false);
  // A failed copy is not remembered, so the next call tries again.
  if (aside.empty()) return {};
  kept.emplace_back(file_, aside);
  LOG(ERROR) << "registry: " << file_ << " cannot be read; a copy is kept as " << aside;
  return aside;
}

std::optional<std::filesystem::path> AppRegistry::CheckReadable() const {
  {
    // The braces release the registry mutex before a copy is made, so other lookups need not wait
    // for it.
    std::lock_guard lock(RegistryMutex());
    if (Load()) return std::nullopt;
  }
  return KeepUnreadableAside();
}

std::optional<AppRegistry::Groups> AppRegistry::LoadForChange() const {
  auto groups = Load();
  if (!groups) {
    // Replacing it would lose the file password and every enciphered file with it.
    (void)KeepUnreadableAside();
    LOG(ERROR) << "registry: " << file_
               << " cannot be read, so no setting is changed until it is repaired or removed";
  }
  return groups;
}

// The text grows in memory_ piece by piece, never through a temporary string.
bool AppRegistry::Save(const Groups& groups) const {
  Text text(memory_);
  const auto line = [&text](std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) text.append(piece);
    text.push_back('\n');
  };
  for (const auto& group : groups) {
    if (group.entries.empty() && group.comments.empty()) continue;
    // Comments above the first header stay without one; keys there have always been General's.
    if (group.headed || !group.entries.empty()) line({"[", group.name, "]"});
    auto comment = group.comments.begin();
    // Runs one step past the last entry so that trailing comments are written too. With two
    // entries and comments at 0 and 2, the order is comment, entry, entry, comment. In the last
    // step any comment left is written, whatever its position.
    for (std::size_t k = 0; k <= group.entries.size(); ++k) {
      for (; comment != group.comments.end() && (comment->first <= k || k == group.entries.size()); ++comment) {
        line({comment->second});
      }
      if (k < group.entries.size()) line({group.entries[k].first, "=", group.entries[k].second});
    }
    line({});
  }
  AppFolders::EnsureFolder(file_.parent_path());
  std::string error;
  // Mode 0600 leaves the file readable and writable by its owner alone.
  const bool written = WriteFileAtomically(file_, text, &error, 0600);
  if (!written) LOG(WARNING) << "registry: " << error;
  return written;
}

std::optional<std::string> AppRegistry::Get(std::string_view group, std::string_view key) const {
  std::lock_guard lock(RegistryMutex());
  const auto groups = Load();
  if (!groups) return std::nullopt;
  for (const auto& g : *groups) {
    if (g.name != group) continue;
    // A group name may occur more than once in the file, so the search goes on through later
    // groups of that name. The first matching key in file order wins, even when its value is
    // empty.
    for (const auto& [k, v] : g.entries) {
      if (k == key) return std::string(v);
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
  const auto groups = Load();
  if (!groups) return entries;
  for (const auto& g : *groups) {
    if (g.name != group) continue;
    for (const auto& [k, v] : g.entries) entries.emplace_back(k, v);
  }
  return entries;
}

bool AppRegistry::Set(std::string_view group, std::string_view key, std::string_view value) {
  if (!FitsOneLine(group, key, value)) return false;
  return Change([&](Groups& groups) {
    // Adds the group when it is not there yet. If the key is repeated within the group, the first
    // occurrence is updated, which is the one Get returns.
    Group& g = FoundOrAdded(groups, group);
    auto entry = std::find_if(g.entries.begin(), g.entries.end(), [&](const auto& e) { return e.first == key; });
    if (entry == g.entries.end()) {
      g.entries.emplace_back(key, value);
    } else {
      entry->second.assign(value);
    }
    return true;
  });
}

std::optional<std::string> AppRegistry::GetOrSet(std::string_view group, std::string_view key,
                                                 std::string_view value) {
  if (!FitsOneLine(group, key, value)) return std::nullopt;
  std::optional<std::string> result;
  // Looking and storing happen under the same locks, so two processes that both ask for a first
  // value end up with the same one instead of overwriting each other.
  const bool changed = Change([&](Groups& groups) {
    Group& g = FoundOrAdded(groups, group);
    for (const auto& [k, v] : g.entries) {
      if (k == key && !v.empty()) {
        result = std::string(v);
        return false;  // kept as it is
      }
    }
    // Reached only when the key is absent or its values are all empty. The empty ones must go,
    // because Get would otherwise return the first of them instead of the new value.
    std::erase_if(g.entries, [&](const auto& e) { return e.first == key; });
    g.entries.emplace_back(key, value);
    result = std::string(value);
    return true;
  });
  // A value that could not be saved is not handed out, since the next call would not find it.
  return changed ? result : std::nullopt;
}

int AppRegistry::RemoveStaleTemporaries() {
  std::lock_guard lock(RegistryMutex());
  const CrossProcessLock fileLock(file_);
  // The file lock keeps the clean-up from running while another process is changing the registry
  // through Change. Without the lock nothing is removed and the count is 0.
  return fileLock.Held() ? ::RemoveStaleTemporaries(file_) : 0;
}

// Removes each occurrence of the key in each group of that name. A key that is not there still
// counts as success, and the file is saved all the same.
bool AppRegistry::Remove(std::string_view group, std::string_view key) {
  return Change([&](Groups& groups) {
    for (auto& g : groups) {
      if (g.name != group) continue;
      std::erase_if(g.entries, [&](const auto& e) { return e.first == key; });
    }
    return true;
  });
}

bool AppRegistry::ReplaceGroup(std::string_view group,
                               const std::vector<std::pair<std::string, std::string>>& entries) {
  for (const auto& [key, value] : entries) {
    // All entries are checked before anything is loaded, so one bad entry leaves the whole group
    // as it was.
    if (!FitsOneLine(group, key, value)) return false;
  }
  // Checks the group name with a placeholder key, which matters when the list of entries is empty
  // and the loop above has tested nothing.
  if (!FitsOneLine(group, "-", "")) return false;
  return Change([&](Groups& groups) {
    Group replaced(memory_);
    replaced.name.assign(group);
    for (const auto& [key, value] : entries) replaced.entries.emplace_back(key, value);
    for (const Group& g : groups) {
      if (g.name != group) continue;
      // Comments of the old group survive. A position beyond the new list is cut to its end: a
      // comment at 5 with two new entries moves to 2, after the last one.
      for (const auto& [at, line] : g.comments) replaced.comments.emplace_back(std::min(at, entries.size()), line);
    }
    // Groups of the same name are merged into the one new group, which goes to the end of the
    // file.
    std::erase_if(groups, [&](const Group& g) { return g.name == group; });
    groups.push_back(std::move(replaced));
    return true;
  });
}

// Under the process's and the file's lock: the groups as read, edited, then saved when the edit
// says so. False when a lock or a readable file is not had, or the save fails.
bool AppRegistry::Change(const std::function<bool(Groups&)>& edit) {
  // Taken before the file lock, in the same order as in RemoveStaleTemporaries. The mutex is not
  // recursive, so an edit must not call Get, Entries or another changing method, which would lock
  // it again.
  std::lock_guard lock(RegistryMutex());
  const CrossProcessLock fileLock(file_);
  if (!fileLock.Held()) {
    LOG(WARNING) << kLockedText;
    return false;
  }
  auto loaded = LoadForChange();
  if (!loaded) return false;
  // An edit that returns false means there is nothing to save, which counts as success. GetOrSet
  // depends on this when it finds a value already stored.
  return !edit(*loaded) || Save(*loaded);
}

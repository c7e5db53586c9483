#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The application's registry replacement: one INI file per user ([Group] and key=value lines,
// the layout QSettings reads in IniFormat), readable by the user alone (mode 0600) because it
// holds the built-in secrets' settings. Every call reads the file afresh and every change
// replaces it atomically, so separate objects and processes see each other's values.
class AppRegistry {
 public:
  // $XDG_CONFIG_HOME/KivrelDorod/KivrelDorod.ini
  static std::filesystem::path DefaultPath();

  explicit AppRegistry(std::filesystem::path file = DefaultPath());

  std::optional<std::string> Get(std::string_view group, std::string_view key) const;
  std::string GetOr(std::string_view group, std::string_view key, std::string_view fallback) const;
  // Every key=value of a group, in file order.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view group) const;

  // Changes are refused while the file exists but cannot be read (too large, unreadable): a
  // copy is kept aside once as "<file>.bad.N" and the file itself is never replaced.
  [[nodiscard]] bool Set(std::string_view group, std::string_view key, std::string_view value);
  // The key's value when it is set and not empty; else stores `value` and returns it. One
  // cycle under the cross-process lock, so that processes starting at once agree on one value.
  std::optional<std::string> GetOrSet(std::string_view group, std::string_view key,
                                      std::string_view value);
  // Nothing while the file reads (or does not exist yet). When it cannot be read: where a copy
  // of it was kept aside, empty when none could be kept.
  std::optional<std::filesystem::path> CheckReadable() const;
  // Removes what interrupted writes left beside the file; returns how many.
  int RemoveStaleTemporaries();
  [[nodiscard]] bool Remove(std::string_view group, std::string_view key);
  // The group's keys become exactly these, in one change of the file.
  [[nodiscard]] bool ReplaceGroup(std::string_view group,
                                  const std::vector<std::pair<std::string, std::string>>& entries);

  const std::filesystem::path& File() const { return file_; }

 private:
  struct Group {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
    // The user's comment lines, each with the number of entries before it in the group, so that
    // a change writes them back where they stood.
    std::vector<std::pair<std::size_t, std::string>> comments;
    // False for the lines before the first header, which had none.
    bool headed = true;
  };
  // nullopt when the file exists but cannot be read; no groups when it does not exist.
  std::optional<std::vector<Group>> Load() const;
  std::optional<std::vector<Group>> LoadForChange() const;
  // Keeps a copy of the unreadable file aside, once a process; where, or empty.
  std::filesystem::path KeepUnreadableAside() const;
  bool Save(const std::vector<Group>& groups) const;
  bool Change(const std::function<bool(std::vector<Group>&)>& edit);

  std::filesystem::path file_;
};

#pragma once

#include <filesystem>
#include <functional>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/wiping_memory_resource.h"

// The application's registry replacement: one INI file per user ([Group] and key=value lines,
// the layout QSettings reads in IniFormat), readable by the user alone (mode 0600) because it
// holds the built-in secrets' settings. Every call reads the file afresh and every change
// replaces it atomically, so separate objects and processes see each other's values.
class AppRegistry {
 public:
  // $XDG_CONFIG_HOME/KivrelDorod/KivrelDorod.ini
  static std::filesystem::path DefaultPath();

  // `memory` holds the file's text and what is parsed from it while a call runs; a wiping one
  // (the default) leaves no setting behind in freed memory once the call is done.
  explicit AppRegistry(std::filesystem::path file = DefaultPath(),
                       std::pmr::memory_resource* memory = WipingMemoryResource::ForSecrets());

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
  using Text = std::pmr::string;
  using Entry = std::pair<Text, Text>;
  struct Group {
    explicit Group(std::pmr::memory_resource* memory) : name(memory), entries(memory), comments(memory) {}
    Text name;
    std::pmr::vector<Entry> entries;
    // The user's comment lines, each with the number of entries before it in the group, so that
    // a change writes them back where they stood.
    std::pmr::vector<std::pair<std::size_t, Text>> comments;
    // False for the lines before the first header, which had none.
    bool headed = true;
  };
  using Groups = std::pmr::vector<Group>;
  Group& AddGroup(Groups& groups, std::string_view name, bool headed) const;
  // The group of that name, added at the end when there is none.
  Group& FoundOrAdded(Groups& groups, std::string_view name) const;
  // nullopt when the file exists but cannot be read; no groups when it does not exist.
  std::optional<Groups> Load() const;
  std::optional<Groups> LoadForChange() const;
  // Keeps a copy of the unreadable file aside, once a process; where, or empty.
  std::filesystem::path KeepUnreadableAside() const;
  bool Save(const Groups& groups) const;
  bool Change(const std::function<bool(Groups&)>& edit);

  std::filesystem::path file_;
  std::pmr::memory_resource* memory_;
};

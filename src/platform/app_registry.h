#pragma once

#include <filesystem>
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

  [[nodiscard]] bool Set(std::string_view group, std::string_view key, std::string_view value);
  [[nodiscard]] bool Remove(std::string_view group, std::string_view key);
  // The group's keys become exactly these, in one change of the file.
  [[nodiscard]] bool ReplaceGroup(std::string_view group,
                                  const std::vector<std::pair<std::string, std::string>>& entries);

  const std::filesystem::path& File() const { return file_; }

 private:
  struct Group {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
  };
  std::vector<Group> Load() const;
  bool Save(const std::vector<Group>& groups) const;

  std::filesystem::path file_;
};

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_registry.h"

// The saved layout of a grid: per column its place, visibility and width (device-independent
// pixels), and the sort. Every grid keeps it in the registry file under a group named by its
// section and index, with the keys "ColumnCount", "ColumnData_<n>" ("<place>,<shown 1|0>"),
// "ColumnWidth_<n>", "SortColumn" and "SortAscending".
class GridLayoutStore {
 public:
  struct Column {
    int place = 0;  // visual position, 0 leftmost
    bool visible = true;
    int width = 0;
  };
  struct Layout {
    // Entries that the file lacks or holds damaged are absent.
    std::vector<std::optional<Column>> columns;
    int sortColumn = -1;
    bool ascending = true;
  };
  // Widths beyond this are damage, not a layout.
  static constexpr int kMaxWidth = 10000;

  GridLayoutStore(std::string section, int index, std::filesystem::path registryFile = AppRegistry::DefaultPath());

  [[nodiscard]] bool Save(const std::vector<Column>& columns, int sortColumn, bool ascending);
  // Empty when nothing was saved.
  std::optional<Layout> Load() const;

  const std::string& Group() const { return group_; }

 private:
  AppRegistry registry_;
  std::string group_;
};

/*
 * Turns a grid's layout into text entries of one registry group and back. Save collects all
 * entries and hands them over together in place of the group's old ones. Load needs a usable
 * column count to return anything; after that each column is judged by itself, and a damaged one
 * leaves an empty slot so that the indexes of the others still fit.
 */
#include "controls/grid_layout_store.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace {

constexpr char kColumnCount[] = "ColumnCount";
constexpr char kColumnData[] = "ColumnData_";
constexpr char kColumnWidth[] = "ColumnWidth_";
constexpr char kSortColumn[] = "SortColumn";
constexpr char kSortAscending[] = "SortAscending";
// Layouts of more columns than any grid has are damage.
constexpr int kMaxColumns = 1000;

// The whole text must be one int: a missing text, an empty one, "12px", " 5" or a number out of
// range all give no value.
std::optional<int> ReadInt(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int value = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

}  // namespace

// Section "Log" with index 2 gives the group "Log_2".
GridLayoutStore::GridLayoutStore(std::string section, int index, std::filesystem::path registryFile)
    : registry_(std::move(registryFile)), group_(std::move(section) + "_" + std::to_string(index)) {}

bool GridLayoutStore::Save(const std::vector<Column>& columns, int sortColumn, bool ascending) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back(kColumnCount, std::to_string(columns.size()));
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Column& column = columns[i];
    // A visible column at place 2 is written as "2,1", a hidden one as "2,0".
    entries.emplace_back(kColumnData + std::to_string(i),
                         std::to_string(column.place) + "," + (column.visible ? "1" : "0"));
    entries.emplace_back(kColumnWidth + std::to_string(i), std::to_string(column.width));
  }
  entries.emplace_back(kSortColumn, std::to_string(sortColumn));
  entries.emplace_back(kSortAscending, ascending ? "1" : "0");
  return registry_.ReplaceGroup(group_, entries);
}

std::optional<GridLayoutStore::Layout> GridLayoutStore::Load() const {
  const std::optional<int> count = ReadInt(registry_.Get(group_, kColumnCount));
  // The limit also bounds the loop below, whatever number the file holds.
  if (!count || *count < 0 || *count > kMaxColumns) return std::nullopt;
  Layout layout;
  for (int i = 0; i < *count; ++i) {
    const std::optional<std::string> data = registry_.Get(group_, kColumnData + std::to_string(i));
    const std::optional<int> width = ReadInt(registry_.Get(group_, kColumnWidth + std::to_string(i)));
    std::optional<Column> column;
    const std::size_t comma = data ? data->find(',') : std::string::npos;
    if (comma != std::string::npos && width && *width >= 0 && *width <= kMaxWidth) {
      const std::optional<int> place = ReadInt(data->substr(0, comma));
      const std::string shown = data->substr(comma + 1);
      // The rest after the first comma must be exactly one flag, so "2,1,0" is refused.
      if (place && *place >= 0 && (shown == "0" || shown == "1")) column = Column{*place, shown == "1", *width};
    }
    layout.columns.push_back(column);
  }
  // Not checked against the column count here; the code that applies the layout has to do that.
  layout.sortColumn = ReadInt(registry_.Get(group_, kSortColumn)).value_or(-1);
  layout.ascending = registry_.GetOr(group_, kSortAscending, "1") != "0";
  return layout;
}

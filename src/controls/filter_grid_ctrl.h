#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/event_grid_model.h"
#include "controls/grid_ctrl.h"
#include "utils/tool/csv_field.h"

class FilterHeaderView;
class Prompt;
class QMenu;
class QSortFilterProxyModel;

// The row filter of the event grid: a row passes when no column is filtered or when its text
// in the filtered column equals one of the values.
struct GridFilterParams {
  int column = -1;  // −1 no filter, 0 the Event column
  bool showAll = true;
  std::vector<std::string> values;

  void Reset() {
    column = -1;
    showAll = true;
    values.clear();
  }
};

// The event log of an instrument's disk: one read-only row per event, a menu button on the
// Event header that filters by event category, and a right-click export of all rows to CSV.
// The owner adds the rows, then calls EnableRowFilter, which restores the saved layout.
class CFilterGridCtrl : public CGridCtrl {
  Q_OBJECT

 public:
  static constexpr int kControlId = 1141;
  static constexpr int kClearFilterCommand = 32870;
  static constexpr int kFilterByOperationCommand = 32871;
  static constexpr int kFilterByFaultCommand = 32872;
  static constexpr int kFilterByAlarmCommand = 32873;
  static constexpr int kExportAllCommand = 32778;
  static constexpr int kNoMatchText = 878;
  static constexpr int kExportedText = 192;
  static constexpr char kLayoutSection[] = "FilterGrid";

  // The layout is kept in registryFile (the application's by default).
  explicit CFilterGridCtrl(QWidget* parent = nullptr,
                 const std::filesystem::path& registryFile = AppRegistry::DefaultPath());
  ~CFilterGridCtrl() override;

  // Message boxes and the file choice of the export; the owning page gives its host's.
  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
  void SetWholeRowSel(bool wholeRow);
  // Date order by a POSIX locale name instead of the environment's.
  void SetDateLocale(std::string localeName) { model_->SetDateLocale(std::move(localeName)); }

  // Stores the row; the grid shows it at the next AdjustLayout (EnableRowFilter calls it).
  bool AddEventRow(const EventGridRecord& record);
  // Room for this many rows in all (a log's known size).
  void ReserveEventRows(std::size_t rows) { model_->Reserve(rows); }
  // Stores rows made elsewhere (a log read on a worker), as AddEventRow would each.
  void AddEventRows(EventGridRows rows) { model_->Append(std::move(rows)); }
  // Restores the saved layout, installs the row filter and lays the grid out.
  void EnableRowFilter();
  // Applies the filter and the rows added since.
  void AdjustLayout();
  void RemoveAll();

  const GridFilterParams& GetFilter() const { return filter_; }
  int GetMenuColumn() const { return menuColumn_; }
  // Rows as shown (filtered, sorted).
  int GetVisibleRowCount() const;
  QString GetVisibleText(int row, int column) const;
  EventGridModel& Model() { return *model_; }

  // The header button: its glyph (0 menu, 3 funnel; +1 ascending, +2 descending with
  // sortMark), its tool tip title and description.
  int GetHeaderMenuButtonImageIndex(int column, bool sortMark) const;
  QString GetHeaderMenuButtonTooltip(int column) const;
  QString GetHeaderMenuButtonDescription(int column) const;
  void OnHeaderMenuButtonClick(int column, const QRect& buttonRect);

  void OnFilterByAlarm();
  void OnFilterByFault();
  void OnFilterByOperation();
  void OnClearFilter();
  // Shows the menu that offers the export (0x831).
  void OnShowContextMenu(const QPoint& position);
  // Writes every row, in the order added, to a CSV file the user chooses.
  void ExportCsv();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SetCategoryFilter(std::vector<std::string> values);
  void ApplyFilter();
  Prompt& Boxes();
  QMenu* MakeMenu(const std::vector<std::pair<int, int>>& commands);
  // The whole file as the export writes it, piece by piece into write; false when write fails.
  bool WriteCsv(const CsvSink& write) const;

  EventGridModel* model_;
  QSortFilterProxyModel* proxy_;
  FilterHeaderView* header_;
  GridFilterParams filter_;
  int menuColumn_ = -1;
  bool filterEnabled_ = false;
  Prompt* prompt_ = nullptr;
  QPointer<QMenu> headerMenu_;
  QPointer<QMenu> contextMenu_;
};

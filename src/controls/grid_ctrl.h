#pragma once

#include <QTableView>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/grid_layout_store.h"

// The read-only grid the log pages are built on: a table view with a row header, rows of one
// fixed height (never sized to their contents), a sort mark on the sorted column, zoom by
// Ctrl+wheel or SetScale within a range, and a column layout (widths and sort) kept in the
// registry file under a section and index. Column widths are given at scale 1 and follow the
// zoom. Models sort by value, not by the texts they show.
class CGridCtrl : public QTableView {
  Q_OBJECT

 public:
  explicit CGridCtrl(QWidget* parent = nullptr);
  ~CGridCtrl() override;

  void SetScalingRange(double minimum, double maximum);
  // Clamped to the scaling range.
  void SetScale(double scale);
  double GetScale() const { return scale_; }
  void EnableMarkSortedColumn(bool mark);

  // Where LoadState and SaveState keep the layout.
  void SetLayoutStore(const std::string& section, int index,
                      const std::filesystem::path& registryFile = AppRegistry::DefaultPath());
  // Applies the saved layout to the columns there are (by index, as far as both go); false when
  // nothing was saved.
  bool LoadState();
  bool SaveState();

  // Replaces the horizontal header (before the model is set).
  void SetHeader(QHeaderView* header);
  // Sets the width of a column at scale 1.
  void SetColumnBaseWidth(int column, int width);
  int GetColumnBaseWidth(int column) const;
  // The sorted column (−1 when unsorted) and its direction.
  int GetSortColumn() const;
  bool IsSortAscending() const;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  // The layout as it is now, for SaveState and for keeping it across a rebuild of the columns.
  GridLayoutStore::Layout CurrentLayout() const;
  void ApplyLayout(const GridLayoutStore::Layout& layout);
  bool SaveLayout(const GridLayoutStore::Layout& layout);
  // What the store holds, without applying it.
  std::optional<GridLayoutStore::Layout> StoredLayout() const;
  // A width the user set (at scale 1).
  virtual void OnUserColumnWidth(int /*column*/, int /*baseWidth*/) {}
  // Called after the columns of the model changed: applies the base widths at the scale.
  void ApplyColumnWidths();

 private slots:
  void OnSectionResized(int column, int oldWidth, int width);

 private:
  void ApplyScale();

  double minScale_ = 1.0;
  double maxScale_ = 1.0;
  double scale_ = 1.0;
  double baseFontSize_ = 0;
  std::vector<int> baseWidths_;
  bool applyingWidths_ = false;
  std::unique_ptr<GridLayoutStore> store_;
};

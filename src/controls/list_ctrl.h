#pragma once

#include <QTableView>
#include <QString>

#include <vector>

#include "controls/list_text_model.h"

// The list control of the pages in report view: columns with headings, rows of texts, a row
// selection, on a QTableView over a ListTextModel. Indexes out of range are refused (false,
// −1 or an empty text), as the list control did.
class CListCtrl : public QTableView {
  Q_OBJECT

 public:
  enum class Align { kLeft, kRight, kCenter };

  explicit CListCtrl(QWidget* parent = nullptr);

  ListTextModel* ListModel() const { return model_; }

  // The new column's index; width in device-independent pixels, −1 for the default width.
  int InsertColumn(int column, const QString& heading, Align align = Align::kLeft, int width = -1);
  bool DeleteColumn(int column);
  int GetColumnCount() const;
  QString GetColumnHeading(int column) const;
  void SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;

  // The new row's index.
  int InsertItem(int row, const QString& text);
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const;
  bool SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  // The row's item data, kept through sorting; 0 for a row that does not exist.
  bool SetItemData(int row, qint64 value);
  qint64 GetItemData(int row) const;

  // Adds the row to the selection (or takes it out) and makes it the current row.
  void SetRowSelected(int row, bool selected);
  bool IsRowSelected(int row) const;
  std::vector<int> GetSelectedRows() const;
  void SetSingleSelection(bool single);

  // Bulk changes run with painting off and end with one repaint.
  void SetRedraw(bool redraw);

 private:
  ListTextModel* model_;
};

#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/ole_date_time.h"

// One cell of the gas-inlet grid.
struct ChanelGridCell {
  enum class Kind { kEmpty, kLabel, kText, kDate, kChoice };

  Kind kind = Kind::kEmpty;
  QString text;
  OleDateTime date;      // kDate
  QStringList options;   // kChoice, in the order offered
  bool readOnly = true;
  QColor textColour = Qt::black;
  QColor background = Qt::white;
};

// The cells of the transposed gas-inlet grid: a column per inlet between the label column and
// the Remarks column, and group rows that span the grid (their title sits in column 0). Every
// index is checked; the colours are the foreground and background roles.
class ChanelGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The options of a choice cell (QStringList) and the kind of a cell (int of Kind).
  static constexpr int kOptionsRole = Qt::UserRole + 1;
  static constexpr int kKindRole = Qt::UserRole + 2;
  // Date cells show and edit the date only, in this form.
  static constexpr char kDateFormat[] = "yyyy-MM-dd";

  using ChangeHook = std::function<void(int row, int column)>;

  explicit ChanelGridModel(QObject* parent = nullptr);

  // Empties the grid and gives it these column titles and rows of empty cells.
  void Reset(const QStringList& columnTitles, int rowCount);
  void RemoveAllRows();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Null for a cell outside the grid.
  const ChanelGridCell* Cell(int row, int column) const;
  // Replaces a cell; false outside the grid.
  bool SetCell(int row, int column, ChanelGridCell cell);
  bool SetCellText(int row, int column, const QString& text);
  bool SetCellColours(int row, int column, const QColor& text, const QColor& background);
  bool SetCellReadOnly(int row, int column, bool readOnly);

  void SetGroupRow(int row, const QString& title);
  bool IsGroupRow(int row) const;
  QString GroupTitle(int row) const;

  // Called after a user's edit was stored in a cell.
  void SetChangeHook(ChangeHook hook) { changeHook_ = std::move(hook); }

 private:
  ChanelGridCell* MutableCell(int row, int column);
  void CellChanged(int row, int column);

  QStringList titles_;
  std::vector<std::vector<ChanelGridCell>> rows_;
  std::vector<QString> groupTitles_;  // per row, empty for an ordinary row
  ChangeHook changeHook_;
};

#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The rows of a list control: one text and one image index per cell and a heading and
// alignment per column. Rows and columns are the list's item and sub-item indexes; every access
// checks them. A row may also keep no texts of its own: the owner's cell source makes them from
// the row's item data when they are asked for, so that a list of many records holds one small
// entry per row.
class ListTextModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // The cell's image index in the list's image list, −1 for none.
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kNoImage = -1;
  // A number the owner keeps with the row (the list control's item data); it moves with the row.
  static constexpr int kItemDataRole = Qt::UserRole + 2;
  // Whether row a sorts before row b.
  using RowLess = std::function<bool(int a, int b)>;
  // The text of a cell of a sourced row, by the row's item data and the column.
  using CellSource = std::function<QString(qint64 data, int column)>;

  explicit ListTextModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The new column's index (column clamped to 0..count); alignment is Qt::AlignLeft,
  // Qt::AlignRight or Qt::AlignHCenter.
  int InsertColumn(int column, const QString& heading, Qt::Alignment alignment);
  bool RemoveColumn(int column);
  QString Heading(int column) const;

  // The new row's index (row clamped to 0..count), its first cell holding text.
  int InsertRow(int row, const QString& text);
  // Rows appended in one step, without a signal per cell: a row's texts in column order (cells
  // beyond them empty, texts beyond the columns dropped) and its item data.
  struct NewRow {
    QStringList texts;
    qint64 data = 0;
  };
  void AppendRows(std::vector<NewRow> rows);
  // Rows appended in one step whose texts come from the cell source, one per item data. A text
  // set into such a row makes the row keep all its texts from then on.
  void AppendSourcedRows(const std::vector<qint64>& data);
  // Without a source, sourced rows read as empty.
  void SetCellSource(CellSource source) { source_ = std::move(source); }
  bool RemoveRow(int row);
  void RemoveAllRows();

  bool HasCell(int row, int column) const;
  // Empty for a cell that does not exist.
  QString Text(int row, int column) const;
  bool SetText(int row, int column, const QString& text);
  int Image(int row, int column) const;
  bool SetImage(int row, int column, int image);
  // 0 for a row that does not exist.
  qint64 RowData(int row) const;
  bool SetRowData(int row, qint64 value);

  // Reorders the rows (stable); selections and the current cell follow their rows.
  void SortRows(const RowLess& less);
  // Puts the rows in the order given: order[i] is the row that becomes row i. Refused (false)
  // unless it names every row once.
  bool ReorderRows(const std::vector<int>& order);
  // Moves a row so that it ends up before the row that was at target (the end for the count).
  bool MoveRow(int row, int target);

 private:
  struct Cells {
    QStringList texts;
    // Empty while no cell of the row has an image.
    std::vector<int> images;
  };
  struct Row {
    // None while the source makes the row's texts.
    std::unique_ptr<Cells> cells;
    qint64 data = 0;
  };
  // The row's own cells, made from the source's texts if it had none.
  Cells& KeepTexts(Row& row) const;

  struct Column {
    QString heading;
    Qt::Alignment alignment;
  };
  std::vector<Column> columns_;
  std::vector<Row> rows_;
  CellSource source_;
};

#pragma once

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_sample_row.h"

// The rows of the datalog grid: a session's columns read where they are (the grid's copy shares
// them with the session), then rows appended one by one, kept flat: one time and one triple
// count per row and the triples of all rows in one array. Cells are formatted when shown,
// following the column plan. Rows added are announced at once by ShowAddedRows. Sorting orders
// a permutation of the rows by value.
class DatalogGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class Kind : std::uint8_t { kTime, kReading, kStel, kTwa };
  // What a column shows: for sensor columns the sensor's index in the row's triples, the unit
  // the raw values are divided by, and the decimals.
  struct Column {
    Kind kind = Kind::kTime;
    int sensor = -1;
    std::uint32_t unit = 0;
    int decimals = 0;
    QString caption;
  };

  explicit DatalogGridModel(QObject* parent = nullptr);

  // Replaces the columns (and drops the rows) with a plan of sensorCount sensors.
  void SetColumns(std::vector<Column> columns, int sensorCount);
  void RemoveAll();
  void RemoveAllColumns();
  void SetDateLocale(std::string localeName);
  void SetReadingBackground(const QColor& colour);

  // Room for this many rows in all, so that a known number of rows is stored without regrowing.
  void Reserve(std::size_t rows);
  void Append(const DatalogSampleRow& row);
  // Every sample of a session; read in place when no row is stored yet, else appended row by row.
  void AppendSession(const DatalogSampleColumns& samples);
  // Announces the rows appended since the last call; re-sorts when sorted.
  void ShowAddedRows();
  std::size_t StoredRowCount() const { return session_.Size() + times_.size(); }
  // Rows whose triple count differed from the sensor count.
  std::size_t MismatchedRowCount() const { return mismatched_; }
  const Column* ColumnAt(int column) const;

  // The text of a cell as shown (row in display order).
  QString CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  void ClearRows();
  // Counts rows whose triple count differs from the sensor count; the first is logged.
  void CountMismatch(std::size_t row, std::size_t given, std::size_t rows);
  std::size_t SourceRow(int row) const;
  std::int64_t TimeOf(std::size_t row) const;
  // The triple of a sensor in a stored row; false for a cell the row left empty.
  bool Triple(std::size_t row, int sensor, DatalogValueTriple& triple) const;
  // The value a cell sorts by; empty cells sort lowest.
  std::int64_t SortKey(std::size_t row, const Column& column) const;
  void Resort();

  std::vector<Column> columns_;
  std::size_t sensors_ = 0;
  DatalogSampleColumns session_;  // stored rows [0, session_.Size())
  std::size_t sessionTriples_ = 0;  // the session's triples per row, at most sensors_
  // The rows appended one by one, after the session's.
  std::vector<std::int64_t> times_;
  std::vector<std::uint16_t> counts_;  // triples the row brought, at most sensors_
  std::vector<DatalogValueTriple> triples_;  // sensors_ per row
  std::size_t shown_ = 0;
  std::size_t mismatched_ = 0;
  std::vector<std::uint32_t> order_;  // display row → stored row; empty when unsorted
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  std::string dateLocale_;
  QColor readingBackground_;
};

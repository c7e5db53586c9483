#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

#include "controls/event_grid_rows.h"

// The rows of the event grid in the order added. Cells are made from the records when shown;
// the sort role gives values (times, readings), so sorting never compares shown texts. The rows
// are kept compact (EventGridRows).
class EventGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kEvent, kDate, kTime, kChannel, kAlarm, kReading, kSerialNumber, kNotes, kColumnCount };
  static constexpr int kSortRole = Qt::UserRole + 1;

  explicit EventGridModel(QObject* parent = nullptr);

  // Texts of the tables; a number outside them shows as that number.
  static std::string GetEventName(std::int32_t code);
  static std::string GetChannelName(std::int32_t index);
  static std::string GetAlarmName(std::int32_t index);
  // "Fillter"-menu categories: the event names that pass each.
  static std::vector<std::string> AlarmEventNames();
  static std::vector<std::string> FaultEventNames();
  static std::vector<std::string> OperationEventNames();

  // Date order by the POSIX locale name ("zh..." year first); the environment's by default.
  void SetDateLocale(std::string localeName);

  // Room for this many rows in all, so that a known number of rows is stored without regrowing.
  void Reserve(std::size_t rows);
  // Stores a row; the view learns of the rows stored since the last ShowAddedRows in one step.
  void Append(const EventGridRecord& record);
  // Stores every row of rows after those stored, as Append would one by one; rows is taken
  // whole when nothing is stored yet.
  void Append(EventGridRows rows);
  void ShowAddedRows();
  void RemoveAll();
  std::size_t StoredRowCount() const { return rows_.Size(); }
  // The UTF-8 text of a cell as the grid shows it (any stored row).
  std::string CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  EventGridRows rows_;
  std::size_t shown_ = 0;  // rows the view knows of
  std::string dateLocale_;
};

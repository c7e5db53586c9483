#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "communication/station_event_files.h"

// The rows of the station disk's alarm list over the page's entries: number, user id, sensor,
// alarm type, peak reading, start, duration and serial number. A cell's text is made when the
// view asks for it, so a disk of millions of alarms lists at once.
class AlarmEventListModel : public QAbstractTableModel {
 public:
  static constexpr int kColumnCount = 8;

  explicit AlarmEventListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  // The entries shown, with their texts from the events' tables (not owned; they outlive the
  // model or are replaced by another call). Null empties the list.
  void SetEvents(const StationEventFiles* events);
  void SetTitles(QStringList titles);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The text of a cell; empty outside the list.
  QString CellText(int row, int column) const;

 private:
  const StationEventFiles* events_ = nullptr;
  QStringList titles_;
};

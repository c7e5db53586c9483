#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_sample_columns.h"
#include "datalog/datalog_sensor_lookup.h"

// The record list of one instrument session: a virtual table over the session's samples (held
// here, so that nothing refers to the product's list once the list is filled), each cell
// formatted when it is shown, so that a million rows cost no text until they are seen.
class DatalogRecordListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class Kind : std::uint8_t { kTime, kUserId, kSiteId, kValue };
  struct Column {
    Kind kind = Kind::kTime;
    int channel = -1;           // kValue: the session's sensor index
    bool rawCount = false;      // the whole raw number whatever the unit
    std::uint16_t unit = 0;
    std::uint16_t decimals = 0;
    std::uint16_t gasId = 0;
    QString caption;
  };

  explicit DatalogRecordListModel(QObject* parent = nullptr);

  // Replaces columns and rows. userId and siteId fill their columns on every row.
  void SetSession(std::vector<Column> columns, DatalogSampleColumns samples, DatalogSensorLookup lookup,
                  QString userId = {}, QString siteId = {});
  void Clear();
  void SetDateLocale(std::string localeName);

  const std::vector<Column>& Columns() const { return columns_; }
  QString CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<Column> columns_;
  DatalogSampleColumns samples_;
  DatalogSensorLookup lookup_;
  QString userId_;
  QString siteId_;
  std::string dateLocale_;
};

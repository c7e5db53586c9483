#pragma once

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

#include "datalog/datalog_list_columns.h"
#include "datalog/datalog_sample_columns.h"
#include "datalog/datalog_sensor_lookup.h"

// The record list of one instrument session: a virtual table over the session's samples (held
// here, so that nothing refers to the product's list once the list is filled), each cell
// formatted when it is shown, so that a million rows cost no text until they are seen.
class DatalogRecordListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using Kind = DatalogListColumn::Kind;
  using Column = DatalogListColumn;

  explicit DatalogRecordListModel(QObject* parent = nullptr);

  // Replaces columns and rows. userId and siteId fill their columns on every row.
  void SetSession(std::vector<Column> columns, DatalogSampleColumns samples, DatalogSensorLookup lookup,
                  std::string userId = {}, std::string siteId = {});
  void Clear();
  void SetDateLocale(std::string localeName);

  const std::vector<Column>& Columns() const { return columns_; }
  const DatalogSampleColumns& Samples() const { return samples_; }
  const DatalogSensorLookup& Lookup() const { return lookup_; }
  const std::string& UserId() const { return userId_; }
  const std::string& SiteId() const { return siteId_; }
  const std::string& DateLocale() const { return dateLocale_; }
  QString CellText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<Column> columns_;
  DatalogSampleColumns samples_;
  DatalogSensorLookup lookup_;
  std::string userId_;  // UTF-8
  std::string siteId_;
  std::string dateLocale_;
};

#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "report/summary_row.h"

// The summary list: the index column, then the fourteen texts of each line, decoded from the
// legacy code page only when a row is shown.
class SummaryListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumnCount = 1 + static_cast<int>(kSummaryShownFields);

  explicit SummaryListModel(QStringList captions, QObject* parent = nullptr);

  void SetLines(const std::vector<SummaryLine>* lines);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QStringList captions_;
  const std::vector<SummaryLine>* lines_ = nullptr;
};

/*
 * Feeds the summary table from a list of lines that belongs to the caller. The model keeps just
 * the pointer, so the vector must outlive its use here, and SetLines must be called again when its
 * content changes.
 */
#include "views/summary_list_model.h"

#include "platform/legacy_code_page.h"

SummaryListModel::SummaryListModel(QStringList captions, QObject* parent)
    : QAbstractTableModel(parent), captions_(std::move(captions)) {}

void SummaryListModel::SetLines(const std::vector<SummaryLine>* lines) {
  // The reset makes attached views drop their indexes and ask for the row count anew; null gives
  // an empty table.
  beginResetModel();
  lines_ = lines;
  endResetModel();
}

int SummaryListModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() || lines_ == nullptr ? 0 : static_cast<int>(lines_->size());
}

int SummaryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant SummaryListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || lines_ == nullptr || !index.isValid() || index.row() < 0 ||
      index.row() >= rowCount() || index.column() < 0 || index.column() >= kColumnCount) {
    return {};
  }
  const SummaryLine& line = (*lines_)[static_cast<std::size_t>(index.row())];
  if (index.column() == 0) return QString::number(line.index);
  // Column 0 is the line's index, so column 1 shows text 0.
  const std::string_view text = ShownFields(line.row)[static_cast<std::size_t>(index.column() - 1)];
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text));
}

QVariant SummaryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers, other roles and columns without a caption fall back to Qt's default.
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= captions_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return captions_[section];
}

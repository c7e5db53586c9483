// The list model's rows whose texts its owner makes from the item data when they are asked for:
// they read like rows with texts of their own, keep a text set into them together with the rest
// of their row, follow column changes, and move with a reorder that names every row once.
#include <gtest/gtest.h>

#include <QItemSelectionModel>

#include <vector>

#include "controls/list_ctrl.h"
#include "controls/list_text_model.h"
#include "support/widget_test_app.h"

namespace {

// The source's text of a cell: the item data and the column, so that a test sees which row and
// column it was made for; counts the texts made.
class SourcedRowsTest : public testing::Test {
 protected:
  SourcedRowsTest() {
    TestApp();
    model_.InsertColumn(0, "A", Qt::AlignLeft);
    model_.InsertColumn(1, "B", Qt::AlignRight);
    model_.SetCellSource([this](qint64 data, int column) {
      ++made_;
      return QString("%1:%2%3").arg(data).arg(column).arg(suffix_);
    });
  }
  QStringList Column(int column) const {
    QStringList texts;
    for (int row = 0; row < model_.rowCount(); ++row) texts << model_.Text(row, column);
    return texts;
  }

  ListTextModel model_;
  int made_ = 0;
  QString suffix_;
};

TEST_F(SourcedRowsTest, ReadLikeRowsWithTextsAndKeepATextSetIntoThem) {
  std::vector<ListTextModel::NewRow> own(1);
  own[0].texts = QStringList{"own", "row"};
  own[0].data = 7;
  model_.AppendRows(std::move(own));
  model_.AppendSourcedRows({10, 20, 30});
  ASSERT_EQ(model_.rowCount(), 4);
  EXPECT_EQ(made_, 0) << "no text is made before one is asked for";
  EXPECT_EQ(Column(0), (QStringList{"own", "10:0", "20:0", "30:0"}));
  EXPECT_EQ(model_.data(model_.index(2, 1), Qt::DisplayRole).toString(), "20:1");
  EXPECT_EQ(model_.RowData(3), 30);
  EXPECT_EQ(model_.Image(1, 0), ListTextModel::kNoImage);
  EXPECT_EQ(model_.Text(1, 2), "") << "a column that does not exist";

  // A text set into a sourced row keeps the row's other texts as they were made.
  EXPECT_TRUE(model_.SetText(2, 1, "set"));
  EXPECT_TRUE(model_.SetImage(3, 0, 2));
  suffix_ = "'";
  EXPECT_EQ(Column(0), (QStringList{"own", "10:0'", "20:0", "30:0"}));
  EXPECT_EQ(Column(1), (QStringList{"row", "10:1'", "set", "30:1"}));
  EXPECT_EQ(model_.Image(3, 0), 2);
  EXPECT_EQ(model_.Image(3, 1), ListTextModel::kNoImage);

  // Without a source, the rows that have no texts of their own read as empty.
  model_.SetCellSource({});
  EXPECT_EQ(Column(0), (QStringList{"own", "", "20:0", "30:0"}));
}

TEST_F(SourcedRowsTest, ColumnChangesKeepEachTextInItsColumn) {
  model_.AppendSourcedRows({1, 2});
  model_.InsertColumn(1, "New", Qt::AlignLeft);
  EXPECT_EQ(Column(0), (QStringList{"1:0", "2:0"}));
  EXPECT_EQ(Column(1), (QStringList{"", ""}));
  EXPECT_EQ(Column(2), (QStringList{"1:1", "2:1"}));
  model_.RemoveColumn(0);
  EXPECT_EQ(Column(0), (QStringList{"", ""}));
  EXPECT_EQ(Column(1), (QStringList{"1:1", "2:1"}));
}

TEST_F(SourcedRowsTest, ReorderMovesRowsAndTheSelectionOnlyForAWholeOrder) {
  CListCtrl list;
  ListTextModel* model = list.ListModel();
  model->InsertColumn(0, "A", Qt::AlignLeft);
  model->SetCellSource([](qint64 data, int) { return QString::number(data); });
  model->AppendSourcedRows({0, 1, 2, 3});
  list.SetRowSelected(1, true);
  const std::vector<std::vector<int>> refused = {{}, {0, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 4}, {-1, 1, 2, 3}};
  for (const std::vector<int>& order : refused) {
    EXPECT_FALSE(model->ReorderRows(order)) << order.size();
    EXPECT_EQ(model->RowData(0), 0);
  }
  EXPECT_TRUE(model->ReorderRows({3, 1, 0, 2}));
  std::vector<qint64> data;
  for (int row = 0; row < 4; ++row) data.push_back(model->RowData(row));
  EXPECT_EQ(data, (std::vector<qint64>{3, 1, 0, 2}));
  EXPECT_EQ(model->Text(3, 0), "2");
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{1});
  EXPECT_TRUE(model->ReorderRows({1, 2, 3, 0}));
  EXPECT_EQ(list.GetSelectedRows(), std::vector<int>{0});
  EXPECT_EQ(list.currentIndex().row(), 0);
}

}  // namespace

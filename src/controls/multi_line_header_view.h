#pragma once

#include <QHeaderView>
#include <QString>

#include <set>
#include <vector>

// A horizontal header of several lines: group labels on the top line span the columns they
// cover; the columns' own captions fill the bottom line, and a column marked multi-line fills
// every line with its caption. Groups follow the columns when they are resized or scrolled.
class MultiLineHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  struct Group {
    int firstColumn = 0;
    int columnCount = 1;
    QString label;
  };

  explicit MultiLineHeaderView(QWidget* parent = nullptr);

  void SetHeaderLineCount(int lines);
  int GetHeaderLineCount() const { return lines_; }
  void AddHeaderItem(Group group);
  void RemoveAllHeaderItems();
  const std::vector<Group>& HeaderItems() const { return groups_; }
  void SetHeaderMultiLine(int column, bool multiLine);
  bool IsHeaderMultiLine(int column) const { return multiLine_.count(column) != 0; }

  // Where a group's label is painted, and where a column's own caption is, in the header's
  // coordinates.
  QRect GroupRect(int group) const;
  QRect CaptionRect(int column) const;

  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int LineHeight() const;
  bool InGroup(int column) const;

  int lines_ = 1;
  std::vector<Group> groups_;
  std::set<int> multiLine_;
};

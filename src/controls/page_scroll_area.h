#pragma once

#include <QScrollArea>

// Scrolls a page up and down inside a view, and asks for the page's least width: a page wider
// than the room it is given is then seen by the window around it, which gives it the room or
// scrolls the whole view, rather than hiding the page's right part in a scroll of its own.
class PageScrollArea : public QScrollArea {
 public:
  explicit PageScrollArea(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Sets the page; it follows the area's size.
  void SetPage(QWidget* page);

 private:
  int PageWidth(QSize pageSize) const;
};

#pragma once

#include <QStackedWidget>

// The device views, one shown at a time. It asks for the room of the view it shows, not of the
// largest view it holds, so that a scroll area around it scrolls only for a view that needs it.
class ViewStack : public QStackedWidget {
 public:
  explicit ViewStack(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

#pragma once

#include <QObject>

// Keeps the mouse wheel from changing a closed drop-down or a spin box (date and time pickers
// included) that does not have the focus: scrolling a long page over one would otherwise change
// its value unseen. Such a widget passes the wheel on to the page below it, and does not take the
// focus from the wheel. Installed on the application, it serves every window.
class WheelFocusGuard : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

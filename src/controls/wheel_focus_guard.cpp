#include "controls/wheel_focus_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace {

bool IsGuarded(const QObject* object) {
  return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

}  // namespace

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Wheel && type != QEvent::Polish) return false;
  if (!IsGuarded(watched)) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (type == QEvent::Polish) {
    // The wheel focus would hand it the focus before the wheel event reaches this filter.
    if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
    return false;
  }
  if (widget->hasFocus()) return false;
  // Not accepted: the application offers the wheel to the widget's parents, so the page scrolls.
  event->ignore();
  return true;
}

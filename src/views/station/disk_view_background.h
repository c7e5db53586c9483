#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// The plain grey of the station disk view and its alarm page.
inline void UseDiskViewBackground(QWidget* widget) {
  widget->setAutoFillBackground(true);
  QPalette grey = widget->palette();
  grey.setColor(QPalette::Window, QColor(240, 240, 240));
  widget->setPalette(grey);
}

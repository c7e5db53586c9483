#include "views/pages/dlg_gx610_device_alarms.h"

#include <QPalette>
#include <QPointer>
#include <QTimer>

#include "controls/list_ctrl.h"

// The list's background takes the highlight colour for a moment, as a window flash would.
void CDlgGX610DeviceAlarms::AfterLoadEvents() {
  if (flashing_) return;
  flashing_ = true;
  CListCtrl* list = List();
  const QPalette normal = list->palette();
  QPalette flash = normal;
  flash.setColor(QPalette::Base, normal.color(QPalette::Highlight).lighter(170));
  list->setPalette(flash);
  QTimer::singleShot(kFlashMs, this, [this, normal] {
    List()->setPalette(normal);
    flashing_ = false;
  });
}

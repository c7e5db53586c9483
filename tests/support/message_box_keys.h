#pragma once

// Presses a key on the next real message box to open, where a user's key lands: on its focused
// button, or the box itself when nothing in it has the focus. Armed before the box is run, it
// polls from the event loop the box runs and acts once the box shows; shown, when given, runs
// first (to render the box). A key that leaves the box open fails the test and closes the box
// rather than hanging.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

#include "support/hang_guard.h"

inline void PressOnNextMessageBox(Qt::Key key, std::function<void(QMessageBox&)> shown = {}) {
  const QPointer<QWidget> before = QApplication::activeModalWidget();
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, before, key, shown = std::move(shown)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || box == before || !box->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    if (shown) shown(*box);
    QWidget* focused = box->focusWidget();
    QTest::keyClick(focused != nullptr ? focused : box, key);
    QTimer::singleShot(kHangGuard, box, [box] {
      ADD_FAILURE() << "the key left the message box open";
      box->reject();
    });
  });
  poll->start(0);
}

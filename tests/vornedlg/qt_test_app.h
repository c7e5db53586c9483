#pragma once

#include <QApplication>
#include <QElapsedTimer>

// The one QApplication of a widget test program, made on first use and never destroyed: Qt's
// teardown after main has returned crashes in its input-device registry.
inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test_vornedlg";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs the event loop until done() or the deadline; true when done() came true.
template <class Done>
bool ProcessEventsUntil(Done done, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

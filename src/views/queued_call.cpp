#include "views/queued_call.h"

#include <QMetaObject>
#include <QObject>

#include <mutex>

void PostQueuedCall(QObject* receiver, std::function<void()> call) {
  // Qt's event queue orders the call after what the poster wrote, under a lock inside Qt that
  // ThreadSanitizer cannot see; this lock, held until the call is queued, states the same order
  // where it can.
  static std::mutex order;
  std::lock_guard posted(order);
  QMetaObject::invokeMethod(
      receiver,
      [call = std::move(call)] {
        { std::lock_guard delivered(order); }
        call();
      },
      Qt::QueuedConnection);
}

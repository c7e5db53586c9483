#pragma once

#include <functional>

class QObject;

// Queues a call from any thread onto the thread of `receiver`, where its event loop runs it;
// it is dropped when the receiver goes first. Everything the posting thread wrote before the
// post is seen by the call.
void PostQueuedCall(QObject* receiver, std::function<void()> call);

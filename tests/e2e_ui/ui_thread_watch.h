#pragma once

// Watches the rule that workers leave the window's objects to the user-interface thread, as a
// screen reader would find it broken. While a UiThreadWatch lives:
// - every change a widget announces to the accessibility layer (a text, a value, a state, a
//   widget shown or hidden) is recorded when it comes from another thread: Qt answers it by
//   looking the widget up in its accessibility cache, which the user-interface thread reads at
//   the same time for a screen reader;
// - every QObject made or destroyed on another thread is recorded (Qt's object hooks);
// - Read() walks the window's accessible tree on the user-interface thread, asking each object
//   its name, role and state, as an accessibility client asks the window; it asks for children
//   by the indexes an object had at the last read too, as a client that keeps what it learnt
//   does before it hears that the object changed.
#include <QAccessible>
#include <QApplication>
#include <QObject>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Qt's object hooks (qhooks_p.h): version 1 and later hold the add and remove hooks at these
// indexes.
extern quintptr Q_CORE_EXPORT qtHookData[];

// What a screen reader connecting to the window switches on: the platform's accessibility
// turned active, after which widgets announce their changes. The offscreen platform keeps
// Qt's plain one, reached through Qt's platform layer (no public interface does this).
namespace ui_thread_watch_detail {
extern void* platformIntegration asm("_ZN22QGuiApplicationPrivate20platform_integrationE");
void* PlainAccessibility(const void* integration) asm("_ZNK20QPlatformIntegration13accessibilityEv");
void SetAccessibilityActive(void* accessibility, bool active) asm("_ZN22QPlatformAccessibility9setActiveEb");
}  // namespace ui_thread_watch_detail

class UiThreadWatch {
 public:
  UiThreadWatch() {
    std::lock_guard lock(Mutex());
    Active() = this;
    UiQThread() = QCoreApplication::instance()->thread();
    previousAdd_ = qtHookData[kAddQObject];
    previousRemove_ = qtHookData[kRemoveQObject];
    qtHookData[kAddQObject] = reinterpret_cast<quintptr>(&OnAdd);
    qtHookData[kRemoveQObject] = reinterpret_cast<quintptr>(&OnRemove);
    previousUpdate_ = QAccessible::installUpdateHandler(&OnUpdate);
    SetAccessibilityActive(true);
  }
  ~UiThreadWatch() {
    SetAccessibilityActive(false);
    QAccessible::installUpdateHandler(previousUpdate_);
    std::lock_guard lock(Mutex());
    qtHookData[kAddQObject] = previousAdd_;
    qtHookData[kRemoveQObject] = previousRemove_;
    Active() = nullptr;
  }
  UiThreadWatch(const UiThreadWatch&) = delete;
  UiThreadWatch& operator=(const UiThreadWatch&) = delete;

  // What happened off the user-interface thread, one line each; empty when nothing did.
  std::vector<std::string> OffUiThread() const {
    std::lock_guard lock(Mutex());
    return offUiThread_;
  }

  // Asks every accessible object of the window its name, role, state and children; how many.
  int Read(QWidget& window) {
    ChildCounts counts;
    const int read = Walk(QAccessible::queryAccessibleInterface(&window), 0, counts);
    heard_ = std::move(counts);
    return read;
  }

 private:
  static constexpr int kAddQObject = 3;
  static constexpr int kRemoveQObject = 4;
  static constexpr int kDeepest = 64;

  static void SetAccessibilityActive(bool active) {
    using namespace ui_thread_watch_detail;
    if (void* accessibility = platformIntegration != nullptr ? PlainAccessibility(platformIntegration) : nullptr) {
      ui_thread_watch_detail::SetAccessibilityActive(accessibility, active);
    }
  }

  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static UiThreadWatch*& Active() {
    static UiThreadWatch* active = nullptr;
    return active;
  }

  // The thread is told by its standard id: asking Qt for the current thread would make Qt's
  // object of a thread that has none yet, inside this hook.
  static void Note(const char* what, const QObject* object, bool byParent) {
    std::lock_guard lock(Mutex());
    UiThreadWatch* watch = Active();
    if (watch == nullptr || std::this_thread::get_id() == watch->uiThread_) return;
    std::string line = what;
    // Objects being made or destroyed are plain QObjects while the hooks run; their parent tells
    // whose they are.
    const QObject* named = byParent && object != nullptr && object->parent() != nullptr ? object->parent() : object;
    if (named != nullptr) {
      line += std::string(" ") + named->metaObject()->className() + " \"" + named->objectName().toStdString() + "\"";
    }
    watch->offUiThread_.push_back(std::move(line));
  }
  // Qt makes a thread's own QThread object when the thread first calls into Qt (the object has
  // no thread yet then): no object of the window. Nor is what a thread of Qt's own pool makes:
  // the raster engine draws with that pool for the user-interface thread, and a thread the pool
  // starts makes its event dispatcher. What a thread ends with is its own; only objects of the
  // user-interface thread are the window's.
  static void OnAdd(QObject* object) {
    if (object->thread() != nullptr && !OfQtsOwnPool(object->thread())) Note("QObject made under", object, true);
    CallPrevious(kAddQObject, object);
  }
  // The program starts no QThreadPool of its own: a pooled thread is Qt's.
  static bool OfQtsOwnPool(const QThread* thread) { return thread->objectName() == QLatin1String("Thread (pooled)"); }
  static void OnRemove(QObject* object) {
    if (object->thread() == UiQThread()) Note("QObject destroyed under", object, true);
    CallPrevious(kRemoveQObject, object);
  }
  static QThread*& UiQThread() {
    static QThread* thread = nullptr;
    return thread;
  }
  static void CallPrevious(int index, QObject* object) {
    quintptr previous = 0;
    {
      std::lock_guard lock(Mutex());
      if (Active() != nullptr) previous = index == kAddQObject ? Active()->previousAdd_ : Active()->previousRemove_;
    }
    if (previous != 0) reinterpret_cast<void (*)(QObject*)>(previous)(object);
  }
  static void OnUpdate(QAccessibleEvent* event) {
    Note("accessible change of", event->object(), false);
  }

  using ChildCounts = std::unordered_map<QAccessible::Id, int>;

  int Walk(QAccessibleInterface* node, int depth, ChildCounts& counts) const {
    if (node == nullptr || !node->isValid() || depth > kDeepest) return 0;
    (void)node->text(QAccessible::Name);
    (void)node->role();
    (void)node->state();
    int count = 1;
    const int children = node->childCount();
    const QAccessible::Id id = QAccessible::uniqueId(node);
    counts[id] = children;
    const auto heard = heard_.find(id);
    const int asked = std::max(children, heard != heard_.end() ? heard->second : 0);
    for (int i = 0; i < asked; ++i) count += Walk(node->child(i), depth + 1, counts);
    return count;
  }

  const std::thread::id uiThread_ = std::this_thread::get_id();  // made on the user-interface thread
  QAccessible::UpdateHandler previousUpdate_ = nullptr;
  quintptr previousAdd_ = 0;
  quintptr previousRemove_ = 0;
  std::vector<std::string> offUiThread_;
  ChildCounts heard_;  // each object's child count at the last read
};

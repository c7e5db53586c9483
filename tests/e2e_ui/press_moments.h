#pragma once

// What the window tests that press during a running operation share: the commands the
// simulator's journal heard, the tree's items, the running operation's own controls, and a watch
// that acts the moment a control comes back.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/button_states.h"
#include "vornedlg/ui_text.h"

namespace press_moments {

constexpr int kTextWaitForOther = 196;
constexpr int kTextStopRead = 7804;

inline bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// A command as the journal names it ("request 0010", "compressed 0014"), without what it carries:
// a clock set carries the time of day.
inline std::string CommandOf(const std::string& line) {
  const std::size_t name = line.find(' ');
  return line.substr(0, line.find(' ', name + 1));
}

// The commands of the journal from `from` on; one asked again at once (a missed reply, a wait
// polled) counts once.
inline std::vector<std::string> Commands(const std::vector<std::string>& journal, std::size_t from) {
  std::vector<std::string> commands;
  for (std::size_t i = from; i < journal.size(); ++i) {
    if (!Starts(journal[i], "request ") && !Starts(journal[i], "compressed ")) continue;
    const std::string command = CommandOf(journal[i]);
    if (commands.empty() || commands.back() != command) commands.push_back(command);
  }
  return commands;
}

inline std::size_t RequestsFrom(const std::vector<std::string>& journal, std::size_t from) {
  std::size_t requests = 0;
  for (std::size_t i = from; i < journal.size(); ++i) requests += Starts(journal[i], "request ") ? 1 : 0;
  return requests;
}

// Nothing the window or a page started runs.
inline bool Idle(WindowSimRig& rig) {
  return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0 &&
         rig.Window().Search().RunningWorkers() == 0 && !rig.Window().OperationHeld();
}

inline QTreeWidget& Tree(WindowSimRig& rig) {
  return *rig.Window().findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
}

// The selected item by its labels from the top; empty without a selection.
inline std::string SelectedPath(WindowSimRig& rig) {
  std::string path;
  for (const QTreeWidgetItem* item = Tree(rig).currentItem(); item != nullptr; item = item->parent()) {
    path = "/" + item->text(0).toStdString() + path;
  }
  return path;
}

// Another item than the selected one, on the same link where there is one: a docked detector's
// station, a station's docked detector; else the tree's top. Without a selection (a Search
// runs), the first item found.
inline QTreeWidgetItem* OtherItem(WindowSimRig& rig) {
  QTreeWidgetItem* selected = Tree(rig).currentItem();
  QTreeWidgetItem* root = rig.Window().RootItem();
  if (selected == nullptr) return root != nullptr && root->childCount() > 0 ? root->child(0) : nullptr;
  if (selected == root) return nullptr;
  if (selected->parent() != nullptr && selected->parent() != root) return selected->parent();
  if (selected->childCount() > 0) return selected->child(0);
  return root;
}

// A running download's Pause or Resume and Stop, and a running Read's Stop, are that operation's
// own: they act on it, and are no second operation.
inline bool OwnControlOfTheRunning(const QPushButton& button) {
  const QString caption = button.text();
  for (const int id : {ButtonText::kPauseDownload, ButtonText::kResumeDownload, ButtonText::kStopDownload,
                       kTextStopRead}) {
    if (caption == UiText(id)) return true;
  }
  return false;
}

// Runs `act` on the next turn of the event loop each time the widget becomes enabled: as soon
// as a user could click it, after the handler that enabled it has finished.
class EnabledWatch final : public QObject {
 public:
  EnabledWatch(QWidget& widget, std::function<void()> act) : act_(std::move(act)) { widget.installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::EnabledChange && static_cast<QWidget*>(watched)->isEnabled()) {
      QMetaObject::invokeMethod(this, act_, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::function<void()> act_;
};

// The first moment Read is back after the press, the first operation's end (`end`) is taken, a
// Read is pressed and everything else just after it (Presses::At): the Read is the next
// operation, the rest is refused while it runs. Read back while the window is still held (a bar
// the running operation keeps on) is pressed as a refused press (Presses::Click).
template <typename Presses>
class NextRead {
 public:
  NextRead(WindowSimRig& rig, Presses& presses, std::function<std::string()> end)
      : rig_(rig), presses_(presses), end_(std::move(end)), watch_(*rig.Button(VorneCtrl::kRead), [this] { PressIfBack(); }) {}

  bool Pressed() const { return pressed_; }
  const std::string& EndBefore() const { return endBefore_; }
  const std::string& SelectedBefore() const { return selectedBefore_; }

 private:
  void PressIfBack() {
    QPushButton* read = rig_.Button(VorneCtrl::kRead);
    if (pressed_ || !read->isEnabled() || OwnControlOfTheRunning(*read)) return;
    if (rig_.Window().OperationHeld()) {
      presses_.Click(*read, "Read back before the first operation ended");
      return;
    }
    endBefore_ = end_();
    selectedBefore_ = SelectedPath(rig_);
    read->click();
    pressed_ = true;
    presses_.At("the next Read just pressed");
  }

  WindowSimRig& rig_;
  Presses& presses_;
  std::function<std::string()> end_;
  bool pressed_ = false;
  std::string endBefore_;
  std::string selectedBefore_;
  EnabledWatch watch_;
};

}  // namespace press_moments

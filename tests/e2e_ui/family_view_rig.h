#pragma once

// The main window against dorod-instrument-sim with one detector, as the multi-gas and
// photo-ionisation view tests drive it: searched, the family's view found by its object name and
// the detector selected (which reads it); the view's controls, tabs and the journal's requests.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTabBar>

#include <string>
#include <utility>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "support/fake_prompt.h"
#include "support/widget_driver.h"
#include "vornedlg/vorne_ids.h"

template <class View>
struct FamilyViewRig {
  FamilyViewRig(std::vector<std::string> args, const char* accessCode, const char* objectName)
      : rig(std::move(args), accessCode), viewName(objectName) {}

  // Opens the window, searches, finds the view and selects the one detector; false when a step
  // fails. The family's rig then checks that its model was attached.
  bool OpenAndSelect() {
    if (!rig.Open({}) || !rig.Search() || rig.Window().RootItem()->childCount() != 1) return false;
    view = dynamic_cast<View*>(rig.Window().findChild<QWidget*>(viewName));
    if (view == nullptr) return false;
    rig.Select(rig.Window().RootItem()->child(0));
    return true;
  }
  template <class T = QWidget>
  T* Id(int id) {
    return FindById<T>(view->Config(), id);
  }
  QStringList Tabs() const {
    QStringList texts;
    for (int i = 0; i < view->TabBar()->count(); ++i) texts << view->TabBar()->tabText(i);
    return texts;
  }
  // The data of the requests of a command, in order.
  std::vector<std::string> Requests(const std::string& command) {
    std::vector<std::string> data;
    for (const std::string& line : rig.Sim().JournalLines("request " + command + " ")) {
      const std::size_t start = command.size() + 9;
      data.push_back(line.substr(start, line.find(" baud") - start));
    }
    return data;
  }

  // Save through the window into path, its messages allowed: the last box it shows.
  QString SaveTemplateTo(const QString& path) {
    FakePrompt& prompt = rig.Prompt();
    prompt.AllowMessages();
    prompt.ExpectSaveFile(path);
    rig.Press(VorneCtrl::kSave);
    EXPECT_TRUE(prompt.Done());
    return prompt.messages.isEmpty() ? QString() : prompt.messages.back();
  }
  // Load through the window from path: the boxes the load shows.
  QStringList LoadTemplateFrom(const QString& path) {
    FakePrompt& prompt = rig.Prompt();
    prompt.ExpectOpenFile(path);
    const auto shown = prompt.messages.size();
    rig.Press(VorneCtrl::kLoad);
    EXPECT_TRUE(prompt.Done());
    return QStringList(prompt.messages.begin() + static_cast<qsizetype>(shown), prompt.messages.end());
  }

  WindowSimRig rig;
  const char* viewName;
  View* view = nullptr;
};

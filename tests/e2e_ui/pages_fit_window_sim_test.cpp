// At the window's default size every page of every instrument of the demonstration fits the
// view area: no control a page shows ends past the area's visible right edge, so nothing needs
// a sideways scroll to be reached.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "e2e_ui/demo_window_walk.h"
#include "support/render_page.h"

namespace {

bool IsControl(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->text().isEmpty() || !label->pixmap().isNull();
  return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
         qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
         qobject_cast<const QAbstractItemView*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr ||
         qobject_cast<const QGroupBox*>(w) != nullptr || qobject_cast<const QTabBar*>(w) != nullptr ||
         qobject_cast<const QProgressBar*>(w) != nullptr;
}

// A list's cell widgets and editors scroll with its cells, as its columns do: the list itself
// is checked.
bool InsideList(const QWidget* w, const QWidget* view) {
  for (const QWidget* up = w->parentWidget(); up != nullptr && up != view; up = up->parentWidget()) {
    if (qobject_cast<const QAbstractItemView*>(up) != nullptr) return true;
  }
  return false;
}

int RightInWindow(const QWidget* w) { return w->mapTo(w->window(), QPoint(w->width(), 0)).x(); }

// The visible right edge of what shows w, in window coordinates: the nearest of the right edges
// of the scroll areas around it, the view area's and a page's own.
int VisibleRightEdge(const QWidget* w) {
  int edge = RightInWindow(w->window());
  for (const QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
    if (area != nullptr && area->viewport() == up) edge = std::min(edge, RightInWindow(up));
  }
  return edge;
}

// The visible controls of the view that end past the visible right edge of what shows them,
// named by class, id and text.
std::vector<std::string> ControlsPastTheRightEdge(const QWidget& view) {
  std::vector<std::string> past;
  for (const QWidget* w : view.findChildren<QWidget*>()) {
    if (!w->isVisible() || !IsControl(w) || InsideList(w, &view)) continue;
    const int right = RightInWindow(w);
    const int edge = VisibleRightEdge(w);
    if (right <= edge) continue;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) text = box->title();
    past.push_back(std::string(w->metaObject()->className()) + " " + w->objectName().toStdString() + " \"" +
                   text.left(30).toStdString() + "\" ends at " + std::to_string(right) + " > " +
                   std::to_string(edge));
  }
  return past;
}

// Checks what the view shows now, then every tab of every tab bar it shows, and the tab bars
// those tabs show in turn; each state is rendered as name, with the tabs' places appended.
void CheckEveryTab(QWidget& view, const std::string& where, const std::string& name,
                   std::set<const QTabBar*>& walked) {
  for (const std::string& control : ControlsPastTheRightEdge(view)) ADD_FAILURE() << where << ": " << control;
  RenderPage(view.window(), name, view.window()->size());
  int barNumber = 0;
  for (QTabBar* bar : view.findChildren<QTabBar*>()) {
    if (!bar->isVisible() || !walked.insert(bar).second) continue;
    ++barNumber;
    for (int tab = 0; tab < bar->count(); ++tab) {
      if (!bar->isTabEnabled(tab) || !bar->isTabVisible(tab)) continue;
      ClickTab(bar, tab);
      CheckEveryTab(view, where + " / " + bar->tabText(tab).toStdString(),
                    name + "_" + std::to_string(barNumber) + "." + std::to_string(tab), walked);
    }
  }
}

TEST(PagesFitWindowSim, NoControlOfAnyPageEndsPastTheViewAreaAtTheDefaultSize) {
  App();
  DemoWindow demo;
  const QSize size(1280, 800);
  ASSERT_TRUE(demo.OpenAndSearch(size)) << "scripts/demo_instruments.txt";
  ASSERT_EQ(demo.Window().size(), size) << "the window's least size is larger";
  demo.VisitEveryInstrument([&](std::size_t, const std::string& label, DeviceView& view) {
    std::set<const QTabBar*> walked;
    // Named by the label's end, its serial number or location: the tree's order varies.
    std::string name = label.substr(label.rfind(" - ") + 3);
    std::replace_if(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    CheckEveryTab(view, label, "pages_fit_" + name, walked);
  });
}

}  // namespace

// The demonstration as scripts/run.sh plays it: every simulated instrument of the list both
// share, each on its own port, and the program's real views. After Search, each instrument
// (docked ones too) is selected, read and its logs downloaded; then every page of its view that
// lists a datalog, events, alarms, bump tests, calibrations or station records lists at least
// one. The tree tells the instruments apart and shows every label whole at the window's default
// size.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_ui/demo_window_walk.h"
#include "support/render_page.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "views/pages/events_page.h"
#include "views/pages/single_gas_events_page.h"
#include "views/station/dlg_gx800_u_event.h"

namespace {

// Rows a page shows: the rows of its visible lists, and the sessions or reports of a tree.
int RowsShown(QWidget* page) {
  int rows = 0;
  for (QAbstractItemView* list : page->findChildren<QAbstractItemView*>()) {
    if (!list->isVisible() || list->model() == nullptr) continue;
    if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        rows += 1 + static_cast<int>(AllItems(tree->topLevelItem(i)).size());
      }
    } else {
      rows += list->model()->rowCount();
    }
  }
  return rows;
}

bool IsLogPage(QWidget* w) {
  return dynamic_cast<DatalogPage*>(w) != nullptr || dynamic_cast<EventsPage*>(w) != nullptr ||
         dynamic_cast<SingleGasEventsPage*>(w) != nullptr || dynamic_cast<CDlgGX9xxDeviceEvents*>(w) != nullptr ||
         dynamic_cast<CDlgGX800UEvent*>(w) != nullptr;
}

// Every log page the view shows now, by what names it: rows it lists. The pages of a bump test
// and calibration host are visited tab by tab.
void CollectShownPages(QWidget* view, const QString& where, std::map<std::string, int>& pages) {
  for (QWidget* w : view->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    if (auto* host = dynamic_cast<CDlgEventBumpCal*>(w)) {
      for (int tab = 0; tab < host->Tabs()->count(); ++tab) {
        ClickTab(host->Tabs(), tab);
        const int shown = host->ShownPage();
        pages[(where + " / " + host->Tabs()->tabText(tab)).toStdString()] =
            shown >= 0 ? RowsShown(host->Page(shown)) : 0;
      }
      continue;
    }
    if (dynamic_cast<CDlgGX9xxDeviceEvents*>(w) != nullptr && dynamic_cast<CDlgEventBumpCal*>(w->parentWidget())) {
      continue;  // visited through its host
    }
    if (IsLogPage(w)) pages[(where + " / " + w->metaObject()->className()).toStdString()] = RowsShown(w);
  }
}

// The view's own tabs: tab bars that are no page's.
std::vector<QTabBar*> ViewTabs(QWidget* view) {
  std::vector<QTabBar*> bars;
  for (QTabBar* bar : view->findChildren<QTabBar*>()) {
    bool inPage = false;
    for (QWidget* up = bar->parentWidget(); up != nullptr && up != view; up = up->parentWidget()) {
      inPage = inPage || dynamic_cast<BumpCalPage*>(up) != nullptr || IsLogPage(up);
    }
    if (!inPage && bar->isVisible()) bars.push_back(bar);
  }
  return bars;
}

// Pages that list nothing with the demonstration's data: the Alarm tab of a photo-ionisation
// detector's bump test and calibration page, which takes no alarm records from that detector's
// event log.
bool StaysEmpty(const std::string& label, const std::string& page) {
  return label.find("SIMPID") != std::string::npos && page == "Events / Alarm";
}

TEST(DemoWindowSim, EveryLogPageOfEveryInstrumentListsRecordsAndTheTreeShowsWholeDistinctLabels) {
  App();
  DemoWindow demo;
  // The size the labels must fit at; a rendering keeps it.
  const QSize size(1280, 800);
  ASSERT_TRUE(demo.OpenAndSearch(size)) << "scripts/demo_instruments.txt";
  CVorneDlg& window = demo.Window();
  QTreeWidgetItem* root = window.RootItem();
  ASSERT_EQ(root->childCount(), static_cast<int>(demo.InstrumentCount()));
  const std::vector<QTreeWidgetItem*> items = AllItems(root);

  // Distinct labels, each whole within its column and the visible pane.
  QCoreApplication::processEvents();
  QTreeWidget* tree = DeviceTree(window);
  RenderPage(&window, "demo_window_searched", size);
  ASSERT_EQ(window.size(), size) << "the window's least size is larger";
  std::set<QString> labels;
  for (QTreeWidgetItem* item : items) {
    EXPECT_TRUE(labels.insert(item->text(0)).second) << "twice: " << item->text(0).toStdString();
    const QRect rect = tree->visualItemRect(item);
    const int needed = tree->fontMetrics().horizontalAdvance(item->text(0));
    EXPECT_GE(rect.width(), needed) << "cut: " << item->text(0).toStdString();
    EXPECT_LE(rect.right(), tree->viewport()->width()) << "beyond the pane: " << item->text(0).toStdString();
  }
  EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "the tree scrolls sideways";

  demo.VisitEveryInstrument([&](std::size_t n, const std::string& label, DeviceView& view) {
    std::map<std::string, int> pages;
    const std::vector<QTabBar*> bars = ViewTabs(&view);
    if (bars.empty()) CollectShownPages(&view, "", pages);
    for (QTabBar* bar : bars) {
      for (int tab = 0; tab < bar->count(); ++tab) {
        if (!bar->isTabEnabled(tab) || !bar->isTabVisible(tab)) continue;
        ClickTab(bar, tab);
        CollectShownPages(&view, bar->tabText(tab), pages);
      }
    }
    for (const auto& [page, rows] : pages) {
      if (StaysEmpty(label, page)) continue;
      EXPECT_GE(rows, 1) << page;
    }
    RenderPage(&window, "demo_window_" + std::to_string(n), size);
  });
}

}  // namespace

// The demonstration as scripts/run.sh plays it: every simulated instrument of the list both
// share, each on its own port, and the program's real views. After Search, each instrument
// (docked ones too) is selected, read and its logs downloaded; then every page of its view that
// lists a datalog, events, alarms, bump tests, calibrations or station records lists at least
// one. The tree tells the instruments apart and shows every label whole at the window's default
// size.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "support/demo_instruments.h"
#include "support/render_page.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/pages/dlg_gx9xx_device_events.h"
#include "views/pages/events_page.h"
#include "views/pages/single_gas_events_page.h"
#include "views/station/dlg_gx800_u_event.h"
#include "vornedlg/item_data.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr char kAccessCode[] = "DEMOCODE";
constexpr int kPowerOffCaption = 144;

std::vector<QTreeWidgetItem*> AllItems(QTreeWidgetItem* root) {
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < root->childCount(); ++i) {
    items.push_back(root->child(i));
    for (QTreeWidgetItem* below : AllItems(root->child(i))) items.push_back(below);
  }
  return items;
}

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

void ClickTab(QTabBar* tabs, int index) {
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  QCoreApplication::processEvents();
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

DeviceView* ShownView(CVorneDlg& window) {
  for (DeviceView* view : WidgetsOfClass<DeviceView>(window)) {
    if (view->isVisible()) return view;
  }
  return nullptr;
}

TEST(DemoWindowSim, EveryLogPageOfEveryInstrumentListsRecordsAndTheTreeShowsWholeDistinctLabels) {
  App();
  const ZoneGuard zone("UTC");
  auto instruments = DemoInstruments();
  ASSERT_GE(instruments.size(), 10u) << "scripts/demo_instruments.txt";
  for (auto& options : instruments) options.insert(options.end(), {"--access-code", kAccessCode});
  WindowSimRig rig(instruments.front(), kAccessCode);
  for (std::size_t i = 1; i < instruments.size(); ++i) rig.AddSim(instruments[i]);
  ASSERT_TRUE(rig.Open({}));
  CVorneDlg& window = rig.Window();
  // The size the labels must fit at; a rendering keeps it.
  const QSize size(1280, 800);
  window.resize(size);
  window.show();
  ASSERT_TRUE(rig.Search());
  QTreeWidgetItem* root = window.RootItem();
  ASSERT_EQ(root->childCount(), static_cast<int>(instruments.size()));
  const std::vector<QTreeWidgetItem*> items = AllItems(root);

  // Distinct labels, each whole within its column and the visible pane.
  QCoreApplication::processEvents();
  auto* tree = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
  RenderPage(&window, "demo_window_searched", size);
  ASSERT_EQ(window.size(), size) << "the window's least size is larger";
  std::set<QString> labels;
  std::vector<QString> labelOrder;
  for (QTreeWidgetItem* item : items) {
    labelOrder.push_back(item->text(0));
    EXPECT_TRUE(labels.insert(item->text(0)).second) << "twice: " << item->text(0).toStdString();
    const QRect rect = tree->visualItemRect(item);
    const int needed = tree->fontMetrics().horizontalAdvance(item->text(0));
    EXPECT_GE(rect.width(), needed) << "cut: " << item->text(0).toStdString();
    EXPECT_LE(rect.right(), tree->viewport()->width()) << "beyond the pane: " << item->text(0).toStdString();
  }
  EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "the tree scrolls sideways";

  rig.Prompt().AllowMessages();
  // The family-7 station's records are report files in a folder the user picks, as the
  // demonstration offers them.
  rig.Prompt().ExpectFolder(QString::fromStdString((TestSourceDir() / "fixtures/station_reports/folder").string()));
  // An operation may rebuild the tree (a station read again lists its docked instruments
  // anew), so each instrument is found again by its label.
  for (std::size_t n = 0; n < labelOrder.size(); ++n) {
    const std::string label = labelOrder[n].toStdString();
    SCOPED_TRACE(label);
    QTreeWidgetItem* item = nullptr;
    for (QTreeWidgetItem* now : AllItems(window.RootItem())) {
      if (now->text(0) == labelOrder[n]) item = now;
    }
    ASSERT_NE(item, nullptr);
    const std::uint32_t code = item->data(0, Qt::UserRole).toUInt() & 0xFFFF0000u;  // the item's view family
    rig.Select(item);
    if (code == ViewCode::kGateway) {
      // A gateway has no view; selecting it offers its firmware upgrade.
      EXPECT_EQ(ShownView(window), nullptr);
      continue;
    }
    if (rig.Button(VorneCtrl::kRead)->isEnabled()) rig.Press(VorneCtrl::kRead);
    QPushButton* download = rig.Button(VorneCtrl::kDownload);
    // A single-gas detector's logs come with its read; its button switches it off instead, and a
    // docked one switched off leaves the tree, which is then searched again without a selection.
    const bool powerOff = download->text() == UiText(kPowerOffCaption);
    if (download->isVisible() && download->isEnabled() && !powerOff) rig.Press(VorneCtrl::kDownload);
    DeviceView* view = ShownView(window);
    const QTreeWidgetItem* current = window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree))->currentItem();
    ASSERT_NE(view, nullptr) << "status: " << rig.StatusText()
                             << "; selected: " << (current != nullptr ? current->text(0).toStdString() : "none");
    EXPECT_NE(view->GetProduct(), nullptr) << "the view shows no instrument";
    std::map<std::string, int> pages;
    const std::vector<QTabBar*> bars = ViewTabs(view);
    if (bars.empty()) CollectShownPages(view, "", pages);
    for (QTabBar* bar : bars) {
      for (int tab = 0; tab < bar->count(); ++tab) {
        if (!bar->isTabEnabled(tab) || !bar->isTabVisible(tab)) continue;
        ClickTab(bar, tab);
        CollectShownPages(view, bar->tabText(tab), pages);
      }
    }
    for (const auto& [page, rows] : pages) {
      if (StaysEmpty(label, page)) continue;
      EXPECT_GE(rows, 1) << page;
    }
    RenderPage(&window, "demo_window_" + std::to_string(n), size);
  }
  rig.CloseWindow();
}

}  // namespace

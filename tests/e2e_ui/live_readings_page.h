#pragma once

// The live readings page of the program's own multi-gas view, brought up and started as a user
// does it: a click on its tab, an interval of one second, Start.
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "controls/grid_list_ctrl_ex.h"
#include "e2e_ui/window_sim_rig.h"
#include "e2e_ui/window_sim_support.h"
#include "support/widget_driver.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/pages/dlg_device_real_data.h"

struct LiveReadingsShown {
  CDlgGX900* view = nullptr;
  CDlgDeviceRealData* page = nullptr;  // null when the view offers no live readings
};

// The window's multi-gas view of the selected detector with its live readings tab clicked and a
// reading every second; page stays null when the view holds no detector or has no such tab.
inline LiveReadingsShown ShowLiveReadings(QWidget& window) {
  LiveReadingsShown shown;
  shown.view = dynamic_cast<CDlgGX900*>(window.findChild<QWidget*>(QStringLiteral("CDlgGX900")));
  if (shown.view == nullptr || shown.view->GetMultiGas() == nullptr) return shown;
  QTabBar* tabs = shown.view->TabBar();
  const int tab = shown.view->FindTabIndex(CMultiGasViewHost::kLiveReadingsPage);
  if (tab >= tabs->count()) return shown;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
  const auto pages = WidgetsOfClass<CDlgDeviceRealData>(*shown.view);
  if (pages.size() != 1) return shown;
  shown.page = pages.front();
  FindById<QLineEdit>(shown.page, CDlgDeviceRealData::kIntervalEdit)->setText(QStringLiteral("1"));
  shown.page->OnEnChangeUpdateInterval();
  return shown;
}

// Start on the page; whether `rows` more rows of readings came.
inline bool StartLiveReadings(CDlgDeviceRealData& page, int rows) {
  const int before = page.List()->GetItemCount();
  FindById<QPushButton>(&page, CDlgDeviceRealData::kStartButton)->click();
  return WaitFor([&] { return page.List()->GetItemCount() >= before + rows; });
}

#pragma once

// The demonstration as scripts/run.sh plays it, in the real main window: every simulated
// instrument of the list both share, each on its own port. After Search, each instrument (docked
// ones too) is selected, read and its logs downloaded, and its view handed to the test.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "support/demo_instruments.h"
#include "support/recent_report_folder.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "vornedlg/item_data.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_ids.h"

inline std::vector<QTreeWidgetItem*> AllItems(QTreeWidgetItem* root) {
  std::vector<QTreeWidgetItem*> items;
  for (int i = 0; i < root->childCount(); ++i) {
    items.push_back(root->child(i));
    for (QTreeWidgetItem* below : AllItems(root->child(i))) items.push_back(below);
  }
  return items;
}

inline void ClickTab(QTabBar* tabs, int index) {
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  QCoreApplication::processEvents();
}

inline DeviceView* ShownView(CVorneDlg& window) {
  for (DeviceView* view : WidgetsOfClass<DeviceView>(window)) {
    if (view->isVisible()) return view;
  }
  return nullptr;
}

inline QTreeWidget* DeviceTree(CVorneDlg& window) {
  return window.findChild<QTreeWidget*>(QString::number(VorneCtrl::kTree));
}

class DemoWindow {
 public:
  static constexpr char kAccessCode[] = "DEMOCODE";

  DemoWindow() : instruments_(DemoInstruments()) {
    CopyReportFolderDatedRecently(TestSourceDir() / "fixtures/station_reports/folder", stationReports_.path());
    for (auto& options : instruments_) options.insert(options.end(), {"--access-code", kAccessCode});
    if (instruments_.empty()) return;
    rig_ = std::make_unique<WindowSimRig>(instruments_.front(), kAccessCode);
    for (std::size_t i = 1; i < instruments_.size(); ++i) rig_->AddSim(instruments_[i]);
  }
  ~DemoWindow() {
    if (rig_ != nullptr && opened_) rig_->CloseWindow();
  }

  std::size_t InstrumentCount() const { return instruments_.size(); }
  WindowSimRig& Rig() { return *rig_; }
  CVorneDlg& Window() { return rig_->Window(); }

  // Opens the window at size, shown, and searches; false when the list is short, a simulator
  // did not start or the search did not end.
  bool OpenAndSearch(QSize size) {
    if (InstrumentCount() < kLeastInstruments || rig_ == nullptr || !rig_->Open({})) return false;
    opened_ = true;
    Window().resize(size);
    Window().show();
    return rig_->Search();
  }

  // Selects, reads and downloads each instrument in the tree's order and hands its view to
  // visit with the item's label and its place in that order. A gateway, which has no view, is
  // checked to show none.
  void VisitEveryInstrument(const std::function<void(std::size_t, const std::string&, DeviceView&)>& visit) {
    CVorneDlg& window = Window();
    std::vector<QString> labels;
    for (QTreeWidgetItem* item : AllItems(window.RootItem())) labels.push_back(item->text(0));
    rig_->Prompt().AllowMessages();
    // The family-7 station's records are report files in a folder the user picks, as the
    // demonstration offers them.
    rig_->Prompt().ExpectFolder(QString::fromStdString(stationReports_.path().string()));
    // An operation may rebuild the tree (a station read again lists its docked instruments
    // anew), so each instrument is found again by its label.
    for (std::size_t n = 0; n < labels.size(); ++n) {
      const std::string label = labels[n].toStdString();
      SCOPED_TRACE(label);
      QTreeWidgetItem* item = nullptr;
      for (QTreeWidgetItem* now : AllItems(window.RootItem())) {
        if (now->text(0) == labels[n]) item = now;
      }
      if (item == nullptr) {
        ADD_FAILURE() << "no longer in the tree";
        continue;
      }
      const std::uint32_t code = item->data(0, Qt::UserRole).toUInt() & 0xFFFF0000u;  // the item's view family
      rig_->Select(item);
      if (code == ViewCode::kGateway) {
        // A gateway has no view; selecting it offers its firmware upgrade.
        EXPECT_EQ(ShownView(window), nullptr);
        continue;
      }
      if (rig_->Button(VorneCtrl::kRead)->isEnabled()) rig_->Press(VorneCtrl::kRead);
      QPushButton* download = rig_->Button(VorneCtrl::kDownload);
      // A single-gas detector's logs come with its read; its button switches it off instead, and
      // a docked one switched off leaves the tree, which is then searched again without a
      // selection.
      const bool powerOff = download->text() == UiText(kPowerOffCaption);
      if (download->isVisible() && download->isEnabled() && !powerOff) rig_->Press(VorneCtrl::kDownload);
      DeviceView* view = ShownView(window);
      const QTreeWidgetItem* current = DeviceTree(window)->currentItem();
      if (view == nullptr) {
        ADD_FAILURE() << "no view; status: " << rig_->StatusText()
                      << "; selected: " << (current != nullptr ? current->text(0).toStdString() : "none");
        continue;
      }
      EXPECT_NE(view->GetProduct(), nullptr) << "the view shows no instrument";
      visit(n, label, *view);
    }
  }

 private:
  static constexpr int kPowerOffCaption = 144;
  static constexpr std::size_t kLeastInstruments = 10;  // scripts/demo_instruments.txt

  const ZoneGuard zone_{"UTC"};  // first: the simulators start in it
  std::vector<std::vector<std::string>> instruments_;
  TempDir stationReports_;  // the family-7 station's report files, dated in the last days
  std::unique_ptr<WindowSimRig> rig_;
  bool opened_ = false;
};

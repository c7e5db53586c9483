#pragma once

// A device view for main-window tests: remembers what the window gives it and records the
// calls it gets, in order. Install it for every slot with TestDeviceViews (and look a slot's
// view up with TestViewOf). It holds an edit that acts on Enter (id 1000), an editable 2x2
// table (id 1003) and a page built as a dialog embedded in the view (id 1005), for what keys
// do inside a view.
#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <mutex>
#include <string>
#include <vector>

#include "views/device_view.h"
#include "views/view_factory.h"

class TestDeviceView : public DeviceView {
 public:
  explicit TestDeviceView(ViewSlot slot, QWidget* parent = nullptr) : DeviceView(parent), slot_(slot) {
    setObjectName(QString::fromLatin1(kViewNames[static_cast<int>(slot)]));
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    edit->setObjectName("1000");
    QObject::connect(edit, &QLineEdit::returnPressed, this, [this] { ++enterPresses; });
    layout->addWidget(edit);
    table = new QTableWidget(2, 2, this);
    table->setObjectName("1003");
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 2; ++column) {
        table->setItem(row, column, new QTableWidgetItem(QString::number(row * 2 + column)));
      }
    }
    layout->addWidget(table);
    page = new QDialog(this);
    page->setWindowFlags(Qt::Widget);  // a QDialog is a window unless told otherwise
    page->setObjectName("1005");
    layout->addWidget(page);
    layout->addStretch();
  }

  ViewSlot Slot() const { return slot_; }

  void AttachProduct(Product* station, Product* device) override {
    Record("AttachProduct");
    station_ = station;
    device_ = device;
  }
  void DetachProduct() override {
    Record("DetachProduct");
    station_ = nullptr;
    device_ = nullptr;
  }
  Product* GetProduct() const override { return device_; }
  Product* GetStation() const { return station_; }
  void ClearView() override { Record("ClearView"); }
  void RefreshFromProduct() override { Record("RefreshFromProduct"); }
  bool ApplyToProduct(std::string& statusText) override {
    Record("ApplyToProduct");
    statusText = applyText;
    return applyResult;
  }
  void SetDatalogOption(int state) override { datalogOption_ = state; }
  int GetDatalogOption() const override { return datalogOption_; }
  void ShowStationDatalog() override {
    Record("ShowStationDatalog");
    ++stationDatalogShown_;
  }
  void ShowStationReports(const std::string& folder) override {
    Record("ShowStationReports");
    reportsFolder_ = folder;
  }
  void SetReportsReady(bool ready) override { reportsReady_ = ready; }
  void BeginDeviceAccess() override { Record("BeginDeviceAccess"); }
  bool EndDeviceAccess() override {
    Record("EndDeviceAccess");
    return true;
  }
  void SetDriveLetter(char drive) override { Record(std::string("SetDriveLetter(") + drive + ")"); }
  void SetDiskFolder(const std::string& folder) override {
    Record("SetDiskFolder(" + folder + ")");
    diskFolder = folder;
  }
  bool LoadDisk() override {
    Record("LoadDisk");
    return onLoadDisk ? onLoadDisk(*this) : false;
  }
  void StopDiskLoad() override {
    Record("StopDiskLoad");
    if (onStopDiskLoad) onStopDiskLoad(*this);
  }

  int StationDatalogShown() const { return stationDatalogShown_; }
  const std::string& ReportsFolder() const { return reportsFolder_; }
  bool ReportsReady() const { return reportsReady_; }

  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  QLineEdit* edit = nullptr;
  QTableWidget* table = nullptr;
  QDialog* page = nullptr;
  int enterPresses = 0;
  bool applyResult = true;
  std::string applyText;
  std::string diskFolder;
  // Returns whether a load goes on in the background (see DeviceView::LoadDisk).
  std::function<bool(TestDeviceView&)> onLoadDisk;
  std::function<void(TestDeviceView&)> onStopDiskLoad;

 private:
  void Record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  ViewSlot slot_;
  Product* station_ = nullptr;
  Product* device_ = nullptr;
  int datalogOption_ = 0;
  int stationDatalogShown_ = 0;
  std::string reportsFolder_;
  bool reportsReady_ = true;
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Makes every view of the windows created while it lives a TestDeviceView.
class TestDeviceViews {
 public:
  TestDeviceViews() {
    SetDeviceViewFactory([](ViewSlot slot, QWidget* parent) -> DeviceView* { return new TestDeviceView(slot, parent); });
  }
  ~TestDeviceViews() { SetDeviceViewFactory({}); }
  TestDeviceViews(const TestDeviceViews&) = delete;
  TestDeviceViews& operator=(const TestDeviceViews&) = delete;
};

template <class Window>
TestDeviceView* TestViewOf(Window& window, ViewSlot slot) {
  return dynamic_cast<TestDeviceView*>(window.View(slot));
}

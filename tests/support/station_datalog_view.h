#pragma once

// Stands in for the station view in the main window's station slot: it attaches the station to
// a real datalog page with a gas library and forwards the window's station log calls to it.
//
//   rig.Open([&](ViewSlot slot, QWidget* parent) -> DeviceView* {
//     if (slot == ViewSlot::kGX800) return station = new StationDatalogView(parent);
//     return new DeviceView(parent);
//   });
#include <QVBoxLayout>

#include "model/station/cal_station.h"
#include "protocol/gas_lib.h"
#include "views/device_view.h"
#include "views/pages/dlg_device_datalog.h"

class StationDatalogView : public DeviceView {
 public:
  explicit StationDatalogView(QWidget* parent) : DeviceView(parent), page_(new CDlgDeviceDatalog(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
  }

  void AttachProduct(Product* station, Product* device) override {
    product_ = station != nullptr ? station : device;
    auto* model = dynamic_cast<CalStation*>(product_);
    gasLibrary_.SetType(model != nullptr && model->HasGasLibraryVersion() ? model->GetGasLibraryVersion()
                                                                         : GasLib::kDefaultType);
    page_->SetHost(Host());
    page_->AttachGX800(product_);
    page_->SetGasLibrary(&gasLibrary_);
  }
  void DetachProduct() override {
    product_ = nullptr;
    page_->ResetProducts();
  }
  Product* GetProduct() const override { return product_; }
  bool ApplyToProduct(std::string&) override { return product_ != nullptr; }
  void ShowStationDatalog() override { page_->FillTreeFromStation(); }
  void ShowStationReports(const std::string& folder) override {
    page_->SetReportsReady(false);
    page_->ListStationReports(folder);
    page_->SetReportsReady(true);
  }
  void SetReportsReady(bool ready) override { page_->SetReportsReady(ready); }

  CDlgDeviceDatalog* Page() const { return page_; }

 private:
  CDlgDeviceDatalog* page_;
  GasLib gasLibrary_;
  Product* product_ = nullptr;
};

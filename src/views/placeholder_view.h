#pragma once

#include "views/device_view.h"

class QLabel;

// Stands in for a device view that has not been built yet: remembers what it is given and
// shows the view's name.
class PlaceholderView : public DeviceView {
 public:
  PlaceholderView(const QString& viewName, QWidget* parent);

  void AttachProduct(Product* station, Product* device) override;
  void DetachProduct() override;
  Product* GetProduct() const override { return device_; }
  Product* GetStation() const { return station_; }
  void SetDatalogOption(int state) override { datalogOption_ = state; }
  int GetDatalogOption() const override { return datalogOption_; }
  void ShowStationDatalog() override { ++stationDatalogShown_; }
  void ShowStationReports(const std::string& folder) override { reportsFolder_ = folder; }
  void SetReportsReady(bool ready) override { reportsReady_ = ready; }
  int StationDatalogShown() const { return stationDatalogShown_; }
  const std::string& ReportsFolder() const { return reportsFolder_; }
  bool ReportsReady() const { return reportsReady_; }

 private:
  Product* station_ = nullptr;
  Product* device_ = nullptr;
  int datalogOption_ = 0;
  int stationDatalogShown_ = 0;
  std::string reportsFolder_;
  bool reportsReady_ = true;
};

#pragma once

#include "vornedlg/datalog_device.h"

class ModelOperations;

// The program's own log operations on the model objects of the device list. Single-gas power
// off and the family-17 detector's Clear Log are here; the session downloads and the other
// clears come with the model classes that read and clear those logs, and until then a family
// gets none (its download ends as failed, its clear says the operation is not supported).
class ProductLogDevices final : public DatalogDeviceProvider {
 public:
  explicit ProductLogDevices(ModelOperations& models) : models_(models) {}

  std::shared_ptr<DatalogDownloadDevice> DownloadDevice(const SelectedDevice& device) override;
  std::unique_ptr<DatalogClearDevice> ClearDevice(const SelectedDevice& device) override;
  std::shared_ptr<StationLogDevice> StationLog(const SelectedDevice& device) override;
  PowerOffResult PowerOff(const SelectedDevice& device) override;

 private:
  ModelOperations& models_;
};

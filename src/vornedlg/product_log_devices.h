#pragma once

#include <functional>
#include <string_view>

#include "model/product/detector_log_reader.h"
#include "vornedlg/datalog_device.h"

class ModelOperations;
class MultiGas;

// The program's own log operations on the model objects of the device list. Single-gas power
// off and the family-17 detector's Clear Log are here; the session downloads and the other
// clears come with the model classes that read and clear those logs, and until then a family
// gets none (its download ends as failed, its clear says the operation is not supported).
class ProductLogDevices final : public DatalogDeviceProvider {
 public:
  explicit ProductLogDevices(ModelOperations& models) : models_(models) {}

  // The settings flags a family's download asks (none set without a reader).
  void SetSysParaFlagReader(std::function<bool(std::string_view)> reader) { sysParaFlag_ = std::move(reader); }
  // Where the model classes' log reads report their progress (the main window's timer).
  void SetDownloadProgress(LogProgress progress) { progress_ = std::move(progress); }

  std::shared_ptr<DatalogDownloadDevice> DownloadDevice(const SelectedDevice& device) override;
  std::unique_ptr<DatalogClearDevice> ClearDevice(const SelectedDevice& device) override;
  std::shared_ptr<StationLogDevice> StationLog(const SelectedDevice& device) override;
  PowerOffResult PowerOff(const SelectedDevice& device) override;

 private:
  bool SysParaFlag(std::string_view name) const { return sysParaFlag_ && sysParaFlag_(name); }
  std::shared_ptr<DatalogDownloadDevice> MultiGasLog(const SelectedDevice& device, MultiGas& gas);

  ModelOperations& models_;
  std::function<bool(std::string_view)> sysParaFlag_;
  LogProgress progress_;
};

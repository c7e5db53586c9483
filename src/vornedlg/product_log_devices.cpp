#include "vornedlg/product_log_devices.h"

#include <glog/logging.h>

#include "model/single_gas.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"

std::shared_ptr<DatalogDownloadDevice> ProductLogDevices::DownloadDevice(const SelectedDevice&) { return nullptr; }

std::unique_ptr<DatalogClearDevice> ProductLogDevices::ClearDevice(const SelectedDevice&) { return nullptr; }

// A docked detector is reached through its station's relay; family-17 detectors are always
// linked directly.
DatalogDeviceProvider::PowerOffResult ProductLogDevices::PowerOff(const SelectedDevice& device) {
  auto* singleGas = dynamic_cast<SingleGas*>(device.singleGas);
  if (singleGas == nullptr) {
    LOG(WARNING) << "Power off: no single-gas model object for the selection";
    return PowerOffResult::kFailed;
  }
  const bool docked = device.viewCode != ViewCode::kSingleGas17 && device.station != nullptr &&
                      (device.parentStationFamily == 5 || device.parentStationFamily == 7);
  if (docked) {
    const RelayOutcome outcome = RunThroughStation(models_, *device.station, device.channel, RelayAccept::kNonZero,
                                                   [singleGas] { return singleGas->PowerOff(); });
    return outcome.result ? PowerOffResult::kDone : PowerOffResult::kFailed;
  }
  if (!models_.OpenPort(*singleGas)) return PowerOffResult::kOpenFailed;
  const bool off = singleGas->PowerOff();
  models_.ClosePort(*singleGas);
  return off ? PowerOffResult::kDone : PowerOffResult::kFailed;
}

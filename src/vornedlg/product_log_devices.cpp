/*
 * Chooses, for the item selected in the device list, the object that downloads, clears or reads
 * its log, and powers off single-gas detectors directly. The choice rests on the view code, the
 * family of the parent station and a dynamic_cast of the matching model pointer, which must agree.
 * A combination that fits no branch yields a null pointer, which callers must expect. The devices
 * made here borrow the model objects of the selection and do not own them.
 */
#include "vornedlg/product_log_devices.h"

#include <glog/logging.h>

#include "model/hcho/hcho_gas.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/single_gas/single_gas.h"
#include "vornedlg/diffusion_log_device.h"
#include "vornedlg/hcho_log_device.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/multi_gas_log_device.h"
#include "vornedlg/pid_log_device.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/station_log_device.h"

namespace {

// The diffusion detector of the selection and whether it sits in a station of family 15 or 16.
MulDiffuGas* SelectedDiffusion(const SelectedDevice& device, bool& docked) {
  // View codes other than these two leave the pointer null, and dynamic_cast of a null pointer
  // gives null again, so callers simply go on to their next family.
  Product* model = device.viewCode == ViewCode::kDiffusionMultiGas ? device.diffusionMultiGas
                   : device.viewCode == ViewCode::kFamily22        ? device.family22
                                                                    : nullptr;
  // True only with a station present, which is why callers may dereference device.station once
  // docked is set. A family-22 view is never docked.
  docked = device.viewCode == ViewCode::kDiffusionMultiGas && device.station != nullptr &&
           (device.parentStationFamily == 15 || device.parentStationFamily == 16);
  return dynamic_cast<MulDiffuGas*>(model);
}

}  // namespace

std::shared_ptr<DatalogDownloadDevice> ProductLogDevices::DownloadDevice(const SelectedDevice& device) {
  bool docked = false;
  if (auto* diffusion = SelectedDiffusion(device, docked)) {
    // The flags are put on the model before the device is made, for the docked and the direct
    // route alike.
    diffusion->SetLogFlags({SysParaFlag("GX920IntraMode"), SysParaFlag("ReadEventFlag")});
    return docked ? MakeDockedDiffusionDownloadDevice(models_, *device.station, device.channel, *diffusion, progress_)
                  : MakeDiffusionDownloadDevice(models_, *diffusion, progress_);
  }
  // Both the object's class and the view code must match; a formaldehyde pointer under another
  // view falls through to the tests below.
  if (auto* hcho = dynamic_cast<HchoGas*>(device.formaldehyde); hcho != nullptr && device.viewCode == ViewCode::kFormaldehyde) {
    return std::make_shared<HchoLogDevice>(models_, *hcho, SysParaFlag("GX670IntraMode"), progress_);
  }
  if (auto* pid = dynamic_cast<PidGas*>(device.pid); pid != nullptr && device.viewCode == ViewCode::kPid) {
    return MakePidDownloadDevice(models_, *pid, progress_);
  }
  // The view code is not tested here: MultiGasLog checks it and returns null for views it does not
  // handle.
  if (auto* multiGas = dynamic_cast<MultiGas*>(device.multiGas); multiGas != nullptr) {
    return MultiGasLog(device, *multiGas);
  }
  return nullptr;
}

// Multi-gas detectors dock only in family-12 stations.
std::shared_ptr<DatalogDownloadDevice> ProductLogDevices::MultiGasLog(const SelectedDevice& device, MultiGas& gas) {
  using Route = MultiGasLogDevice::Route;
  // Decided before the parent station is looked at, so this view uses the direct route whatever
  // the parent family is.
  if (device.viewCode == ViewCode::kMultiGas8) {
    return std::make_shared<MultiGasLogDevice>(models_, gas, Route::kFamily130000, progress_);
  }
  if (device.viewCode != ViewCode::kMultiGas) return nullptr;
  // Parent family 0 selects the direct link. Family 12 with a station selects the relay route;
  // family 12 without one, or a family such as 5, gives no device.
  if (device.parentStationFamily == 0) {
    return std::make_shared<MultiGasLogDevice>(models_, gas, Route::kFamily40000, progress_);
  }
  if (device.parentStationFamily != 12 || device.station == nullptr) return nullptr;
  return std::make_shared<MultiGasLogDevice>(models_, gas, Route::kDocked, progress_, device.station, device.channel);
}

namespace {

// Clear Log of a family-17 detector: its alarm-event log, on its own link.
class SingleGasClear final : public DatalogClearDevice {
 public:
  SingleGasClear(ModelOperations& models, SingleGas& singleGas) : models_(models), singleGas_(singleGas) {}
  // The end acts on the selected item's own view.
  std::uint32_t StartedCode() const override { return 0; }
  bool OpenLink() override { return models_.OpenPort(singleGas_); }
  bool ClearDatalog() override { return singleGas_.ClearDatalog(); }
  void CloseLink() override { models_.ClosePort(singleGas_); }

 private:
  ModelOperations& models_;
  SingleGas& singleGas_;
};

}  // namespace

std::shared_ptr<StationLogDevice> ProductLogDevices::StationLog(const SelectedDevice& device) {
  return IsStationCode(device.viewCode) ? MakeStationLogDevice(device.station) : nullptr;
}

std::unique_ptr<DatalogClearDevice> ProductLogDevices::ClearDevice(const SelectedDevice& device) {
  // Stations are handled first, so the detector tests below see only selections that are not
  // station views.
  if (IsStationCode(device.viewCode)) return MakeStationClearDevice(models_, device.station);
  bool dockedDiffusion = false;
  if (auto* diffusion = SelectedDiffusion(device, dockedDiffusion)) {
    return dockedDiffusion ? MakeDockedDiffusionClearDevice(models_, *device.station, device.channel, *diffusion)
                           : MakeDiffusionClearDevice(models_, *diffusion);
  }
  if (auto* multiGas = dynamic_cast<MultiGas*>(device.multiGas);
      multiGas != nullptr && (device.viewCode == ViewCode::kMultiGas || device.viewCode == ViewCode::kMultiGas8)) {
    const bool docked = device.viewCode == ViewCode::kMultiGas && device.parentStationFamily == 12 && device.station;
    // A detector under a parent station is refused unless the relay route applies. For example,
    // kMultiGas8 with parent family 12 leaves docked false and returns null here, rather than
    // trying a direct link.
    if (device.parentStationFamily != 0 && !docked) return nullptr;
    // The null station is what makes MultiGasLogClear open the detector's own port; the channel is
    // then not used.
    return std::make_unique<MultiGasLogClear>(models_, *multiGas, docked ? device.station : nullptr, device.channel);
  }
  if (auto* hcho = dynamic_cast<HchoGas*>(device.formaldehyde); hcho != nullptr && device.viewCode == ViewCode::kFormaldehyde) {
    return std::make_unique<HchoLogClear>(models_, *hcho);
  }
  if (auto* pid = dynamic_cast<PidGas*>(device.pid); pid != nullptr && device.viewCode == ViewCode::kPid) {
    return MakePidClearDevice(models_, *pid);
  }
  // The last family tested, so any view code still unmatched ends here without a device.
  if (device.viewCode != ViewCode::kSingleGas17) return nullptr;
  auto* singleGas = dynamic_cast<SingleGas*>(device.singleGas);
  if (singleGas == nullptr) return nullptr;
  return std::make_unique<SingleGasClear>(models_, *singleGas);
}

// A docked detector is reached through its station's relay; family-17 detectors are always
// linked directly.
DatalogDeviceProvider::PowerOffResult ProductLogDevices::PowerOff(const SelectedDevice& device) {
  auto* singleGas = dynamic_cast<SingleGas*>(device.singleGas);
  if (singleGas == nullptr) {
    LOG(WARNING) << "Power off: no single-gas model object for the selection";
    return PowerOffResult::kFailed;
  }
  // Family-17 views are excluded first, so they take the direct route even if the selection
  // carries a station of family 5 or 7.
  const bool docked = device.viewCode != ViewCode::kSingleGas17 && device.station != nullptr &&
                      (device.parentStationFamily == 5 || device.parentStationFamily == 7);
  if (docked) {
    // The relay is accepted on any nonzero answer, unlike the multi-gas clear, which insists on 1.
    // Every failure on this route is reported as kFailed; kOpenFailed comes only from the direct
    // link below.
    const RelayOutcome outcome = RunThroughStation(models_, *device.station, device.channel, RelayAccept::kNonZero,
                                                   [singleGas] { return singleGas->PowerOff(); });
    return outcome.result ? PowerOffResult::kDone : PowerOffResult::kFailed;
  }
  if (!models_.OpenPort(*singleGas)) return PowerOffResult::kOpenFailed;
  // The result is kept so that the port is closed whether or not the detector accepted the
  // command.
  const bool off = singleGas->PowerOff();
  models_.ClosePort(*singleGas);
  return off ? PowerOffResult::kDone : PowerOffResult::kFailed;
}

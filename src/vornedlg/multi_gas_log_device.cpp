#include "vornedlg/multi_gas_log_device.h"

#include <glog/logging.h>

#include <climits>

#include "model/multi_gas/multi_gas.h"
#include "protocol/instrument_id.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/relay_sequence.h"

namespace {

constexpr std::uint8_t kDatalogType = 1;
constexpr std::uint8_t kBothLogsType = 3;
constexpr int kFamilyWithEventLog = 11;

// The detector's own gas library edition decodes its blocks.
GasLib LibraryOf(const MultiGas& gas) {
  GasLib library;
  library.SetType(gas.GetGasLibraryVersion());
  return library;
}

}  // namespace

MultiGasLogDevice::MultiGasLogDevice(ModelOperations& models, MultiGas& gas, Route route, LogProgress progress,
                                     Product* station, std::uint32_t channel)
    : models_(models), gas_(gas), route_(route), progress_(std::move(progress)), station_(station),
      channel_(channel), gasLibrary_(LibraryOf(gas)) {}

bool MultiGasLogDevice::SwitchRelayToInstrument() {
  models_.SetRelayOff(*station_);
  models_.Wait(*station_, kRelaySettleTime);
  relayOn_ = models_.SetRelayOn(*station_, channel_) != 0;
  return relayOn_;
}

void MultiGasLogDevice::SwitchRelayOff() {
  relayOn_ = false;
  if (models_.SetRelayOff(*station_) == 0) LOG(INFO) << "stop relay failed";
}

bool MultiGasLogDevice::OpenLink() {
  if (route_ != Route::kDocked) return models_.OpenPort(gas_);
  if (station_ == nullptr || !models_.OpenPort(*station_)) return false;
  return SwitchRelayToInstrument();
}

bool MultiGasLogDevice::ReadLogCount() {
  (void)gas_.EnterDownloadMode();
  if (route_ != Route::kFamily130000) {
    gas_.SetDatalogType(gas_.GetCapabilityFlagB() != 0 ? kBothLogsType : kDatalogType);
    gas_.SetDatalogStartAddress(0);
    gas_.SetLogReadMode(0);
  }
  return gas_.ReadDatalogInfo(progress_);
}

DatalogDownloadDevice::Events MultiGasLogDevice::ReadEvents() {
  if (route_ == Route::kFamily130000 || gas_.GetCapabilityFlagB() == 0 || gas_.GetFlashBlockAddress1() == 0) {
    return Events::kNone;
  }
  if (!gas_.ReadEventRecords(progress_)) {
    gas_.SetLogDownloaded(false);
    return Events::kFailed;
  }
  gas_.SetLogDownloaded(true);
  return Events::kRead;
}

int MultiGasLogDevice::PrepareDatalog() {
  if (route_ == Route::kFamily130000) {
    gas_.Cleanup();  // the STEL/TWA worker ends before its sessions go
    gas_.GetDatalogSessions().clear();
  } else {
    gas_.ClearDatalogSessions();
  }
  gas_.SetDatalogType(kDatalogType);
  if (route_ != Route::kFamily130000 && !gas_.SetEncryption(true)) {
    LOG(WARNING) << "Failed to set encryption on for the datalog of instrument " << gas_.GetInstrumentId();
  }
  const std::uint32_t blocks = gas_.GetFlashBlockAddress0();
  // The download walks block indexes as int; no instrument holds more.
  if (blocks > static_cast<std::uint32_t>(INT_MAX)) {
    LOG(WARNING) << "datalog block count " << blocks << " out of range";
    return 0;
  }
  return static_cast<int>(blocks);
}

// Between the two workers a directly linked detector's link is closed and a docked one's relay
// is off. Either way the detector gets its running mode back meanwhile, and the parse worker puts
// it into the log mode again; its transfer stays encrypted for the blocks still to come.
void MultiGasLogDevice::FinishDownload() { PutBack(false); }

void MultiGasLogDevice::ResumeLink() {
  if (route_ != Route::kDocked) {
    if (models_.OpenPort(gas_)) (void)gas_.EnterDownloadMode();
    return;
  }
  if (!models_.OpenPort(*station_)) return;
  if (!SwitchRelayToInstrument()) {
    LOG(INFO) << "Can't communicate with sub device.";
    return;
  }
  (void)gas_.EnterDownloadMode();
}

// The end, on the download's worker before the operation ends: a directly linked detector's link
// is opened again to switch its encrypted transfer off; a docked one is reached only while the
// station's relay is on to it, so its transfer goes off before the relay.
void MultiGasLogDevice::CloseLink() { PutBack(true); }

void MultiGasLogDevice::PutBack(bool encryptionOff) {
  if (route_ != Route::kDocked) {
    if (gas_.IsLinkOpen()) gas_.LeaveDownloadMode();
    models_.ClosePort(gas_);
    if (encryptionOff && models_.OpenPort(gas_)) {
      (void)gas_.SetEncryption(false);  // a failure is logged there
      models_.ClosePort(gas_);
    }
    return;
  }
  if (station_ == nullptr) return;
  if (station_->IsLinkOpen() && relayOn_) {
    gas_.LeaveDownloadMode();
    if (encryptionOff) (void)gas_.SetEncryption(false);  // a failure is logged there
  }
  SwitchRelayOff();
  models_.ClosePort(*station_);
}

void MultiGasLogDevice::SwitchRelayBack() {
  if (route_ == Route::kDocked && station_ != nullptr) (void)SwitchRelayToInstrument();
}

std::span<const std::uint8_t> MultiGasLogDevice::ReadBlock(int index) {
  if (index < 0) return {};
  const auto i = static_cast<std::uint32_t>(index);
  if (!gas_.ReadLogData(progress_, i)) return {};
  const std::uint8_t* bytes = gas_.GetLogBlockData(i);
  if (bytes == nullptr) return {};
  return {bytes, gas_.GetLogBlockLength(i)};
}

std::vector<DatalogSessionGroup>& MultiGasLogDevice::Sessions() { return gas_.GetDatalogSessions(); }

// ---- Clear Log ----

std::uint32_t MultiGasLogClear::StartedCode() const {
  return InstrumentIdToFamily(gas_.GetInstrumentId()) == kFamilyWithEventLog ? ViewCode::kMultiGas
                                                                             : ViewCode::kMultiGas8;
}

bool MultiGasLogClear::OpenLink() {
  if (station_ == nullptr) return models_.OpenPort(gas_);
  if (!models_.OpenPort(*station_)) return false;
  models_.SetRelayOff(*station_);
  models_.Wait(*station_, kRelaySettleTime);
  relayOn_ = models_.SetRelayOn(*station_, channel_) == 1;
  if (!relayOn_) models_.ClosePort(*station_);
  return relayOn_;
}

bool MultiGasLogClear::ClearDatalog() { return gas_.ClearDatalog(); }

void MultiGasLogClear::CloseLink() {
  if (station_ == nullptr) {
    models_.ClosePort(gas_);
    return;
  }
  if (relayOn_ && models_.SetRelayOff(*station_) == 0) LOG(INFO) << "stop relay failed";
  relayOn_ = false;
  models_.ClosePort(*station_);
}

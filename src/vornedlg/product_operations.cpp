/*
 * Carries out the generic model operations on whichever Product object it is given. Operations
 * common to all products are forwarded directly, while family-specific ones first find the model
 * class with dynamic_cast and, if it does not fit, mostly log a warning and report failure. It
 * also keeps a stack of open link operations for each product, guarded by a mutex, so that they
 * can be ended and restarted from outside. Products are passed by reference and stay owned by the
 * caller.
 */
#include "vornedlg/product_operations.h"

#include <glog/logging.h>

#include "model/station/cal_station.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/fixed/fixed_gas.h"
#include "model/gateway/nexbo.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/product.h"
#include "model/single_gas/single_gas.h"
#include "platform/sleeper.h"
#include "utils/tool/common_com.h"

namespace {

// The model class that has this operation is not part of the program yet; refusing keeps a
// read or write from being reported as done.
bool Unavailable(const Product& product, const char* operation) {
  // The constant false lets a caller return this call directly as its own failed result.
  LOG(WARNING) << operation << " is not available for model family " << product.GetModelFamily();
  return false;
}

}  // namespace

// A null sleeper falls back to SystemSleeper(), so Wait() has one to use in either case.
ProductOperations::ProductOperations(Sleeper* sleeper)
    : sleeper_(sleeper != nullptr ? *sleeper : SystemSleeper()) {}

void ProductOperations::BeginLinkOperation(Product& product) {
  // Built before the lock is taken, so the LinkOperation constructor does not run while the mutex
  // is held.
  auto operation = std::make_unique<LinkOperation>(product);
  std::lock_guard lock(operationsMutex_);
  operations_[&product].push_back(std::move(operation));
}

void ProductOperations::EndLinkOperation(Product& product) {
  // Declared before the lock on purpose: locals are destroyed in reverse order, so the mutex is
  // released first and the LinkOperation destructor runs outside it.
  std::unique_ptr<LinkOperation> ended;
  std::lock_guard lock(operationsMutex_);
  const auto found = operations_.find(&product);
  // An end without a matching begin does nothing.
  if (found == operations_.end() || found->second.empty()) return;
  // The newest operation ends first. After two begins on the same product, one end leaves the
  // earlier operation open.
  ended = std::move(found->second.back());
  found->second.pop_back();
  // Erasing the empty stack keeps the map to products with open operations, so no stale entry
  // waits under an address that a later Product might reuse.
  if (found->second.empty()) operations_.erase(found);
}

void ProductOperations::RestartLinkOperation(Product& product) {
  // The hold lives until this function returns and so spans the end and the new begin, bridging
  // the moment between them when the old operation is gone.
  const std::shared_ptr<const void> hold = HoldLinkWait(product);
  EndLinkOperation(product);
  BeginLinkOperation(product);
}

// An operation begun on the link while it is held does not start afresh.
std::shared_ptr<const void> ProductOperations::HoldLinkWait(Product& product) {
  std::shared_ptr<DeviceEntry> link = product.GetDeviceEntry();
  // Without a device entry there is nothing to hold; callers can keep the null result like any
  // other.
  if (!link) return nullptr;
  link->silence.BeginOperation();
  // The pointer serves as a token: when its last copy goes, the deleter ends the operation begun
  // above. The captured link keeps the device entry alive until then, even if the product drops it
  // meanwhile.
  return {link.get(), [link](const DeviceEntry*) { link->silence.EndOperation(); }};
}

// Any nonzero fault counts here, while LinkNotOpened() below singles out one fault code.
bool ProductOperations::LinkFailed(const Product& product) { return product.GetLinkFault() != 0; }

bool ProductOperations::LinkNotOpened(const Product& product) { return product.GetLinkFault() == kProductNoAccess; }

void ProductOperations::InterruptLink(Product& product, bool interrupted) {
  const std::shared_ptr<DeviceEntry>& entry = product.GetDeviceEntry();
  // With no device entry there is no event to signal, and the request is dropped, not remembered
  // for a later link.
  if (entry == nullptr) return;
  if (interrupted) {
    entry->exitEvent.Set();
  } else {
    entry->exitEvent.Reset();
  }
}

void ProductOperations::SetPutBackGate(Product& product, std::function<void()> release,
                                       std::function<void()> resume) {
  product.SetPutBackGate(std::move(release), std::move(resume));
}

// These calls hand back the product's own result unchanged and log nothing here, so callers have
// to check it themselves.
bool ProductOperations::OpenPort(Product& product) { return product.OpenPort(); }
bool ProductOperations::ClosePort(Product& product) { return product.ClosePort(); }
void ProductOperations::SetBaudRate(Product& product, std::uint32_t baudRate) { product.SetBaudRate(baudRate); }
void ProductOperations::ClearThreadHandle(Product& product) { product.ClearThreadHandle(); }
std::string ProductOperations::GetProductSn(const Product& product) { return product.GetProductSn(); }
bool ProductOperations::ReadProductInfo(Product& product) { return product.ReadProductInfo(); }
bool ProductOperations::WriteProductIdentity(Product& product) { return product.WriteProductIdentity(); }
void ProductOperations::FreeRecordList(Product& station) { station.FreeRecordList(); }
std::uint8_t ProductOperations::SetRelayOff(Product& station) { return station.SetRelayOff(); }

// Channels beyond the 16-bit positions are refused like those beyond the station's list.
std::uint8_t ProductOperations::SetRelayOn(Product& p, std::uint32_t channel) {
  auto* station = dynamic_cast<CalStation*>(&p);
  if (station == nullptr) {
    Unavailable(p, "SetRelayOn");
    return 0;
  }
  // The range test comes before the narrowing cast, which would turn 0x10000 into 0 and address
  // the wrong position. The result is always 1 or 0, so callers testing for exactly 1 and those
  // testing for nonzero agree.
  return channel <= 0xFFFF && station->SetRelayOn(static_cast<std::uint16_t>(channel)) ? 1 : 0;
}
std::optional<ModelOperations::DockedAnswer> ProductOperations::IdentifyDocked(Product& p, std::uint16_t position) {
  auto* station = dynamic_cast<CalStation*>(&p);
  if (station == nullptr) {
    Unavailable(p, "IdentifyDocked");
    return std::nullopt;
  }
  const std::optional<SubDeviceRecord> docked = station->IdentifyDockedInstrument(position);
  if (!docked) return std::nullopt;
  // Takes ownership of the model that the identification hands over, so it is deleted on return.
  // Only the family and the bootloader state, copied into the answer, outlive this call.
  const std::unique_ptr<Product> owned(docked->model);
  return DockedAnswer{docked->modelFamily, docked->bootloader != 0};
}
// Only a station model holds gas bottle data that can be found corrupted.
bool ProductOperations::CheckGasChannelInfo(Product& p) {
  auto* station = dynamic_cast<CalStation*>(&p);
  // Here true means nothing needs repair, so other models pass without the warning that
  // Unavailable() would log.
  return station == nullptr || station->CheckGasChannelInfo();
}
void ProductOperations::ResetGasChannels(Product& p) {
  auto* station = dynamic_cast<CalStation*>(&p);
  if (station == nullptr) {
    Unavailable(p, "ResetGasChannels");
  } else if (!station->ResetGasChannels()) {
    // There is no return value, so a failed reset shows only in the log.
    LOG(WARNING) << "gas channels of the station could not be reset";
  }
}
bool ProductOperations::ReadSummary(Product& p) {
  // The cast also succeeds for classes derived from SingleGas, so this accepts more than plain
  // single-gas detectors.
  auto* singleGas = dynamic_cast<SingleGas*>(&p);
  return singleGas != nullptr ? singleGas->ReadSummary() : Unavailable(p, "ReadSummary");
}

std::optional<int> ProductOperations::IncompleteAlarmEvents(const Product& p) {
  const auto* singleGas = dynamic_cast<const SingleGas*>(&p);
  // An empty result covers both a model of another class and a complete event list. A returned 0
  // is therefore different: the list is incomplete and holds no events.
  if (singleGas == nullptr || !singleGas->AreAlarmEventsIncomplete()) return std::nullopt;
  return singleGas->GetAlarmEventCount();
}

std::vector<std::string> ProductOperations::FailedReadCommands(const Product& p) {
  const auto* diffusion = dynamic_cast<const MulDiffuGas*>(&p);
  return diffusion != nullptr ? diffusion->GetFailedReadCommands() : std::vector<std::string>{};
}

// These families write their diagnostic setting behind the unlock, which carries the code.
bool ProductOperations::HasAccessCodeForWrite(Product& p) {
  // Other families are let through without being asked for a code.
  if (dynamic_cast<PidGas*>(&p) == nullptr && dynamic_cast<HchoGas*>(&p) == nullptr) return true;
  return p.HasAccessCode("the configuration write is not started");
}

bool ProductOperations::WriteRtcAndSensorParameters(Product& p) {
  auto* singleGas = dynamic_cast<SingleGas*>(&p);
  return singleGas != nullptr ? singleGas->WriteRtcAndSensorParameters() : Unavailable(p, "WriteRtcAndSensorParameters");
}

void ProductOperations::ClearUnsupportedCommands(Product& p) {
  // Other models have no such list to clear here, so they are skipped without a warning.
  if (auto* singleGas = dynamic_cast<SingleGas*>(&p)) singleGas->ClearUnsupportedCommands();
}

// Stations and the other detectors answer the single-gas serial number read as well; their
// model classes derive from the single-gas one.
bool ProductOperations::ReadSerialNumber(Product& p) {
  auto* singleGas = dynamic_cast<SingleGas*>(&p);
  return singleGas != nullptr ? singleGas->ReadSerialNumber() : Unavailable(p, "ReadSerialNumber");
}
bool ProductOperations::ReadWirelessModuleType(Product& p) {
  auto* multiGas = dynamic_cast<MultiGas*>(&p);
  // The module type has no read of its own at this level; it comes with the compact product
  // information.
  return multiGas != nullptr ? multiGas->ReadCompactProductInfo() : Unavailable(p, "ReadWirelessModuleType");
}
bool ProductOperations::ReadIdentity(Product& p) {
  if (auto* multiGas = dynamic_cast<MultiGas*>(&p)) return multiGas->ReadIdentity();
  // Tried only when the model is not a MultiGas; a model that is neither is refused with a
  // warning.
  if (auto* diffusion = dynamic_cast<MulDiffuGas*>(&p)) return diffusion->ReadIdentity();
  return Unavailable(p, "ReadIdentity");
}
bool ProductOperations::ReadConfiguration(Product& p, bool throughStation) {
  // Fixed detectors take no account of throughStation; it is passed on only to the diffusion
  // models.
  if (auto* fixed = dynamic_cast<FixedGas*>(&p)) return fixed->ReadConfiguration();
  auto* diffusion = dynamic_cast<MulDiffuGas*>(&p);
  return diffusion != nullptr ? diffusion->ReadConfiguration(throughStation) : Unavailable(p, "ReadConfiguration");
}
// Nothing known about the firmware: no warning that its version could not be read.
int ProductOperations::GetWirelessState(const Product& p) {
  const auto* multiGas = dynamic_cast<const MultiGas*>(&p);
  return multiGas != nullptr ? multiGas->GetWirelessState() : 1;
}
bool ProductOperations::SwitchRunningMode(Product& p) {
  auto* diffusion = dynamic_cast<MulDiffuGas*>(&p);
  return diffusion != nullptr ? diffusion->SwitchRunningMode() : Unavailable(p, "SwitchRunningMode");
}
bool ProductOperations::SetEncryption(Product& p, bool on) {
  auto* multiGas = dynamic_cast<MultiGas*>(&p);
  return multiGas != nullptr ? multiGas->SetEncryption(on) : Unavailable(p, "SetEncryption");
}
void ProductOperations::StartStelTwaThread(Product& p) {
  if (auto* multiGas = dynamic_cast<MultiGas*>(&p)) {
    multiGas->StartStelTwaThread();
  } else {
    // The refusal cannot be returned from a void method, so the log entry is its only trace.
    Unavailable(p, "StartStelTwaThread");
  }
}
bool ProductOperations::CheckLink(Product& p) {
  auto* gateway = dynamic_cast<Nexbo*>(&p);
  return gateway != nullptr ? gateway->CheckLink() : Unavailable(p, "CheckLink");
}

void ProductOperations::Wait(Product& station, std::chrono::milliseconds duration) {
  // The station has the last word on the length: the sleep uses what WithinSilenceLimit returns,
  // not the requested duration as it stands.
  sleeper_.SleepFor(station.WithinSilenceLimit(duration), nullptr);
}

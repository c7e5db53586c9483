#include "vornedlg/product_operations.h"

#include <glog/logging.h>

#include "model/product.h"
#include "model/single_gas.h"
#include "platform/sleeper.h"

namespace {

// The model class that has this operation is not part of the program yet; refusing keeps a
// read or write from being reported as done.
bool Unavailable(const Product& product, const char* operation) {
  LOG(WARNING) << operation << " is not available for model family " << product.GetModelFamily();
  return false;
}

}  // namespace

ProductOperations::ProductOperations(Sleeper* sleeper)
    : sleeper_(sleeper != nullptr ? *sleeper : SystemSleeper()) {}

bool ProductOperations::OpenPort(Product& product) { return product.OpenPort(); }
bool ProductOperations::ClosePort(Product& product) { return product.ClosePort(); }
void ProductOperations::SetBaudRate(Product& product, std::uint32_t baudRate) { product.SetBaudRate(baudRate); }
void ProductOperations::ClearThreadHandle(Product& product) { product.ClearThreadHandle(); }
std::string ProductOperations::GetProductSn(const Product& product) { return product.GetProductSn(); }
bool ProductOperations::ReadProductInfo(Product& product) { return product.ReadProductInfo(); }
bool ProductOperations::WriteProductIdentity(Product& product) { return product.WriteProductIdentity(); }
void ProductOperations::FreeRecordList(Product& station) { station.FreeRecordList(); }
std::uint8_t ProductOperations::SetRelayOff(Product& station) { return station.SetRelayOff(); }

std::uint8_t ProductOperations::SetRelayOn(Product& station, std::uint32_t) {
  Unavailable(station, "SetRelayOn");
  return 0;
}
// Without the station model there is no gas bottle data to find corrupted.
bool ProductOperations::CheckGasChannelInfo(Product&) { return true; }
void ProductOperations::ResetGasChannels(Product& station) { Unavailable(station, "ResetGasChannels"); }
bool ProductOperations::ReadSummary(Product& p) {
  auto* singleGas = dynamic_cast<SingleGas*>(&p);
  return singleGas != nullptr ? singleGas->ReadSummary() : Unavailable(p, "ReadSummary");
}

bool ProductOperations::WriteRtcAndSensorParameters(Product& p) {
  auto* singleGas = dynamic_cast<SingleGas*>(&p);
  return singleGas != nullptr ? singleGas->WriteRtcAndSensorParameters() : Unavailable(p, "WriteRtcAndSensorParameters");
}

void ProductOperations::ClearUnsupportedCommands(Product& p) {
  if (auto* singleGas = dynamic_cast<SingleGas*>(&p)) singleGas->ClearUnsupportedCommands();
}

// Stations and the other detectors answer the single-gas serial number read as well; their
// model classes derive from the single-gas one.
bool ProductOperations::ReadSerialNumber(Product& p) {
  auto* singleGas = dynamic_cast<SingleGas*>(&p);
  return singleGas != nullptr ? singleGas->ReadSerialNumber() : Unavailable(p, "ReadSerialNumber");
}
bool ProductOperations::ReadWirelessModuleType(Product& p) { return Unavailable(p, "ReadWirelessModuleType"); }
bool ProductOperations::ReadIdentity(Product& p) { return Unavailable(p, "ReadIdentity"); }
bool ProductOperations::ReadConfiguration(Product& p, bool) { return Unavailable(p, "ReadConfiguration"); }
// Nothing known about the firmware: no warning that its version could not be read.
int ProductOperations::GetWirelessState(const Product&) { return 1; }
bool ProductOperations::SwitchRunningMode(Product& p) { return Unavailable(p, "SwitchRunningMode"); }
bool ProductOperations::CheckLink(Product& p) { return Unavailable(p, "CheckLink"); }

void ProductOperations::Wait(std::chrono::milliseconds duration) { sleeper_.SleepFor(duration, nullptr); }

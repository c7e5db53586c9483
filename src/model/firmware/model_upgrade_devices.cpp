/*
 * Turns a dialog family number into the adapters one upgrade run works through. MakeUpgradeDevices
 * takes the family's product pointer, Make casts it to the class that family expects, and the
 * device built on it forwards link, identity and relay calls to the model. The target inside each
 * device works on that same model object, so the worker and the image writer share its link state.
 * Devices hold references and own no model, so the model objects must outlive them. The families
 * are listed both in AttachedProduct and in MakeUpgradeDevices, and a new one needs its entry in
 * both.
 */
#include "model/firmware/model_upgrade_devices.h"

#include "model/diffusion/mul_diffu_gas.h"
#include "model/firmware/mul_diffu_gas_upgrade_target.h"
#include "model/firmware/multi_gas_upgrade_target.h"
#include "model/fixed/fixed_gas.h"
#include "model/fixed/fixed_write_back.h"
#include "model/hcho/hcho_gas.h"
#include "model/pid/pid_gas.h"
#include "model/firmware/nexbo_upgrade_target.h"
#include "model/firmware/single_gas_upgrade_target.h"
#include "model/product/product_result.h"
#include "model/station/cal_station.h"

namespace {

// The operations every model class offers under the same names.
template <class Model, class ModelTarget>
class ModelUpgradeDevice : public UpgradeDevice {
 public:
  // The target may take the model as a base class: StationDevice passes a CalStation to a target
  // written for SingleGas, while model_ keeps the full class for the calls only that class has.
  explicit ModelUpgradeDevice(Model& model) : model_(model), target_(model) {}

  // The target is a member, so the reference is good only as long as this device lives.
  UpgradeTarget& Target() override { return target_; }
  bool OpenPort() override { return model_.OpenPort(); }
  void ClosePort() override { model_.ClosePort(); }
  void SetBaudRate(std::uint32_t baudRate) override { model_.SetBaudRate(baudRate); }
  bool IsSerialLink() const override { return model_.IsSerialLink(); }
  void ClearCommandResult() override { model_.SetCommandResult(0); }
  bool Identify() override { return model_.Identify(); }
  bool ReadProductId() override { return model_.ReadProductId(); }
  // The model answers with a product code, not a truth value, so it is compared with kProductOk;
  // classes that report 1 for done override this.
  bool SetRelayOff() override { return model_.SetRelayOff() == kProductOk; }

 protected:
  // Protected so that the adapters below can reach the operations only their own model class has.
  Model& model_;

 private:
  ModelTarget target_;
};

using SingleGasDevice = ModelUpgradeDevice<SingleGas, SingleGasUpgradeTarget>;
using GatewayDevice = ModelUpgradeDevice<Nexbo, NexboUpgradeTarget>;

class StationDevice final : public ModelUpgradeDevice<CalStation, SingleGasUpgradeTarget> {
 public:
  using ModelUpgradeDevice::ModelUpgradeDevice;
  // The station reports its relay-off result as 1 for done.
  bool SetRelayOff() override { return model_.SetRelayOff() == 1; }
  bool SetRelayOn(std::uint16_t channel) override { return model_.SetRelayOn(channel); }
};

class MultiGasDevice final : public ModelUpgradeDevice<MultiGas, MultiGasUpgradeTarget> {
 public:
  using ModelUpgradeDevice::ModelUpgradeDevice;
  bool SetEncryption(bool on) override { return model_.SetEncryption(on); }
  std::uint8_t ReadRunningMode() override { return model_.ReadRunningMode(); }
  bool WriteRunningMode(std::uint8_t mode) override { return model_.WriteRunningMode(mode); }
  // Reading and fetching are two steps in the model. The count is taken only after a successful
  // read, so a failed read gives nothing rather than an old number, and a count of 0 stays
  // distinct from a failure.
  std::optional<std::uint16_t> ReadSensorModuleCount() override {
    if (!model_.ReadSensorModuleCount()) return std::nullopt;
    return model_.GetSubDeviceCount();
  }
  bool SelectSensorModule(std::uint16_t slot) override { return model_.SelectSensorModule(slot); }
};

// The photo-ionisation and fixed detectors: sensor modules behind their relay, matched by MCU id.
template <class Model>
class ModuleHostDevice : public ModelUpgradeDevice<Model, SingleGasUpgradeTarget> {
 public:
  using ModelUpgradeDevice<Model, SingleGasUpgradeTarget>::ModelUpgradeDevice;
  // The base class depends on the template parameter, so model_ is found only through this->.
  std::uint16_t GetSubDeviceCount() const override { return this->model_.GetSubDeviceCount(); }
  // A module is chosen by switching the host's relay to its slot; the slot number is passed on
  // unchanged.
  bool SelectSensorModule(std::uint16_t slot) override { return this->model_.SetRelayOn(slot); }
  // The model's transfer index serves as the MCU id here, so SetMcuId overwrites the very value
  // this returns.
  int GetMcuId() const override { return this->model_.GetTransferIndex(); }
  void SetMcuId(int mcuId) override { this->model_.SetTransferIndex(mcuId); }
  bool ReadMcuId(bool inBootloader) override { return this->model_.ReadMcuId(inBootloader); }
};

class PidDevice final : public ModuleHostDevice<PidGas> {
 public:
  using ModuleHostDevice::ModuleHostDevice;
  bool ReadRunMode(std::uint8_t& mode) override {
    // On a failed read the caller's mode is left untouched.
    if (!model_.ReadRunMode()) return false;
    mode = model_.GetRunMode();
    return true;
  }
  bool WriteRunMode(std::uint8_t mode) override {
    // WriteRunMode takes no argument, so the mode has to be placed in the model before the call.
    model_.SetRunModeValue(mode);
    return model_.WriteRunMode();
  }
};

class FixedDevice final : public ModuleHostDevice<FixedGas> {
 public:
  // The base is built first, so the write-back helper gets a model the adapter already refers to.
  // The question pointer may be null.
  FixedDevice(FixedGas& model, FixedSettingsStore& held, FixedHeldQuestion* question)
      : ModuleHostDevice(model), writeBack_(model, held, question) {}
  // The controller reports its relay-off result as 1 for done.
  bool SetRelayOff() override { return model_.SetRelayOff() == 1; }
  bool ResetInstrumentBaudRate() override { return model_.ResetInstrumentBaudRate(); }
  bool RestoreSettings() override { return writeBack_.WriteSettings(); }
  bool RestoreIdentity() override { return writeBack_.WriteIdentity(); }
  void ChooseHeldSettings() override { writeBack_.ChooseBeforeChange(); }
  void EndWriteBack(bool flashChanged) override { writeBack_.EndRun(flashChanged); }

 private:
  // One helper serves the whole run: the choice of held settings, both restores and the end of the
  // run go to the same object and share what it keeps.
  FixedWriteBack writeBack_;
};

class DiffusionDevice final : public ModelUpgradeDevice<MulDiffuGas, MulDiffuGasUpgradeTarget> {
 public:
  using ModelUpgradeDevice::ModelUpgradeDevice;
  bool SwitchRunningMode() override { return model_.SwitchRunningMode(); }
};

// Builds the adapter, or gives null when the slot does not hold the expected class. Additional
// arguments are passed on as references, so the settings store is shared and not copied.
template <class Device, class Model, class... More>
std::unique_ptr<UpgradeDevice> Make(Product* product, More&... more) {
  // A null product also casts to null, so an empty slot and an object of another class end alike.
  // An object of a class derived from Model passes.
  auto* model = dynamic_cast<Model*>(product);
  if (model == nullptr) return nullptr;
  return std::make_unique<Device>(*model, more...);
}

// Two separate ranges: 4 and 17 belong, 5 and 16 between them do not and are station families.
bool IsSingleGasFamily(int family) { return (family >= 1 && family <= 4) || (family >= 17 && family <= 20); }
bool IsStationFamily(int family) {
  return family == 5 || family == 7 || family == 12 || family == 15 || family == 16;
}

}  // namespace

// Gives the slot's pointer as it stands, without checking its class; Make does that. Family 22,
// for example, takes the kDiffusion slot, which is index 5.
Product* AttachedProduct(int family, const UpgradeProducts& products) {
  if (IsSingleGasFamily(family)) return products[UpgradePosition::kSingleGas];
  if (IsStationFamily(family)) return products[UpgradePosition::kStation];
  switch (family) {
    case 8: case 11: return products[UpgradePosition::kMultiGas];
    case 9: return products[UpgradePosition::kHcho];
    case 10: return products[UpgradePosition::kPid];
    case 14: case 22: return products[UpgradePosition::kDiffusion];
    case 24: return products[UpgradePosition::kGateway];
    case 26: return products[UpgradePosition::kFixed];
    default: return nullptr;
  }
}

// A family not named here leaves both pointers null, and a failed cast leaves its own pointer
// null, so a caller has to test each before use.
UpgradeDevices MakeUpgradeDevices(int family, const UpgradeProducts& products, FixedSettingsStore& held,
                                  FixedHeldQuestion* question) {
  UpgradeDevices devices;
  if (IsSingleGasFamily(family)) {
    devices.attached = Make<SingleGasDevice, SingleGas>(AttachedProduct(family, products));
    // Made independently of the attached device: either can exist without the other.
    devices.station = Make<StationDevice, CalStation>(products[UpgradePosition::kStation]);
  } else if (IsStationFamily(family)) {
    devices.attached = Make<StationDevice, CalStation>(AttachedProduct(family, products));
  } else if (family == 8 || family == 11) {
    devices.attached = Make<MultiGasDevice, MultiGas>(AttachedProduct(family, products));
  } else if (family == 9) {
    // The cast asks for HchoGas, so a plain SingleGas object in this slot gives no device, yet the
    // adapter handles it as a SingleGas since it needs nothing more.
    devices.attached = Make<SingleGasDevice, HchoGas>(AttachedProduct(family, products));
  } else if (family == 10) {
    devices.attached = Make<PidDevice, PidGas>(AttachedProduct(family, products));
  } else if (family == 14 || family == 22) {
    devices.attached = Make<DiffusionDevice, MulDiffuGas>(AttachedProduct(family, products));
    // Set only while the instrument sits in a station.
    devices.station = Make<StationDevice, CalStation>(products[UpgradePosition::kStation]);
  } else if (family == 26) {
    devices.attached = Make<FixedDevice, FixedGas>(AttachedProduct(family, products), held, question);
  } else if (family == 24) {
    devices.attached = Make<GatewayDevice, Nexbo>(AttachedProduct(family, products));
  }
  return devices;
}

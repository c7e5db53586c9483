/*
 * Adapts three instrument classes to the one interface the user-gas page works with. Each factory
 * overload picks the adapter by the product's type, and the adapter forwards gas access and the
 * write steps to that product. Steps a family does not need are empty, so the page can run the
 * same sequence for all of them. The adapters own nothing: product and owner must outlive them.
 */
#include "views/custom_gas_model.h"

#include <algorithm>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"

namespace {

// Has no owner and reports no sensors, so the relay and module steps do nothing; it is the one
// adapter with a real instrument id.
class PidGasModel final : public CustomGasModel {
 public:
  explicit PidGasModel(PidGas& product) : product_(product) {}

  Kind GetKind() const override { return Kind::kPid; }
  std::uint32_t GetInstrumentId() const override { return product_.GetInstrumentId(); }
  std::span<const MultiGasSensorRecord> GetSensors() const override { return {}; }
  bool HasOwnerProduct() const override { return false; }
  int GetCustomGasCount() const override { return product_.GetCustomGasCount(); }
  // The index is cast to an unsigned type without a check, so callers keep it between 0 and
  // GetCustomGasCount() - 1; -1 would become a huge index. The other adapters do the same.
  GasRecord GetCustomGas(int index) const override { return product_.GetCustomGas(static_cast<std::size_t>(index)); }
  void SetCustomGas(int index, const GasRecord& gas) override {
    product_.SetCustomGas(static_cast<std::size_t>(index), gas);
  }
  bool OpenPort() override { return product_.OpenPort(); }
  bool WriteCustomGas() override { return product_.WriteCustomGasParameter(); }
  void ClosePort() override { product_.ClosePort(); }
  void SetRelayOff() override {}
  void SelectSensorModule(int) override {}

 private:
  PidGas& product_;
};

// The one adapter that forwards all the write steps, including the relay and the module selection.
class MultiGasModel final : public CustomGasModel {
 public:
  MultiGasModel(Product* owner, MultiGas& product) : owner_(owner), product_(product) {}

  Kind GetKind() const override { return Kind::kMultiGas; }
  std::uint32_t GetInstrumentId() const override { return 0; }
  std::span<const MultiGasSensorRecord> GetSensors() const override {
    // The reported count is limited to kMaxSensors, so a larger number from the product cannot
    // stretch the span past that many records. The span is a view of the product's own records,
    // not a copy.
    const std::size_t count = std::min<std::size_t>(product_.GetSensorModuleCount(), MultiGas::kMaxSensors);
    return {product_.GetSensorRecords(), count};
  }
  bool HasOwnerProduct() const override { return owner_ != nullptr; }
  int GetCustomGasCount() const override { return product_.GetCustomGasCount(); }
  GasRecord GetCustomGas(int index) const override { return product_.GetCustomGas(static_cast<std::size_t>(index)); }
  void SetCustomGas(int index, const GasRecord& gas) override {
    product_.SetCustomGas(static_cast<std::size_t>(index), gas);
  }
  bool OpenPort() override { return product_.OpenPort(); }
  bool WriteCustomGas() override { return product_.WriteCustomGas(); }
  void ClosePort() override { product_.ClosePort(); }
  void SetRelayOff() override { product_.SetRelayOff(); }
  void SelectSensorModule(int module) override {
    product_.SelectSensorModule(static_cast<std::uint16_t>(module));
  }

 private:
  // Only compared with null to answer HasOwnerProduct; calls go to product_.
  Product* owner_;
  MultiGas& product_;
};

// Can have an owner like the multi-gas adapter, but its relay and module steps stay empty, so
// HasOwnerProduct being true does not mean that SetRelayOff acts.
class MulDiffuGasModel final : public CustomGasModel {
 public:
  MulDiffuGasModel(Product* owner, MulDiffuGas& product) : owner_(owner), product_(product) {}

  Kind GetKind() const override { return Kind::kDiffusion; }
  std::uint32_t GetInstrumentId() const override { return 0; }
  std::span<const MultiGasSensorRecord> GetSensors() const override {
    const auto records = product_.GetSensorRecords();
    // first() requires a count no larger than the span, so the reported sensor count is cut to the
    // records present.
    return records.first(std::min<std::size_t>(product_.GetSensorCount(), records.size()));
  }
  bool HasOwnerProduct() const override { return owner_ != nullptr; }
  int GetCustomGasCount() const override { return product_.GetCustomGasCount(); }
  GasRecord GetCustomGas(int index) const override { return product_.GetCustomGas(static_cast<std::size_t>(index)); }
  void SetCustomGas(int index, const GasRecord& gas) override {
    product_.SetCustomGas(static_cast<std::size_t>(index), gas);
  }
  bool OpenPort() override { return product_.OpenPort(); }
  bool WriteCustomGas() override { return product_.WriteCustomGas(); }
  void ClosePort() override { product_.ClosePort(); }
  void SetRelayOff() override {}
  void SelectSensorModule(int) override {}

 private:
  Product* owner_;
  MulDiffuGas& product_;
};

}  // namespace

std::unique_ptr<CustomGasModel> MakeCustomGasModel(PidGas& product) {
  return std::make_unique<PidGasModel>(product);
}

std::unique_ptr<CustomGasModel> MakeCustomGasModel(Product* owner, MultiGas& product) {
  return std::make_unique<MultiGasModel>(owner, product);
}

std::unique_ptr<CustomGasModel> MakeCustomGasModel(Product* owner, MulDiffuGas& product) {
  return std::make_unique<MulDiffuGasModel>(owner, product);
}

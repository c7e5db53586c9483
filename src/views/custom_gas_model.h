#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "protocol/gas_record.h"

class MulDiffuGas;
class MultiGas;
class PidGas;
class Product;
struct MultiGasSensorRecord;

// What the user-gas page needs of the instrument model it edits: the custom gases, the sensors
// that decide its correction-factor columns, and the steps of the write. The page orders the
// steps; one adapter per model family maps them onto the model's own calls.
class CustomGasModel {
 public:
  enum class Kind { kPid, kMultiGas, kDiffusion };

  virtual ~CustomGasModel() = default;

  virtual Kind GetKind() const = 0;
  // The photo-ionisation instrument's own id; 0 for the others.
  virtual std::uint32_t GetInstrumentId() const = 0;
  // The sensor records to look at (empty for a photo-ionisation instrument).
  virtual std::span<const MultiGasSensorRecord> GetSensors() const = 0;
  // Whether the instrument is reached through another product's link (a relay to switch).
  virtual bool HasOwnerProduct() const = 0;

  virtual int GetCustomGasCount() const = 0;
  virtual GasRecord GetCustomGas(int index) const = 0;
  virtual void SetCustomGas(int index, const GasRecord& gas) = 0;

  // The write's steps; they talk to the instrument, so they run on a worker.
  virtual bool OpenPort() = 0;
  virtual bool WriteCustomGas() = 0;
  virtual void ClosePort() = 0;
  virtual void SetRelayOff() = 0;
  virtual void SelectSensorModule(int module) = 0;
};

std::unique_ptr<CustomGasModel> MakeCustomGasModel(PidGas& product);
// owner may be null: the multi-gas instrument is then reached directly.
std::unique_ptr<CustomGasModel> MakeCustomGasModel(Product* owner, MultiGas& product);
std::unique_ptr<CustomGasModel> MakeCustomGasModel(Product* owner, MulDiffuGas& product);

#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

#include "protocol/gas_record.h"

class MultiGas;
class PidGas;
class Product;
class ViewHost;
struct MultiGasSensorRecord;

// A sensor's gas choice as the user-gas page keeps it; 0xFFFF in a gas word keeps the stored
// word when merged.
struct SensorGasSelection {
  std::uint32_t sensorIndex = 0;
  std::int16_t calibrationGas = -1;
  std::int16_t measurementGas = -1;
  std::uint32_t sensorId = 0;
};

// The user (custom) gas page of the photo-ionisation and multi-gas views, as they use it;
// blank until the real page lands.
class UserGasPage : public QWidget {
 public:
  using QWidget::QWidget;

  // The host's prompts and busy count; given before a save can happen.
  virtual void SetViewHost(ViewHost* /*host*/) {}
  virtual void AttachMultiGasWithLink(Product* /*owner*/, MultiGas* /*product*/) {}
  virtual void AttachMultiGas(MultiGas* /*product*/) {}
  virtual void AttachPidGas(PidGas* /*product*/) {}
  virtual void AttachMulDiffuGas(Product* /*owner*/, Product* /*product*/) {}
  virtual void DetachProduct() {}
  virtual void ClearList() {}
  // The list and the sensor gas selections.
  virtual void Clear() {}
  // "Save User Gas" and "Reset User Gas".
  virtual void DisableButtons() {}
  virtual void EnableButtons() {}
  virtual void MergeSensorGasSelection(SensorGasSelection /*selection*/) {}
  // Called after the page saved the user gases to the instrument (by Save or by Reset).
  virtual void SetOnUserGasesSaved(std::function<void()> /*saved*/) {}
  // Takes a value still in a cell's open editor into its row; false, after the value's check
  // message, when it is not accepted.
  virtual bool CommitOpenCell() { return true; }
  virtual void FillFromProduct() {}
  virtual void SetSensorGasSelections(const MultiGasSensorRecord* /*sensors*/, int /*count*/) {}
  virtual int GetUserGasCount() const { return 0; }
  // False when there is no entry index.
  virtual bool GetUserGas(int /*index*/, GasRecord& /*record*/) const { return false; }
  virtual void SetUserGasAt(int /*index*/, const GasRecord& /*record*/) {}
  // Into the row of its gas id minus one.
  virtual void SetUserGas(const GasRecord& /*record*/) {}
};

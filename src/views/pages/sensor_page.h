#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "protocol/gas_record.h"

class GasLib;
class Prompt;
struct MultiGasSensorRecord;
struct TemplateSensorRecord;

// What a sensor page tells the configuration page that holds it (its messages, as named calls).
class SensorPageHost {
 public:
  virtual ~SensorPageHost() = default;
  // A calibration (measurementGas false) or measurement gas was chosen.
  virtual void OnSensorGasChosen(int pageIndex, bool measurementGas, std::uint16_t gasId, std::uint32_t sensorId) = 0;
  // The display unit changed; posted, so it arrives after the current event.
  virtual void OnSensorUnitChanged(int pageIndex, int unitCode) = 0;
  // The 3-point calibration box was clicked.
  virtual void OnThreePointCalChanged(int pageIndex, bool enabled) = 0;
  // This page takes the page-wide 3-point flag (a CH4 unit change).
  virtual void OnThreePointCalRequested(int pageIndex) = 0;
};

// The sensor parameter page of the multi-gas configuration pages, one per installed sensor, as
// they use it; blank until the real page lands.
class SensorPage : public QWidget {
 public:
  using QWidget::QWidget;

  virtual void SetHost(SensorPageHost* /*host*/) {}
  // Where the page's message boxes go (the host view's prompt).
  virtual void SetPrompt(Prompt* /*prompt*/) {}
  virtual void SetGasLibrary(GasLib* /*library*/) {}
  virtual void SetLelAsMethane(bool /*on*/) {}
  virtual void SetO2AlarmMode(bool /*isSupported*/, int /*mode*/) {}
  virtual void ApplyO2AlarmMode(int /*mode*/) {}
  virtual void SwitchO2AlarmMode(bool /*inert*/) {}
  virtual void SetThreePointCalSupported(bool /*on*/) {}
  virtual void SetThreePointCalEnabled(bool /*on*/) {}
  virtual void SetThreePointCal(bool /*on*/) {}
  // Sent back in the page's calls to its host.
  virtual void SetPageIndex(int /*index*/) {}
  virtual void SetProductId(std::uint32_t /*id*/) {}
  virtual void ClearUserGases() {}
  // Sorted by gas id; replaces the one with that id.
  virtual void AddUserGas(const GasRecord& /*record*/) {}
  // Gas list kind 1, 2 or 4.
  virtual void FillGasCombos(int /*listKind*/, bool /*flag*/) {}
  virtual void SetLayoutModel(int /*productKind*/, std::uint16_t /*word*/) {}
  // The instrument's firmware version, for the layout rules.
  virtual void SetSensorVersion(const std::string& /*version*/) {}
  // The version of the sensor's module, shown in the page.
  virtual void SetModuleVersion(const std::string& /*version*/) {}
  virtual void SetSensor(const MultiGasSensorRecord& /*record*/) {}
  // Reads and checks every field into the page's record; null, with the failed field's text in
  // error, when a field does not pass.
  virtual const MultiGasSensorRecord* CollectSettings(std::string& /*error*/) { return nullptr; }
  // Strict check of the enabled fields; the page reports each failure itself.
  virtual bool ValidateAll() { return true; }
  virtual std::uint32_t GetSensorType() const { return 0; }
  virtual bool IsSameSensor(std::uint32_t /*sensorId*/, std::uint32_t /*sensorType*/, int /*realRange*/) const {
    return false;
  }
  virtual void ApplySensorUpdate(const TemplateSensorRecord& /*item*/, bool /*userGasEnabled*/) {}
  // Validation and host calls while the user types, on (1) or off (0).
  virtual void SetChangeNotify(std::uint8_t /*on*/) {}
  virtual bool HasGasSelection() const { return false; }
  virtual bool IsSpanEnabled() const { return false; }
  virtual bool IsStelEnabled() const { return false; }
  virtual bool IsTwaEnabled() const { return false; }
  // kind 0 the bump interval, any other the calibration interval.
  virtual void SetIntervalLocked(int /*kind*/, bool /*enabled*/) {}
  virtual void SetIntervals(int /*bumpDays*/, int /*calibrationDays*/, bool /*apply*/) {}

  // Field texts for the template writer.
  virtual std::string GetSensorIdText() const { return {}; }
  virtual std::string GetSensorTypeText() const { return {}; }
  virtual std::string GetSensorIndexText() const { return {}; }
  virtual std::string GetSensorSnText() const { return {}; }
  virtual std::string GetDisplayUnitText() const { return {}; }
  virtual std::string GetHighText() const { return {}; }
  virtual std::string GetLowText() const { return {}; }
  virtual std::string GetStelText() const { return {}; }
  virtual std::string GetTwaText() const { return {}; }
  virtual std::string GetLastBumpDateText() const { return {}; }
  virtual std::string GetLastCalDateText() const { return {}; }
  virtual std::string GetCalGasText() const { return {}; }
  virtual std::string GetMeasurementGasText() const { return {}; }
};

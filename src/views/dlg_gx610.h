#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "views/single_gas_form.h"

class SingleGasEventsPage;

// The configuration view of the GX610 detectors (family 17, sub-types 1 and 2): identity and
// clock, the sensor's unit, range, alarm limits and span, and the Alarm page with the kind-1
// alarms. Every check the mask selects runs before a write, so one write can show several boxes.
class CDlgGX610 : public CDlgSingleGasForm {
 public:
  explicit CDlgGX610(QWidget* parent = nullptr);
  ~CDlgGX610() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* station, Product* device) override;
  void ClearView() override { ClearControls(); }
  void ClearConfigPages() override { ClearControls(); }
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  void ClearControls();

  // Strict run of every check the mask selects (bits 0 to 4: high, low, STEL, TWA, span).
  bool ValidateAll(std::uint16_t mask) override;

  // ---- measurement units: H2S is a toxic sensor like any other here ----
  static int FindUnitSetOfSensor(std::string_view description);
  static std::string GetGasNameOfSensor(std::string_view description);
  static std::uint8_t UnitSetSize(int unitSet);

  SingleGasEventsPage* AlarmPage() const { return alarms_; }

 protected:
  int SensorUnitSet(std::string_view description) const override { return FindUnitSetOfSensor(description); }
  std::uint16_t UnitChangeDecimals(std::uint32_t oldUnit, std::uint32_t newUnit) const override;
  void ReloadEventPages(std::uint8_t unit, std::uint16_t gasId) override;
  // The fields show the unit change's decimals; the view keeps the instrument's.
  bool UnitChangeSetsDecimals() const override { return false; }
  bool ChecksDecimals() const override { return false; }
  DatalogCsvFormat DatalogFormat() const override;
  // Any template of family 0x0014, whatever its model.
  int TemplateHeaderText(std::uint32_t headerId) const override;

 private:
  void RefreshAlarmFields(const QString& unitName);
  void RefreshEvents(std::uint8_t unit);

  std::array<QLabel*, 5> alarmLabels_{};
  SingleGasEventsPage* alarms_ = nullptr;
};

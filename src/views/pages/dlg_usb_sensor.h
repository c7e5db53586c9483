#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "model/udisk/usb_sensor_settings.h"
#include "utils/kivrel/sensor_unit_list.h"

class CColorEdit;
class Prompt;
class QComboBox;
class QGridLayout;

// One sensor of a USB-disk instrument configuration: its unit (shown only), alarm limits and
// intervals. The host decides which edits may change and validates each page before writing.
class CDlgUsbSensor : public QWidget {
 public:
  // Edit mask bits, bit 0 first: calibration interval, bump interval, Low, High, STEL, TWA.
  static constexpr int kEditCount = 6;

  explicit CDlgUsbSensor(QWidget* parent = nullptr);
  ~CDlgUsbSensor() override;

  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
  void SetSensor(const UsbSensorSettings& settings);
  void SetEditMask(std::uint8_t mask);
  // 1 << i enables edit i, its complement disables it; any other mask changes nothing.
  void EnableSingleEdit(std::uint8_t mask);
  UsbSensorSettings GetSettings() const;

  bool ValidateAll();
  // Limit checks show their box in either mode; the intervals only when reporting.
  bool ValidateHigh(bool silent);
  bool ValidateLow(bool silent);
  bool ValidateStel(bool silent);
  bool ValidateTwa(bool silent);
  bool ValidateCalInterval(bool silent);
  bool ValidateBumpInterval(bool silent);

  // Whether the sensor kind packs the intervals under Low (no STEL and TWA rows).
  int LayoutTable() const { return table_; }
  int Decimals() const { return decimals_; }

 private:
  QWidget* Control(std::uint32_t id) const;
  CColorEdit* Edit(std::uint32_t id) const;
  void ApplyLayout(int table);
  float Number(std::uint32_t id) const;
  // The raw value a limit field is saved as: what the file held while the field still shows
  // the text it was filled with, otherwise the typed number as the field would show it.
  std::uint32_t LimitRaw(std::uint32_t id, std::uint32_t read) const;
  float Limit() const;
  bool RejectLimit(std::uint32_t id, int textId);
  bool ValidateAboveLimit(std::uint32_t id, int textId);
  bool ValidateInterval(std::uint32_t id, int textId, bool silent);
  Prompt& GetPrompt();

  std::map<std::uint32_t, QWidget*> controls_;
  QComboBox* unitCombo_ = nullptr;
  SensorUnitList unitRow_{};
  std::uint32_t unit_ = 0;
  std::uint16_t sensorId_ = 0;
  UsbSensorSettings read_{};
  std::map<std::uint32_t, QString> shownTexts_;  // what SetSensor put into each limit field
  int table_ = 0;
  int decimals_ = 1;
  Prompt* prompt_ = nullptr;
  std::unique_ptr<Prompt> ownPrompt_;
};

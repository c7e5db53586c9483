#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>

#include "protocol/value_codec.h"
#include "utils/kivrel/sensor_value_display.h"
#include "views/device_clock.h"
#include "vornedlg/prompt.h"

class CColorEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QSlider;
class QLineEdit;
class QTimeEdit;
class ViewHost;

// The field operations that the formaldehyde and multi-gas configuration pages share: identity
// texts, clock, password, back light, temperature unit, diagnostic switch, range and datalog
// interval. A page builds its controls in its own layout and hands them over in Fields; an
// operation on a control the page does not have does nothing (or gives the empty text).
class CCfgFieldPage : public QWidget {
 public:
  // The temperature unit codes, in the order of the temperature combo's rows.
  static constexpr int kCelsius = 10;
  static constexpr int kFahrenheit = 11;
  static constexpr int kTemperatureUnitCount = 2;

  struct Fields {
    QLineEdit* deviceName = nullptr;    // 1043
    QLineEdit* deviceModel = nullptr;   // 1038
    QLineEdit* serialNumber = nullptr;  // 1012
    QLineEdit* firmware = nullptr;      // 1015
    CColorEdit* password = nullptr;
    QDateEdit* date = nullptr;  // 1197
    QTimeEdit* time = nullptr;  // 1213
    QCheckBox* syncTime = nullptr;  // 1019
    QButtonGroup* backlight = nullptr;  // ids 0 automatic, 1 manual, 2 off
    QComboBox* temperature = nullptr;   // rows "ºC" and "ºF"
    QCheckBox* diagnostic = nullptr;
    QLineEdit* range = nullptr;  // 1074
    CColorEdit* datalogInterval = nullptr;
  };

  // Limits and message texts of a whole-number field.
  struct Bounds {
    int lower;
    int upper;
    int invalidText;
    int rangeText;
  };
  static constexpr Bounds kDatalogBounds{1, 3600, 314, 315};

  using QWidget::QWidget;

  virtual void SetViewHost(ViewHost* host) { viewHost_ = host; }
  ViewHost* GetViewHost() const { return viewHost_; }
  DeviceClock& Clock() { return clock_; }
  const DeviceClock& Clock() const { return clock_; }

  // ---- identity and texts ----
  // The four identity texts, upper case.
  void SetIdentity(const QString& name, const QString& model, const QString& serial, const QString& firmware);
  QString GetDeviceNameText() const;
  QString GetModelText() const;
  QString GetSerialNumberText() const;
  QString GetFirmwareVersionText() const;
  QString GetPasswordText() const;
  void ReadPasswordText(QString& text) const { text = GetPasswordText(); }
  QString GetRangeText() const;
  QString GetDatalogIntervalText() const;
  QString GetDeviceTimeText() const;
  // "0", "1" or "2" for the checked back-light radio, "0" when none is.
  QString GetBacklightText() const;
  // The selected row of the temperature combo, -1 without one.
  QString GetTemperatureUnitText() const;
  void SetPasswordText(const QString& text);
  void SetRangeText(const QString& text);
  // Raises the field's quiet check like any other change.
  void SetDatalogIntervalText(const QString& text);

  // ---- values ----
  int GetDiagnosticEnable() const;
  void SetDiagnosticEnable(int value);
  // The datalog interval as typed; 255 when it is no whole number.
  std::uint16_t GetDatalogInterval() const;

  // ---- clock ----
  void SetDeviceTime(const DeviceClock::Record& record) const { clock_.SetDeviceTimeFromRecord(record); }
  void SetDeviceTimeToNow() const { clock_.SetDeviceTimeToNow(); }

  // ---- hardware and display ----
  // 0, 1 and 2 check the one radio; other values change nothing.
  void SetBacklight(std::uint8_t value);
  // As SetBacklight; another value is refused with its message.
  void SetBacklightFromTemplate(int value);
  // The row of the code; a code without one leaves no selection.
  void SetTemperatureUnit(int code);
  void SetTemperatureUnitIndex(int index);
  static int GetTemperatureUnitCount() { return kTemperatureUnitCount; }

  // The layout's least size, and at least the page's dialog template in the current font.
  QSize minimumSizeHint() const override;

  // ---- concentration texts of a field given by id ----
  void SetPpmValueText(int controlId, std::uint32_t raw);
  void SetConvertedValueText(int controlId, float molecularWeight, std::uint32_t raw);
  void SetUgPerM3ValueText(int controlId, float molecularWeight, std::uint32_t raw);
  // The raw value by the unit's display rule: ppm-like units with 2 decimals, mg/m³ with 5,
  // μg/m³ with 2, ppb whole; any other unit leaves the field.
  void SetRawValueText(int controlId, std::uint32_t unit, float molecularWeight, std::uint32_t raw);
  // How SetRawValueText shows raw values of the unit; no text for a unit it leaves.
  static sensor_value_display::ShownValue RawValueDisplay(std::uint32_t unit, float molecularWeight);
  // Whether the field still shows the text SetRawValueText gave it in this unit.
  bool IsShownValueText(int controlId, std::uint32_t unit) const;
  // The raw value to write for a field SetRawValueText filled: raw itself while the field still
  // shows the text it was given in this unit, so that an unedited value goes back as read; else
  // the typed number's exact inverse in the unit. Nothing for a text that is no number or does
  // not fit.
  std::optional<std::uint32_t> RawOfValueText(int controlId, std::uint32_t unit, float molecularWeight,
                                              std::uint32_t raw) const;

  // A whole number typed without a decimal point; an empty text counts as 0.
  static bool ReadWholeNumber(const QString& text, std::int64_t& value);

 protected:
  void SetFields(const Fields& fields);
  void SetTemplateSize(int widthDlu, int heightDlu) {
    templateWidthDlu_ = widthDlu;
    templateHeightDlu_ = heightDlu;
  }
  const Fields& GetFields() const { return fields_; }
  // The identity texts, the device clock with "Sync. Time with PC" and the password with its
  // reveal toggle as the first rows of grid; gives the next free row.
  static int AddIdentityRows(QGridLayout* grid, Fields& fields);
  // LCD contrast (a 0-100 slider), language and temperature unit as rows row to row + 2 of grid.
  struct DisplayRows {
    QSlider* contrast;
    QComboBox* language;
    QLabel* temperatureLabel;
  };
  static DisplayRows AddDisplayRows(QGridLayout* grid, int row, Fields& fields);
  // The codec the page's conversions use; a page that sets units of its own keeps its own.
  virtual ValueCodec& Codec() { return GetValueCodec(); }

  // Quiet (while typing): an empty field passes, a bad one is only marked. Strict: every
  // failure shows its text and puts the focus into the field. A decimal point is refused, so
  // "1.5" is never read as 15.
  bool CheckWholeNumber(CColorEdit* edit, bool quiet, const Bounds& bounds);
  bool ValidateDatalogInterval(bool quiet) { return CheckWholeNumber(fields_.datalogInterval, quiet, kDatalogBounds); }
  void ShowMessage(const QString& text, Prompt::Icon icon);
  // Enter and Escape never close a dialog around the page.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SetFieldText(int controlId, const QString& text);

  struct ShownText {
    QString text;
    std::uint32_t unit;
  };
  std::map<int, ShownText> shownValueTexts_;  // what SetRawValueText last put into each field
  Fields fields_;
  DeviceClock clock_;
  ViewHost* viewHost_ = nullptr;
  int templateWidthDlu_ = 0;
  int templateHeightDlu_ = 0;
};

#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/multi_gas/multi_gas_record.h"
#include "utils/kivrel/sensor_summary_record.h"

class CColorEdit;
class Prompt;
class QCheckBox;
class QGroupBox;
class QLabel;
class SensorSummaryHost;

// The "Summary" tab of a multi-gas configuration page: one row per installed sensor with its
// display name and whether bump tests and calibrations are on, and one bump and one
// calibration interval that the configuration page spreads over the selected sensors. Every
// change is reported to the host at once; the page keeps its own copy of the three custom
// display names, which the host takes back before a Write.
class CDlgGX900SensorSummary : public QWidget {
 public:
  static constexpr int kRows = 6;
  static constexpr int kLayoutGX900 = 11;
  static constexpr int kLayoutGX920 = 14;
  static constexpr int kGX920Rows = 4;
  static constexpr std::array<int, kRows> kNameIds = {1248, 1251, 1254, 1259, 1261, 1262};
  static constexpr std::array<int, kRows> kBumpIds = {1330, 1333, 1336, 1339, 1342, 1480};
  static constexpr std::array<int, kRows> kCalibrationIds = {1331, 1334, 1337, 1340, 1343, 1482};
  static constexpr int kApplyToAllId = 1344;
  static constexpr int kBumpIntervalId = 1218;
  static constexpr int kCalibrationIntervalId = 1045;
  static constexpr int kApplyGroupId = 1476;
  static constexpr std::size_t kDisplayNames = 3;

  explicit CDlgGX900SensorSummary(QWidget* parent = nullptr);
  ~CDlgGX900SensorSummary() override;

  void SetHost(SensorSummaryHost* host) { host_ = host; }
  // Where the strict checks' message boxes go.
  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
  void SetInstrumentId(std::uint32_t id) { instrumentId_ = id; }
  // The apply-to-all group shows only for instrument ids whose low 16 bits, bits 12-15
  // cleared, are 2.
  void UpdateApplyGroupVisibility();

  // Rows from the installed records (layout 11 or 14; any other only resets the rows). names
  // is the instrument's table of three display names, or null; the page copies it.
  void FillFromSensors(int layout, const MultiGasSensorRecord* records, const MultiGasDisplayName* names,
                       std::uint16_t count);
  void FillFromRecord(SensorSummaryRecord record);
  // The editable rows' names copied into the page's table of three, which it returns.
  const std::array<MultiGasDisplayName, kDisplayNames>& CollectDisplayNames();
  const std::array<MultiGasDisplayName, kDisplayNames>& DisplayNames() const { return names_; }
  // Every enabled name and, with apply-to-all checked, both intervals, strictly.
  bool ValidateAll();

  // Texts for the template writer.
  std::string GetApplyToAllText() const;
  std::string GetBumpEnableText(int row) const;
  std::string GetCalibrationEnableText(int row) const;
  std::string GetBumpIntervalText() const;
  std::string GetCalibrationIntervalText() const;
  std::string GetDisplayNameText(int row) const;

  bool CheckBumpInterval(bool quiet);
  bool CheckCalibrationInterval(bool quiet);
  bool CheckDisplayName(int row, bool quiet);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Build();
  void ResetRows(bool disableEdits);
  void ShowRow(int row, const QString& name, bool editable);
  bool FindDisplayName(std::size_t sensorIndex, QString& name) const;
  void StoreDisplayName(std::size_t sensorIndex, const QString& text);
  bool CheckInterval(CColorEdit* edit, bool quiet, bool bump);
  void OnApplyToAllClicked();
  void OnNameChanged(int row);
  void OnCheckClicked(int row, int kind, bool checked);
  QString RowText(int row) const;

  SensorSummaryHost* host_ = nullptr;
  Prompt* prompt_ = nullptr;
  std::uint32_t instrumentId_ = 0;
  std::vector<MultiGasSensorRecord> records_;
  std::array<MultiGasDisplayName, kDisplayNames> names_{};
  bool hasNames_ = false;

  std::array<CColorEdit*, kRows> nameEdits_{};
  std::array<QCheckBox*, kRows> bumpBoxes_{};
  std::array<QCheckBox*, kRows> calibrationBoxes_{};
  QGroupBox* applyGroup_ = nullptr;
  QCheckBox* applyToAll_ = nullptr;
  CColorEdit* bumpInterval_ = nullptr;
  CColorEdit* calibrationInterval_ = nullptr;
};

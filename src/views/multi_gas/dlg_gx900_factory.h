#pragma once

#include <QWidget>

#include <array>
#include <span>

#include "model/multi_gas/multi_gas_record.h"

class QLineEdit;
class QTextEdit;

// The factory data tab of the multi-gas configuration page: per sensor row its serial number,
// its module version and its calibration points as text. It holds no data of its own; the
// configuration page writes into it and reads the serial numbers back.
class CDlgGX900Factory : public QWidget {
 public:
  static constexpr int kRows = 5;
  static constexpr std::array<int, kRows> kSerialIds = {1301, 1114, 1115, 1118, 1120};
  static constexpr std::array<int, kRows> kSerialLabelIds = {1312, 1314, 1316, 1317, 1318};
  static constexpr std::array<int, kRows> kVersionIds = {1306, 1076, 1078, 1083, 1086};
  static constexpr std::array<int, kRows> kDataLabelIds = {1310, 1320, 1322, 1324, 1325};
  static constexpr std::array<int, kRows> kCalibrationIds = {1124, 1125, 1126, 1127, 1128};

  explicit CDlgGX900Factory(QWidget* parent = nullptr);

  // The first count points, one line each, into the row's calibration box; a row index
  // outside 0 to 4 writes nothing.
  void SetCalibrationPoints(std::span<const MultiGasCalibrationPoint> points, int count, int row);
  // The row's serial-number text; a row index outside 0 to 4 leaves text as it was.
  void GetSensorSerialText(QString& text, int row) const;

  QLineEdit* SerialEdit(int row) const { return serials_[static_cast<std::size_t>(row)]; }
  QLineEdit* VersionEdit(int row) const { return versions_[static_cast<std::size_t>(row)]; }

 private:
  std::array<QLineEdit*, kRows> serials_{};
  std::array<QLineEdit*, kRows> versions_{};
  std::array<QTextEdit*, kRows> calibrationBoxes_{};
};

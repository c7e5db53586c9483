#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/station_report_text.h"

// What a certificate shows, as read from a station report: texts, which rows show, the lists
// with their columns and cells. The dialog puts it on its controls; printing reads it again.

// A cell or caption: a UI text (textId, when not 0) followed by text, or text alone; shown in
// capitals when upperCase is set (a UI text in the user's language).
struct ContentCell {
  int textId = 0;
  std::string text;
  bool upperCase = false;
  bool operator==(const ContentCell&) const = default;
};

struct ContentColumn {
  int textId = 0;         // caption, 0 for none
  double fraction = 0.0;  // share of the list's client width; kRestOfWidth for what is left
  bool centred = false;
  static constexpr double kRestOfWidth = -1.0;
};

struct ContentList {
  std::vector<ContentColumn> columns;
  std::vector<std::vector<ContentCell>> rows;  // each row has one cell per column

  void AddRow() { rows.emplace_back(columns.size()); }
  // Sets a cell of an existing row; a column the list does not have is ignored.
  void Set(std::size_t row, std::size_t column, ContentCell cell) {
    if (row < rows.size() && column < rows[row].size()) rows[row][column] = std::move(cell);
  }
};

// One sensor section of a multi-sensor report; texts cut to the widths the certificate keeps.
struct ReportSensorRecord {
  static constexpr std::size_t kTypeWidth = 9, kSpanGasWidth = 15, kReadingWidth = 15, kResultWidth = 15,
                               kSerialWidth = 17;
  int sensorNumber = 0;  // the header's digit
  std::string sensorType;
  std::string spanGas;
  std::string reading;
  std::string result;  // behind the section's bump result key, or "N/A"
  std::string serialNumber;
  bool operator==(const ReportSensorRecord&) const = default;
};

// One gas of a "Gas info" item.
struct ReportGasEntry {
  static constexpr std::size_t kNameWidth = 31, kConcentrationWidth = 15;
  std::string gasName;
  std::string concentration;
  bool operator==(const ReportGasEntry&) const = default;
};

struct CertificateContent {
  // Unset: the report had no test time, and the dialog stays as laid out.
  std::optional<station_report::ReportDate> date;  // the test date (the picker takes it at 01:01:01)

  // 0: keep the layout's text.
  int titleId = 0;
  int peopleHeadingId = 0;
  int resultHeadingId = 0;
  std::optional<ContentCell> result;  // in upper case
  int brandId = 0;
  std::optional<std::string> model;
  std::optional<std::string> serialNumber;

  // Unset until the reader reached the buzzer and LED items.
  std::optional<bool> buzzerRowShown;
  std::string buzzer;  // in upper case
  std::optional<bool> ledRowShown;
  ContentCell led;            // the value in upper case or "NO TEST"
  bool ledRowMovesUp = false;  // into the hidden buzzer row's place

  bool IsBumpReport = false;
  bool HasCalibrationResult = false;
  bool HasBuzzerResult = false;
  bool HasLedResult = false;

  // Lists; unset when the reader stopped before filling them.
  std::optional<ContentList> sensorList;
  std::optional<ContentList> gasList;  // kind 0
  std::optional<ContentList> monitorKitList;
  std::optional<ContentList> missingPartsList;
  // The gas bottle lists 1468, 1469 and 1473: two for kinds 1, 2 and 6, up to three for the
  // instrument records' kinds 3 to 5.
  std::optional<ContentList> inletGasLists[3];
  int gasListCount = 0;  // the bottle lists in use (records only)

  // What the lists were made of.
  std::vector<ReportGasEntry> GasPairs;  // kind 0: the pairs of its "Gas info:" item
  std::vector<ReportSensorRecord> ReportSensors;
  std::vector<ReportGasEntry> ReportGasEntries;
  std::vector<bool> GasMixFlags;
};

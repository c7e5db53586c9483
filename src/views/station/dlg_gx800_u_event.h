#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "communication/station_event_files.h"
#include "datalog/default_datalog_tables.h"

class AlarmEventListModel;
class Prompt;
class QPushButton;
class QTableView;
class ViewHost;

// The "Alarm" page of a docking station's USB disk: the alarms in the instrument event files
// below the disk's LOGS folder, newest first, and their export as a CSV file.
class CDlgGX800UEvent : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kListId = 1122;
  static constexpr int kExportButton = 1084;
  static constexpr int kSaveUserGasButton = 1081;
  static constexpr std::array<int, 4> kRadioIds = {1191, 1194, 1196, 1199};
  static constexpr int kChineseLanguage = 4;

  explicit CDlgGX800UEvent(QWidget* parent = nullptr);
  ~CDlgGX800UEvent() override;

  // The main window (prompts); without one the page asks the user itself.
  void SetHost(ViewHost* host) { host_ = host; }
  void SetDriveLetter(char drive) { drive_ = drive; }
  // The disk's mount folder; the page reads nothing before it has one.
  void SetDiskFolder(std::filesystem::path mountFolder) { mountFolder_ = std::move(mountFolder); }
  // The system's primary language (4 Chinese); taken from the locale by default.
  void SetSystemLanguage(int primaryLanguage) { systemLanguage_ = primaryLanguage; }

  // The disk's LOGS folder, made when missing.
  std::filesystem::path GetDrivePath() const;
  // Lists the event files; true when any.
  bool ScanEventFiles();
  // Scans and, when event files were found, reads them into the list (else the list keeps its
  // rows).
  void LoadEvents();
  void ShowEvents();
  void ReadEventFiles();
  void DecodeEventFile(std::span<const std::uint8_t> image) { events_.DecodeEventFile(image); }
  static StationEventFiles::Format ClassifySensor(std::uint16_t sensorId) {
    return StationEventFiles::ClassifySensor(sensorId);
  }
  void FillEventList();
  void ClearView();
  void OnBnClickedExport();

  QTableView* List() const { return list_; }
  const AlarmEventListModel& ListModel() const { return *model_; }
  QPushButton* ExportButton() const { return export_; }
  const StationEventFiles& Events() const { return events_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void InitEventColumns();
  void ApplyColumnWidths();
  Prompt& Boxes() const;

  QTableView* list_;
  AlarmEventListModel* model_;
  QPushButton* export_;
  DefaultDatalogTables tables_;
  StationEventFiles events_{tables_};
  ViewHost* host_ = nullptr;
  char drive_ = 0;
  std::filesystem::path mountFolder_;
  int systemLanguage_;
};

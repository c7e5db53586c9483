#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "datalog/default_datalog_tables.h"
#include "controls/list_text_model.h"
#include "datalog/event_page_csv.h"

class CEditGridListCtrl;
class MulDiffuGas;
class MultiGas;
class PidGas;
class Product;
class Prompt;
class QMenu;
class ReportDialogOpener;
class ViewHost;
struct RecordCertificateInstrument;

// One page of the multi-gas event host: alarm events, bump tests or calibrations of an
// instrument as rows of list 1134. Every record shown is kept by value so that the rows can be
// rebuilt in another unit; each row holds the index of its record as item data, so sorting
// moves rows only and a row always names its record.
class CDlgGX9xxDeviceEvents : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kListId = 1134;
  static constexpr int kExportCommand = 32777;
  static constexpr int kCertificateCommand = 32776;
  // Page kinds.
  static constexpr int kAlarmsWithUser = 0;
  static constexpr int kBumps = 1;
  static constexpr int kCalibrations = 2;
  static constexpr int kAlarms = 3;
  // Serial texts of general events are cut to this many characters, the records' serial text
  // to kRecordSerialMax.
  static constexpr std::size_t kGeneralSerialMax = 12;
  static constexpr std::size_t kRecordSerialMax = 15;
  // Certificate layouts by instrument.
  static constexpr int kPidCertificate = 3;
  static constexpr int kMultiGasCertificate = 4;
  static constexpr int kDiffusionCertificate = 5;

  // An alarm of an event file with the serial number of the instrument that wrote it.
  using GeneralEvent = DatalogGeneralEvent;
  // Which record list the rows show; the item data of a row indexes that list.
  enum class RowSource { kNone, kAlarms, kGeneral, kBumps, kCalibrations };

  explicit CDlgGX9xxDeviceEvents(QWidget* parent = nullptr);
  ~CDlgGX9xxDeviceEvents() override;

  void AttachPidGas(PidGas* product);
  void AttachMultiGas(MultiGas* product);
  void AttachMulDiffuGas(MulDiffuGas* product);
  void DetachProduct();
  // The main window's prompts and certificate dialogs; without one the page asks the user
  // directly and opens no certificate.
  void SetHost(ViewHost* host) { host_ = host; }

  void SetupColumns(int pageKind, int family);
  // The list always fills the page (a layout keeps it there).
  void ResizeList(int height, int width);
  // Positions outside the list change nothing.
  void SetSensorUnit(unsigned position, std::uint8_t unitId);
  void SetSensorUnits(std::vector<std::uint8_t> units) { units_ = std::move(units); }
  void SetCertificateEnabled(bool enabled) { certificateEnabled_ = enabled; }
  bool IsCertificateEnabled() const { return certificateEnabled_; }

  void AddAlarmEvent(DatalogAlarmRecord record, std::string_view serial);
  void AddBumpEvent(DatalogBumpRecord record);
  void AddCalibrationEvent(DatalogCalibrationRecord record);
  // Kept for FillGeneralEvents; no row is added.
  void AddGeneralEvent(DatalogAlarmRecord record, std::string_view serial);
  void FillGeneralEvents();
  // Rebuilds the rows of kind 0 (alarms), 1 (bumps) or 2 (calibrations) from their records.
  void FillBumpCalEvents(int kind);
  void ClearRecords(int kind);
  void ClearAll();

  // Sorts the rows; true when the list may show the sort mark.
  virtual bool SortColumn(int column, bool ascending);
  // A header click: the same column turns the direction, another starts ascending.
  virtual void OnHeaderClick(int column);

  // The type of the record (classified and stored when the instrument did not give it) and its
  // text id.
  int GetCalibrationTypeText(DatalogCalibrationRecord& record, std::uint8_t* type = nullptr) const;
  void ClassifyCalibrationType(DatalogCalibrationRecord& record) const;
  // The scale that GetReadingText reads as "%LEL of 500000 steps".
  static constexpr std::uint32_t GetLelFactor() { return 0xFFFFFFFFu; }

  // Commands of the context menu: the page's records as a CSV file, and the certificate of the
  // focused record's day.
  virtual void OnExportEventLog();
  virtual void OnGenerateCertificate();
  // The certificate groups around the record of the focused row (whatever the rows' order);
  // true when the group is not empty.
  bool CollectBumpGroup(std::vector<DatalogBumpRecord>& group) const;
  bool CollectCalibrationGroup(std::vector<DatalogCalibrationRecord>& group) const;
  // What the export writes for the page as it stands.
  EventPageCsvSource ExportSource();
  // The context menu at a point of the list's viewport (what a right click opens); null when
  // the page opens none.
  QMenu* OpenContextMenu(const QPoint& position);

  CEditGridListCtrl* List() const { return list_; }
  int GetPageKind() const { return pageKind_; }
  int GetFamily() const { return family_; }
  RowSource GetRowSource() const { return rowSource_; }
  const std::vector<std::uint8_t>& GetSensorUnits() const { return units_; }
  const std::vector<DatalogAlarmRecord>& GetAlarmRecords() const { return alarms_; }
  const std::vector<GeneralEvent>& GetGeneralEvents() const { return general_; }
  const std::vector<DatalogBumpRecord>& GetBumpRecords() const { return bumps_; }
  const std::vector<DatalogCalibrationRecord>& GetCalibrationRecords() const { return calibrations_; }
  const std::vector<DatalogBumpRecord>& GetBumpGroup() const { return bumpGroup_; }
  const std::vector<DatalogCalibrationRecord>& GetCalibrationGroup() const { return calibrationGroup_; }
  const std::string& GetRecordSerial() const { return recordSerial_; }
  QSize sizeHint() const override;
  // Column widths in pixels for a list client width.
  static std::vector<int> ColumnWidths(int pageKind, int family, int clientWidth);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Format {
    std::uint8_t unit;
    std::uint16_t decimals;
  };
  Format FormatOf(std::uint16_t sensorId) const;
  Format CalibrationRebuildFormat(std::uint16_t sensorId) const;
  static Format SensorIdFormat(std::uint16_t sensorId);
  class SharedAlarmTexts;
  void FormatAlarm(DatalogAlarmRecord& record, Format format, SharedAlarmTexts& texts) const;
  void BeginRows(RowSource source);
  void EndListUpdate();
  void AppendRow(std::size_t recordIndex, const QStringList& cells);
  void AppendAlarmRow(const DatalogAlarmRecord& record, std::size_t index, const QString& serial, int layout,
                      SharedAlarmTexts& texts);
  void AppendBumpRow(const DatalogBumpRecord& record, std::size_t index);
  void AppendCalibrationRow(DatalogCalibrationRecord& record, std::size_t index, const QString& reading);
  void ApplyColumnWidths();
  void WidenForCells(int row, const QStringList& texts);
  int CompareRows(int column, int a, int b) const;
  std::vector<std::int64_t> RowSortKeys(int column) const;
  bool IsTimeColumn(int column) const;
  bool RecordTime(int row, DatalogRawTime* out) const;
  void OnContextMenu(const QPoint& position);
  void KeepRecordSerial(const std::string& serial);
  // The index of the focused row's record in the list the rows show; none without a focused
  // row of that list.
  std::optional<std::size_t> FocusedRecord(RowSource source) const;
  // The instrument a layout names: kinds 1 and 2 take any, the alarm layouts no PidGas.
  const Product* ExportInstrument() const;
  RecordCertificateInstrument CertificateInstrument() const;
  void ShowNotOfInstrument();
  Prompt& Boxes() const;
  ReportDialogOpener& Opener() const;

  CEditGridListCtrl* list_;
  // The widest cell text of each column, so that no share cuts a date or user id.
  struct CellWidth {
    int pixels = 0;
    qsizetype characters = 0;  // of the longest text measured
  };
  std::vector<CellWidth> cellWidths_;
  // Rows made since BeginRows, added to the list by EndListUpdate.
  std::vector<ListTextModel::NewRow> pendingRows_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  // The rows' keys while a sort by number or time runs.
  std::vector<std::int64_t> sortKeys_;
  std::vector<DatalogAlarmRecord> alarms_;
  std::vector<GeneralEvent> general_;
  std::vector<DatalogBumpRecord> bumps_;
  std::vector<DatalogCalibrationRecord> calibrations_;
  std::vector<DatalogBumpRecord> bumpGroup_;
  std::vector<DatalogCalibrationRecord> calibrationGroup_;
  std::string recordSerial_;
  std::vector<std::uint8_t> units_;
  DatalogGasLib gasLibrary_;
  int family_ = 0;
  PidGas* pid_ = nullptr;
  MultiGas* multi_ = nullptr;
  MulDiffuGas* diffusion_ = nullptr;
  int pageKind_ = kAlarms;
  bool certificateEnabled_ = true;
  RowSource rowSource_ = RowSource::kNone;
  QPointer<QMenu> menu_;
  ViewHost* host_ = nullptr;
};

#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "datalog/datalog_alarm_record.h"
#include "datalog/datalog_bump_record.h"
#include "datalog/datalog_calibration_record.h"
#include "datalog/default_datalog_tables.h"
#include "controls/list_text_model.h"
#include "datalog/event_file_alarm.h"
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
// rebuilt in another unit, the alarms of event files in their compact form with their serials
// kept once; each row holds the index of its record as item data, so sorting
// moves rows only and a row always names its record. The rows keep no texts: a cell's text is
// made from its record when the list asks for it.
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
  // Kept for FillGeneralEvents; no row is added. The general events of a page come from one
  // set of tables.
  void AddGeneralEvent(const DatalogAlarmRecord& record, std::string_view serial);
  // Room for that many more general events, ahead of a file's worth of them.
  void ReserveGeneralEvents(std::size_t more);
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
  // The general events in the rows' order once filled, each made again from its compact form.
  std::vector<GeneralEvent> GetGeneralEvents() const;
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
  class SensorFormats;
  // Rows of the source from now on; room for that many.
  void BeginRows(RowSource source, std::size_t rows = 0);
  void EndListUpdate();
  // How a calibration row shows its reading: as added (the gas text, or "not available" for a
  // failed one), or as rebuilt in a unit (a %LEL share, or the gas text).
  enum class Reading : std::uint8_t { kAsAdded, kRebuiltGas, kRebuiltLel };
  void AppendRow(std::size_t recordIndex, Reading reading = Reading::kAsAdded);
  // The text of a cell of the row showing the record.
  QString CellText(qint64 recordIndex, int column) const;
  QString AlarmCell(const DatalogAlarmRecord& record, int layout, int column, const std::string* serial) const;
  QString BumpCell(const DatalogBumpRecord& record, int column) const;
  QString CalibrationCell(const DatalogCalibrationRecord& record, Reading reading, int column) const;
  // What a cell's width depends on, found without making its text: the widest value of a
  // group of cells lies at its smallest or greatest size. None where only the text tells.
  struct WidthKey {
    std::uint64_t group = 0;
    std::int64_t size = 0;
  };
  std::optional<WidthKey> CellWidthKey(std::size_t recordIndex, int column) const;
  void ApplyColumnWidths();
  void WidenForRows(int firstRow);
  std::vector<int> SortedRows(int column, bool ascending) const;
  bool IsTimeColumn(int column) const;
  bool RecordTime(std::size_t recordIndex, DatalogRawTime* out) const;
  void OnContextMenu(const QPoint& position);
  void KeepRecordSerial(const std::string& serial);
  // The index of the serial in generalSerials_, added when new.
  std::uint32_t GeneralSerialIndex(std::string_view serial);
  void ClearGeneralEvents();
  // Newest first, each in its sensor's format.
  void FormatAndSortGeneralEvents();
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
    // The sizes met so far in each group of cells.
    struct Sizes {
      std::uint64_t group;
      std::int64_t least;
      std::int64_t most;
    };
    std::vector<Sizes> sizes;
    // Whether a cell of this key may be wider than any met before; keeps its size.
    bool Widens(const WidthKey& key);
  };
  std::vector<CellWidth> cellWidths_;
  // Rows made since BeginRows, added to the list by EndListUpdate: their records' indexes.
  std::vector<qint64> pendingRows_;
  // By record index of the rows shown: the row's number and how a calibration shows its reading.
  struct RecordRow {
    std::uint32_t number = 0;
    Reading reading = Reading::kAsAdded;
  };
  std::vector<RecordRow> recordRows_;
  int sortColumn_ = -1;
  bool ascending_ = true;
  std::vector<DatalogAlarmRecord> alarms_;
  std::vector<EventFileAlarm> general_;
  // The serials and the tables of the general events; the serials' indexes.
  std::vector<std::string> generalSerials_;
  std::unordered_map<std::string, std::uint32_t> generalSerialIndexes_;
  const DatalogTables* generalTables_ = nullptr;
  // The general events the export writes, made when it starts.
  std::vector<GeneralEvent> exportedGeneral_;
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

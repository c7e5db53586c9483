#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "datalog/default_datalog_tables.h"
#include "model/single_gas/event_log_csv.h"
#include "platform/local_time.h"
#include "views/pages/single_gas_events_page.h"

class CListCtrl;
class Prompt;
class QMenu;

// What the GX600 event pages and the GX610 alarm page share: one list 1134 of the decoded
// records the host adds, kept by value so that a unit change can show them again; columns as
// fractions of the list's width; a context menu (only while the list has rows) whose one
// command exports the page's event log to CSV. The GX610 page changes a few things through the
// hooks below.
class CDlgSingleGasEvents : public SingleGasEventsPage {
  Q_OBJECT

 public:
  static constexpr int kListId = 1134;
  static constexpr int kExportCommand = 32777;
  static constexpr int kOpenFailedText = 189;
  static constexpr int kExportedText = 190;
  static constexpr std::size_t kUserNameBytes = 15;
  using Clock = std::function<LocalTime()>;

  explicit CDlgSingleGasEvents(QWidget* parent = nullptr);
  ~CDlgSingleGasEvents() override;

  void SetHost(ViewHost* host) override { host_ = host; }
  void AttachProduct(SingleGas* product) override { product_ = product; }
  void SetGasId(std::uint16_t gasId) override { gasId_ = gasId; }
  void UpdateColumnWidths(int layout) override;
  void ClearEvents() override;
  void AddAlarmRow(DatalogAlarmRecord record, bool keep) override;
  void AddBumpRow(DatalogBumpRecord record) override;
  void AddCalibrationRow(DatalogCalibrationRecord record) override;
  void LoadEvents(std::uint8_t unitId, std::uint16_t decimals, std::uint16_t gasId) override;
  void RedrawList() override;

  // The export of command 32777.
  void OnExportEventLog();
  // The present moment of the remaining-life line (local time by default).
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // Column widths in pixels for a list client width.
  std::vector<int> ColumnWidths(int layout, int clientWidth) const;
  int GetLayout() const { return layout_; }
  int GetRowCount() const { return rowCount_; }
  std::uint8_t GetUnitId() const { return unitId_; }
  const std::string& GetUserName() const { return userName_; }
  CListCtrl* List() const { return list_; }

 protected:
  // The GX610 page: Duration before Time, the five-column export, a flash after a unit change.
  virtual bool DurationBeforeTime() const { return false; }
  virtual bool FiveColumnExport() const { return false; }
  virtual void AfterLoadEvents() {}
  void StoreUserName(std::string_view name);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColumnWidths();
  QString UserCell(const DatalogAlarmRecord& record) const;
  void ShowContextMenu(const QPoint& position);
  Prompt& Boxes() const;
  EventLogSource Source() const;
  EventLogPage PageData() const;

  CListCtrl* list_;
  ViewHost* host_ = nullptr;
  SingleGas* product_ = nullptr;
  std::vector<DatalogAlarmRecord> alarms_;
  std::vector<DatalogBumpRecord> bumps_;
  std::vector<DatalogCalibrationRecord> calibrations_;
  std::vector<int> rowKinds_;
  std::uint16_t gasId_ = 0;
  std::string userName_;
  int layout_ = kAlarmLayout;
  std::uint8_t unitId_ = 0;
  int rowCount_ = 0;
  DatalogGasLib gasLibrary_;
  DefaultDatalogTables tables_;
  Clock clock_;
  QPointer<QMenu> menu_;
};

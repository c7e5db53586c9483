#pragma once

#include <QPointer>

#include <array>
#include <functional>
#include <vector>

#include "datalog/default_datalog_tables.h"
#include "model/product/event_list_csv.h"
#include "model/product/sampling_record_csv.h"
#include "views/pages/events_page.h"

class CListCtrl;
class Prompt;
class QMenu;
class QPushButton;
class QRadioButton;

// The event log page: in event mode a three-column list of event entries with four filter
// radios and a CSV export; in sampling mode the sampling records of the attached formaldehyde
// or photo-ionisation product, decoded from its log samples, with their CSV export. Reads only
// what the product already holds; everything runs on the user-interface thread.
class CDlgDeviceEvents : public EventsPage {
  Q_OBJECT

 public:
  static constexpr int kListId = 1122;
  static constexpr int kAllRadio = 1191;
  static constexpr int kAlarmRadio = 1194;
  static constexpr int kInformationRadio = 1196;
  static constexpr int kWarningRadio = 1199;
  static constexpr int kExportEventLog = 32777;
  static constexpr int kExportAllEventLog = 32778;
  static constexpr int kGenerateCertificate = 32776;
  static constexpr int kExportAllSamplingRecords = 32770;
  static constexpr int kNoFilter = 5;
  using Clock = std::function<LocalTime()>;

  explicit CDlgDeviceEvents(QWidget* parent = nullptr);
  ~CDlgDeviceEvents() override;

  void SetHost(ViewHost* host) override { host_ = host; }
  void AttachGX670(HchoGas* product, int layout) override;
  void AttachGX680(PidGas* product, int layout) override;
  void AttachRQ130(MultiGas* product) override;
  void ResetProducts() override;
  void ClearView() override;
  void LoadEvents(int unitId) override;

  // Nothing in this program produces event entries; tests hand the page its list.
  void SetEventList(std::vector<EventEntry> entries) { events_ = std::move(entries); }
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  void OnExportEventLog();
  void OnExportAllEventLog();
  void OnExportAllSamplingRecords();

  int GetFilterKind() const { return filterKind_; }
  bool IsSamplingMode() const { return sampling_; }
  std::uint32_t GetUnitCode() const { return unitCode_; }
  CListCtrl* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LayOut(int layout);
  void LayOutEvents();
  void LayOutSampling();
  void ApplyColumnWidths();
  void OnFilterClicked(int kind);
  void SetFilterChecks(int kind);
  void RefillByFilter(int kind);
  void ShowContextMenu(const QPoint& position);
  void ExportEventsCsv(int kind);
  // The sampling-record file of the attached instrument.
  std::string SamplingCsv() const;
  std::vector<LogSample> CollectSamples(bool exporting) const;
  std::string Text(int id) const;
  Prompt& Boxes() const;

  CListCtrl* list_;
  std::array<QRadioButton*, 4> radios_{};
  QPushButton* saveUserGas_;
  QPushButton* resetUserGas_;
  ViewHost* host_ = nullptr;
  PidGas* pid_ = nullptr;
  MultiGas* multiGas_ = nullptr;
  HchoGas* hcho_ = nullptr;
  std::vector<EventEntry> events_;
  bool sampling_ = false;
  int filterKind_ = kNoFilter;
  std::uint32_t unitCode_ = 7;
  DefaultDatalogTables tables_;
  Clock clock_;
  QPointer<QMenu> menu_;
};

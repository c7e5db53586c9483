#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QPointer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "communication/station_report_list.h"
#include "communication/udisk_report_files.h"
#include "datalog/datalog_sensor_lookup.h"
#include "platform/local_time.h"
#include "model/multi_gas/multi_gas_record.h"
#include "views/hold_follower.h"
#include "views/pages/datalog_page.h"
#include "views/pages/datalog_record_list_model.h"

class CMultiLineHeaderGridCtrl;
class CalStation;
class DatalogCsvStream;
struct DatalogTextLine;
class DiskReportLoader;
class ViewHost;
class CRevolvCDlg;
class MulDiffuGas;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

// The datalog page: the sessions of the attached instrument as a tree, the selected session as
// a record list (formaldehyde, photo-ionisation, RQ130 and diffusion detectors) or as the
// multi-gas grid with STEL and TWA (GX900), and a text pane for reports. The two filter combos
// and the three buttons belong to station and USB-disk sources. Which controls show follows the
// page's state alone and is set again after every change of it (ApplyVisibility).
//
// The page reads the product's session list only on the user-interface thread and keeps no
// reference to it between events: the list and the grid hold copies of the session they show.
class CDlgDeviceDatalog : public DatalogPage {
  Q_OBJECT

 public:
  static constexpr int kTreeId = 1100;
  static constexpr int kListId = 1136;
  static constexpr int kReportPaneId = 1181;
  static constexpr int kLastLabelId = 1478;
  static constexpr int kLastDaysId = 1088;
  static constexpr int kDaysLabelId = 1479;
  static constexpr int kFilterLabelId = 1390;
  static constexpr int kFilterId = 1117;
  static constexpr int kCertificateId = 1077;
  static constexpr int kExportId = 1080;
  static constexpr int kSummaryId = 1079;
  static constexpr int kExportSingleCommand = 32774;
  static constexpr int kExportWholeCommand = 32775;
  static constexpr int kCertificateCommand = 32776;

  struct LastDaysRow {
    std::int16_t days;
    const char* text;
  };
  static const std::vector<LastDaysRow>& LastDaysTable();
  struct FilterRow {
    int id;
    int textId;
  };
  static const std::vector<FilterRow>& FilterTable();

  explicit CDlgDeviceDatalog(QWidget* parent = nullptr);
  ~CDlgDeviceDatalog() override;

  // ---- host operations ----
  void AttachGX900(MultiGas* product) override;
  void AttachGX680(PidGas* product) override;
  void AttachGX920(Product* product) override;
  void AttachRQ130(MultiGas* product) override;
  void AttachGX670(HchoGas* product) override;
  void AttachGX800(Product* station);
  void SetGasLibrary(GasLib* library) override { gasLibrary_ = library; }
  void ResetProducts() override;
  void ClearView() override;
  void SetSessions(std::vector<DatalogSessionGroup> sessions) override;
  void FillTreeFromProduct() override;
  void FillTreeFiltered(int sessionIndex) override;
  void SetBrowsingEnabled(bool enabled) override;
  void SetReportsReady(bool ready) { reportsReady_ = ready; }
  bool GetReportsReady() const { return reportsReady_; }
  void SetDriveLetter(char drive);
  // The controls that read from a station follow the window's hold from then on.
  void SetHost(ViewHost* host) override;

  // ---- station reports ----
  // Lists the attached station's log files (family 16) or text records through the two filters.
  void FillTreeFromStation();
  // Lists the report files of a folder through the two filters (stations of other families).
  void ListStationReports(const std::filesystem::path& folder);
  const std::vector<ReportListEntry>& ReportList() const { return reportList_; }
  const std::filesystem::path& ReportFolder() const { return reportFolder_; }
  // A family-16 log file being read from the station for the selection.
  bool IsLogFileReadRunning() const { return logFileReading_; }

  // ---- the CSV exports ----
  // The selected session or station record (also the Export button), every session or record,
  // and the GX900's multi-gas layouts of the two.
  void OnExportSingleDatalog();
  void OnExportWholeDatalog();
  void OnExportMultiGasSession();
  void OnExportMultiGasDatalog();

  // ---- certificates and the summary ----
  void OnBnClickedCertificate();
  void OnGenerateCertificate();
  void OnBnClickedSummary();

  // ---- USB-disk reports ----
  enum LoaderState : int { kLoaderIdle = 0xFF, kLoaderListing = 1, kLoaderDone = 2 };
  // The disk's mount folder; the drive letter only names it.
  void SetDiskFolder(std::filesystem::path folder) { diskFolder_ = std::move(folder); }
  // Lists the disk's reports in the tree on a thread of its own; a running listing ends first.
  // The host has raised the busy count: the listing lowers it once and reports its end through
  // the host, however it ends.
  void StartDiskLoad();
  // Ends a running listing at its next entry; the tree keeps what was listed.
  void StopDiskLoad();
  int GetLoaderState() const { return loaderState_; }
  bool IsDiskListingReady() const { return diskListingReady_; }
  const std::vector<ReportFileEntry>& DiskEntries() const { return diskEntries_; }
  // The present moment of the Last-days filter (local time by default).
  void SetClock(std::function<LocalTime()> clock) { clock_ = std::move(clock); }
  // Tests: what each listing runs before each entry (DiskReportLoader::Events::entryGate).
  void SetDiskListingGate(std::function<void(std::size_t, const std::atomic<bool>&)> gate) {
    listingGate_ = std::move(gate);
  }
  // Shows the please-wait window over the middle of the main window, progress 0.
  void CenterBusyWindow();

  // Date order by a POSIX locale name instead of the environment's.
  void SetDateLocale(std::string localeName);

  // ---- state, for the hosts and the tests ----
  std::int16_t GetLastDays() const { return lastDays_; }
  int GetFilterId() const { return filterId_; }
  int GetSelectedIndex() const { return selectedIndex_; }
  int GetPendingSession() const { return pendingSession_; }
  int GetListColumnCount() const { return listColumnCount_; }
  QTreeWidget* Tree() const { return tree_; }
  QTableView* List() const { return list_; }
  DatalogRecordListModel* ListModel() const { return listModel_; }
  QTextEdit* TextPane() const { return text_; }
  CMultiLineHeaderGridCtrl* RecordGrid() const { return grid_; }
  CRevolvCDlg* BusyWindow() const { return busy_; }
  const DatalogSensorLookup& Lookup() const { return lookup_; }

  // The label of session k of a list: "k+1 start (rows)".
  QString SessionLabel(const std::vector<DatalogSessionGroup>& sessions, int k) const;

 private:
  // The first attached instrument product's sessions, null when none is attached.
  std::vector<DatalogSessionGroup>* Source() const;
  bool HasInstrumentProduct() const;
  void AttachInstrument(double factor);
  void ClearProducts();
  void BuildLookup();
  void ReadFilterSettings();

  void OnTreeSelectionChanged();
  // The item data of the selected tree item; -1 without one.
  int SelectedItemIndex() const;
  int StationFamily() const;
  CalStation* LogFileStation() const;
  std::vector<DatalogTextLine>* StationRecords() const;
  void RefillStationList();
  void AddStationItem(int index, const std::string& label);
  void ShowStationText(const std::string& text);
  void ShowStationRecord(int index);
  std::string ShapedRecordText(int index) const;
  // A selection of a family-16 station's log file reads it as an operation of the main window.
  void StartLogFileRead(int index);
  void ReadLogFile(int index);
  // texts: the station texts the read was for (stationTexts_ when it began).
  void OnLogFileRead(int index, bool read, std::string text, int texts);
  void RunSummary();
  // Off while an operation holds the main window: the controls that read from a station.
  void ApplyHold();
  void ShowReportEntry(int index);
  bool ReadListedReport(int index, std::string& text);
  void OpenCertificate(int kind, const std::string& text);
  void OpenDiskCertificate(bool command);
  void ShowDiskEntry(int index);
  void RefillTreeFromDisk();
  void OnDiskEntries(ReportDiskKind kind, std::vector<ReportFileEntry> entries, std::filesystem::path folder);
  void OnLastDaysChanged(int row);
  void OnFilterChanged(int row);
  void ApplyVisibility();
  // The report folder's list and the log file text read last, of the station attached so far.
  void ForgetStationTexts();
  void FitTreeToLabels();

  // Asks for the file and streams the export into it; false when it could not be written.
  bool ExportToChosenFile(const std::function<void(DatalogCsvStream&)>& write, int doneTextId);
  void ShowNothingExported();
  const Product* InstrumentProduct() const;
  void WriteReportHeader(DatalogCsvStream& out, bool whole) const;
  bool StationExportText(int index, std::string& name, std::string& report);
  std::string WirelessUserId() const;
  std::string WirelessSiteId() const;

  void FillRecordList();
  DatalogSource InstrumentSource() const;
  bool IsWirelessPid() const;
  void ShowMultiGasSession();
  void ShowSessionWithPageStelTwa(int session);
  void OnSessionReport(int session, int answer);
  void ShowGrid(const DatalogSessionGroup& session, bool readOnly);
  void CreateRecordGrid();
  void DestroyRecordGrid();
  void DropPendingSession();

  QMenu* BuildMenu(bool withExportSingle, bool withCertificate);
  void ShowListMenu(const QPoint& at);
  void ShowGridMenu();
  void ShowTextMenu(const QPoint& at);

  HchoGas* hcho_ = nullptr;
  PidGas* pid_ = nullptr;
  MultiGas* gx900_ = nullptr;
  MultiGas* rq130_ = nullptr;
  MulDiffuGas* diffusion_ = nullptr;
  Product* station_ = nullptr;
  // The station's family as attached: an operation's worker rewrites the record meanwhile, so
  // the page, and its hold watch above all, never reads it from there.
  int stationFamily_ = -1;
  GasLib* gasLibrary_ = nullptr;

  DatalogSensorLookup lookup_;
  std::vector<MultiGasSensorRecord> sensorRecords_;  // the grid's copy
  std::vector<DatalogSessionGroup> sessionMarkers_;
  std::vector<ReportListEntry> reportList_;
  std::filesystem::path reportFolder_;
  // The last family-16 log file read for a selection, as shown (-1: none).
  int logFileIndex_ = -1;
  std::string logFileText_;
  bool logFileReading_ = false;
  // Counts the station texts forgotten: a read begun for texts since forgotten shows nothing.
  int stationTexts_ = 0;
  bool browsing_ = true;
  HoldFollower hold_;
  std::string dateLocale_;

  std::int16_t lastDays_ = 0;
  int filterId_ = 0;
  int selectedIndex_ = -1;
  int pendingSession_ = -1;
  // The session the grid shows with its STEL and TWA (-1: none).
  int shownSession_ = -1;
  int listColumnCount_ = 0;
  int baseColumnWidth_ = 0;
  int valueColumnWidth_ = 0;
  bool reportsReady_ = false;
  char driveLetter_ = '\xFF';

  QTreeWidget* tree_;
  QTableView* list_;
  DatalogRecordListModel* listModel_;
  QTextEdit* text_;
  QVBoxLayout* content_;
  CMultiLineHeaderGridCtrl* grid_ = nullptr;
  QWidget* filterRow_;
  QLabel* lastLabel_;
  QComboBox* lastDaysCombo_;
  QLabel* daysLabel_;
  QLabel* filterLabel_;
  QComboBox* filterCombo_;
  QPushButton* certificate_;
  QPushButton* export_;
  QPushButton* summary_;
  // Holds the Summary button alone: off while the window is held and a station's files are read.
  QWidget* summaryHold_;
  CRevolvCDlg* busy_;

  ViewHost* host_ = nullptr;
  std::filesystem::path diskFolder_;
  // The disk the listed entries are on: a later load of a disk without reports leaves the tree,
  // whose entries are still read from their own disk.
  std::filesystem::path entriesFolder_;
  ReportDiskKind diskKind_ = ReportDiskKind::kNone;
  std::vector<ReportFileEntry> diskEntries_;
  int loaderState_ = kLoaderIdle;
  bool diskListingReady_ = false;
  int loadGeneration_ = 0;
  // One flag per load whose end has not given the busy count back yet; the end's posted call
  // and the page's destruction clear it, whichever comes first, so the count is lowered once
  // even when the host drops posted calls as the window closes.
  std::vector<std::shared_ptr<bool>> loadsOwingBusy_;
  std::function<LocalTime()> clock_;
  std::function<void(std::size_t, const std::atomic<bool>&)> listingGate_;
  std::unique_ptr<DiskReportLoader> loader_;
};

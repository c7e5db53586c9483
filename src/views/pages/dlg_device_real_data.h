#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "model/product/display_reading_record.h"
#include "platform/local_time.h"
#include "views/pages/live_readings_page.h"
#include "vornedlg/ui_bridge.h"

class CGridListCtrlEx;
class LiveReadingSource;
class LiveReadingWorker;
class Prompt;
class QLabel;
class QLineEdit;
class QPushButton;

// The live readings page: Start puts the instrument into the reading mode and has a worker take
// a display reading every interval; each reading becomes a row of the grid and a line of the
// record file, which is only ever appended to. Stop ends the worker, which gives the instrument
// its mode back. The worker runs among the main window's and holds it meanwhile; a new
// selection, Search and close end it too. The worker does all instrument exchanges; this page
// touches widgets and the record file on the user-interface thread only.
class CDlgDeviceRealData : public LiveReadingsPage {
  Q_OBJECT

 public:
  static constexpr int kListId = 1185;
  static constexpr int kIntervalEdit = 1177;
  static constexpr int kFolderEdit = 1180;
  static constexpr int kFileEdit = 1182;
  static constexpr int kCommentsEdit = 1184;
  static constexpr int kBrowseButton = 1055;
  static constexpr int kStartButton = 1011;
  static constexpr int kClearButton = 1279;
  static constexpr char kDefaultFileName[] = "RealtimeData.csv";
  using Clock = std::function<LocalTime()>;

  explicit CDlgDeviceRealData(QWidget* parent = nullptr);
  ~CDlgDeviceRealData() override;

  void SetHost(ViewHost* host) override;
  void AttachMultiGas(Product* owner, MultiGas* product) override;
  void AttachPidGas(PidGas* product) override;
  void SetGasLibrary(GasLib* library) override { gasLibrary_ = library; }
  void ResetProducts() override;
  void InitDefaults() override;
  void SetActiveFlag() override { busy_ = true; }
  void ClearActiveFlag() override { busy_ = false; }
  bool IsReading() const override { return reading_; }
  void ClickStartButton() override;
  void EnableControls(bool enable) override;
  void SetupColumns(const MultiGasSensorRecord* sensors, int count) override;

  void OnBnClickedStart();
  void OnBnClickedBrowse();
  void OnBnClickedClear();
  void OnEnChangeUpdateInterval();
  // A reading from the worker (message 0x809): one row and one record line from this copy.
  void OnRealtimeData(const DisplayReadingRecord& reading);

  // Tests: the PC time stamped on rows, and the length of one interval second.
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  void SetSecondLength(std::chrono::milliseconds second) { second_ = second; }

  const std::filesystem::path& GetRecordPath() const { return recordPath_; }
  const QString& GetHeadingLine() const { return headingLine_; }
  int GetInterval() const { return interval_; }
  bool HasWorker() const { return run_ != nullptr; }
  CGridListCtrlEx* List() const { return list_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The instrument side of the readings for the attached product.
  virtual std::unique_ptr<LiveReadingSource> MakeSource();

 private:
  struct SensorColumn {
    QString title;
  };

  void BuildColumns(const MultiGasSensorRecord* sensors, int count);
  void ApplyColumnWidths();
  QString GetSensorName(std::uint16_t gasId) const;
  void SetRecordPath(const std::filesystem::path& path);
  void Append(const QString& text);
  void WriteLogHeader();
  void StartReadings();
  // The readings end: the worker is asked to stop, and the page shows Start.
  void StopReadings();
  void ShowStopped();
  // Ends the worker and waits for it: nothing it uses may go before.
  void StopWorker();
  // Start is off while another operation holds the window; a run that ended without Stop (a
  // new selection, Search, close, a station that did not switch) shows Start again.
  void OnHoldChanged(bool held);
  Prompt& Boxes() const;

  CGridListCtrlEx* list_;
  QLineEdit* interval_edit_;
  QLineEdit* folder_;
  QLineEdit* file_;
  QLineEdit* comments_;
  QPushButton* browse_;
  QPushButton* start_;
  QPushButton* clear_;
  ViewHost* host_ = nullptr;
  MultiGas* multiGas_ = nullptr;
  PidGas* pid_ = nullptr;
  GasLib* gasLibrary_ = nullptr;
  bool reading_ = false;
  bool headerPending_ = true;
  bool busy_ = false;
  bool controlsOn_ = true;
  int interval_ = 2;
  std::filesystem::path recordPath_;
  QString lastComments_;
  QString headingLine_;
  std::vector<SensorColumn> sensorColumns_;
  bool pidColumns_ = false;
  LocalTime lastPcTime_{};
  Clock clock_;
  std::chrono::milliseconds second_ = std::chrono::seconds(1);
  std::unique_ptr<UiBridge> bridge_ = std::make_unique<UiBridge>();
  std::shared_ptr<void> holdWatch_;
  // The last run, shared with the worker running it; kept after Stop until a reset.
  std::shared_ptr<LiveReadingWorker> run_;
};

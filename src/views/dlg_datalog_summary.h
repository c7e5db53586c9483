#pragma once

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/local_time.h"
#include "report/summary_filter.h"
#include "report/summary_report_reader.h"
#include "report/summary_reports.h"
#include "views/report_dialog_opener.h"

class CalStation;
class Prompt;
class QLabel;
class QPushButton;
class QTableView;
class SummaryListModel;

// The bump and calibration summary: one line per report of a USB disk or of the connected
// station, through the datalog page's day window and result filter, exported as a CSV file.
// A family-16 station's log files are read from the station on a worker of the main window (its
// view host); the list fills when the reads end, and the dialog stays usable meanwhile.
class CDlgDatalogSummary : public QDialog, public DatalogSummaryDialog {
  Q_OBJECT

 public:
  static constexpr int kListId = 1528;
  static constexpr int kExportId = 1272;
  static constexpr int kExitId = 1269;

  struct Options {
    std::function<LocalTime()> clock;  // the present moment of the day window (local time by default)
    std::string localeName;            // the date order (the environment's by default)
  };

  CDlgDatalogSummary(std::int16_t lastDays, std::int16_t filterId, Prompt* prompt, QWidget* parent = nullptr,
                     Options options = {});
  ~CDlgDatalogSummary() override;

  void SetSource(std::optional<std::filesystem::path> diskFolder) override;
  void SetProduct(Product* station) override;
  void SetFolder(const std::string& folder) override;
  void SetViewHost(ViewHost* host) override { host_ = host; }
  // Fills the list (once), then runs the dialog; 1 when accepted, 2 when closed otherwise.
  int DoModal() override;

  // Texts, columns and the first rebuild.
  void OnInitDialog();
  // Builds the lines of the source again.
  void OnRebuild();
  void OnExport();

  const std::vector<SummaryLine>& Rows() const { return rows_; }
  // Log files are being read from the station.
  bool IsReading() const { return reading_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Enter and Escape do not end the dialog; the close box does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowRows(std::vector<SummaryLine> rows);
  // Says under the list how many report files could not be read; nothing when none.
  void ShowUnreadable(std::size_t count);
  void StartLogFileReads(CalStation& station);
  void OnLogFilesRead(std::vector<SummaryLogFile> files);
  void FitColumns();
  bool IsDiskSource() const { return diskFolder_.has_value(); }

  Prompt* prompt_;
  std::string folder_;
  std::vector<SummaryLine> rows_;
  // Report files the last rebuild left out because they could not be read.
  std::size_t unreadable_ = 0;
  std::uint16_t columnWidth_ = 0;
  std::vector<int> contentWidths_;  // of the captions and the rows shown, by column
  Product* attachedProduct_ = nullptr;
  std::optional<std::filesystem::path> diskFolder_;
  std::uint16_t lastDays_;
  std::uint8_t resultFilter_;
  std::string summaryFilePath_;
  SummaryFilter filter_;
  SummaryReportReader rowReader_;
  bool initialised_ = false;

  QTableView* list_;
  SummaryListModel* model_;
  QLabel* status_;
  QPushButton* export_;
  QPushButton* exit_;

  ViewHost* host_ = nullptr;
  bool reading_ = false;
  // Set as the dialog goes: the reads still running stop at the next file.
  std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};

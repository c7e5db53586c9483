#include "views/udisk/dlg_gx483_udisk.h"

#include <QVBoxLayout>

#include <algorithm>

#include "communication/udisk_log_file.h"
#include "controls/filter_grid_ctrl.h"
#include "views/queued_call.h"
#include "views/udisk/gx483_log_loader.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/revolv_dlg.h"

CDlgGX483UDisk::CDlgGX483UDisk(QWidget* parent)
    : DeviceView(parent),
      layout_(new QVBoxLayout(this)),
      busy_(new CRevolvCDlg(this)),
      loader_(std::make_unique<Gx483LogLoader>()) {
  setObjectName(QStringLiteral("CDlgGX483UDisk"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(look);
  layout_->setContentsMargins(1, 1, 1, 1);
  busy_->hide();
}

CDlgGX483UDisk::~CDlgGX483UDisk() {
  // The thread goes before the grid; the ends it posted are dropped with this view.
  loader_->Stop();
  if (Host() != nullptr) {
    for (; loadsOwingBusy_ > 0; --loadsOwingBusy_) Host()->LowerBusy();
  }
  DestroyLogGrid();
}

bool CDlgGX483UDisk::LoadDisk() {
  StopDiskLoad();
  CreateLogGrid();
  return StartLogRead();
}

void CDlgGX483UDisk::StopDiskLoad() {
  loader_->Stop();
  ++loadGeneration_;  // the stopped load's rows, when they come, are not shown
  loading_ = false;
  busy_->hide();
}

void CDlgGX483UDisk::ClearView() {
  StopDiskLoad();
  DestroyLogGrid();
}

void CDlgGX483UDisk::CreateLogGrid() {
  DestroyLogGrid();
  grid_ = new CFilterGridCtrl(this);
  grid_->SetWholeRowSel(true);
  if (Host() != nullptr) grid_->SetPrompt(&Host()->GetPrompt());
  grid_->hide();
  layout_->addWidget(grid_);
}

// The grid keeps its layout for the next one as it goes.
void CDlgGX483UDisk::DestroyLogGrid() {
  if (grid_ == nullptr) return;
  grid_->RemoveAll();
  grid_->AdjustLayout();
  grid_->hide();
  delete grid_;
  grid_ = nullptr;
}

void CDlgGX483UDisk::ReportReadError(const std::string& error) {
  if (error.empty()) return;
  if (Host() != nullptr) {
    Host()->GetPrompt().ShowMessage(this, QString::fromStdString(error), Prompt::Icon::kError, Prompt::Buttons::kOk);
  }
}

bool CDlgGX483UDisk::StartLogRead() {
  UDiskLogFile log;
  std::string error;
  if (!log.ReadFirstRecord(diskFolder_, &error)) {
    // An empty or cut log is simply not an event log; one that cannot be read is said.
    if (log.GetRecordCount() != 0) ReportReadError(error);
    return false;
  }
  // A file longer than an instrument writes is refused before a record is read.
  if (!log.IsWithinBound(&error)) {
    ReportReadError(error);
    return false;
  }
  const int count = log.GetRecordCount(&error);
  if (count < 0) {
    ReportReadError(error);
    return false;
  }
  const int generation = loadGeneration_;
  Gx483LogLoader::Events events;
  // Queued onto this view, so a call runs only while it stands; the destructor waits for the
  // thread before the view goes, and the calls still queued go with it.
  events.post = [this](std::function<void()> call) { PostQueuedCall(this, std::move(call)); };
  events.progress = [this, generation](int percent) {
    if (loadGeneration_ == generation) busy_->SetProgress(percent);
  };
  events.finished = [this, generation](EventGridRows rows, const std::string& reason, bool stopped) {
    --loadsOwingBusy_;
    if (loadGeneration_ == generation && !stopped) OnLogRead(std::move(rows), reason);
    if (Host() != nullptr) {
      Host()->LowerBusy();
      Host()->OperationSucceeded();
    }
  };
  loading_ = true;
  ++loadsOwingBusy_;
  busy_->ShowCentredOver(this);
  loader_->Start(std::move(log), count, std::move(events));
  return true;
}

void CDlgGX483UDisk::OnLogRead(EventGridRows rows, const std::string& error) {
  loading_ = false;
  busy_->hide();
  if (grid_ == nullptr) return;
  grid_->AddEventRows(std::move(rows));
  // A disk pulled while the log is read keeps the rows read so far.
  ReportReadError(error);
  grid_->EnableRowFilter();
  grid_->show();
}

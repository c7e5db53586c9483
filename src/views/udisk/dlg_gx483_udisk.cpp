#include "views/udisk/dlg_gx483_udisk.h"

#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "communication/udisk_log_file.h"
#include "controls/filter_grid_ctrl.h"
#include "platform/legacy_code_page.h"
#include "platform/ole_date_time.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"

namespace {

constexpr int kRecordsPerRead = 4096;

// A fixed-size text field of a record, up to its first zero byte.
std::string FieldText(const char* field, std::size_t size) {
  const auto* end = static_cast<const char*>(std::memchr(field, 0, size));
  const std::string_view bytes(field, end != nullptr ? static_cast<std::size_t>(end - field) : size);
  return LegacyCodePage::Configured().ToUtf8(bytes);
}

}  // namespace

CDlgGX483UDisk::CDlgGX483UDisk(QWidget* parent) : DeviceView(parent), layout_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("CDlgGX483UDisk"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(look);
  layout_->setContentsMargins(1, 1, 1, 1);
}

CDlgGX483UDisk::~CDlgGX483UDisk() { DestroyLogGrid(); }

bool CDlgGX483UDisk::LoadDisk() {
  CreateLogGrid();
  FillLogGrid();
  return false;
}

EventGridRecord CDlgGX483UDisk::ToGridRecord(const UDiskLogRecord& record) {
  EventGridRecord row;
  row.code = record.eventCode;
  row.time = OleDateTime::FromFields(record.year, record.month, record.day, record.hour, record.minute, record.second);
  row.channel = record.channel;
  row.alarmType = record.alarmType;
  row.reading = record.reading;
  row.serialNumber = FieldText(record.serialNumber, sizeof(record.serialNumber) - 1);
  row.notes = FieldText(record.notes, sizeof(record.notes) - 1);
  return row;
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

void CDlgGX483UDisk::FillLogGrid() {
  UDiskLogFile log;
  std::string error;
  if (!log.ReadFirstRecord(diskFolder_, &error)) {
    // An empty or cut log is simply not an event log; one that cannot be read is said.
    if (log.GetRecordCount() != 0) ReportReadError(error);
    return;
  }
  if (!log.IsWithinBound(&error)) {
    ReportReadError(error);
    return;
  }
  const int count = log.GetRecordCount(&error);
  grid_->ReserveEventRows(static_cast<std::size_t>(std::max(count, 0)));
  std::vector<UDiskLogRecord> records;
  for (int first = 0; first < count; first += kRecordsPerRead) {
    if (!log.ReadRecords(first, std::min(kRecordsPerRead, count - first), records, &error)) break;
    for (const UDiskLogRecord& record : records) grid_->AddEventRow(ToGridRecord(record));
  }
  // A disk pulled while the log is read keeps the rows read so far.
  ReportReadError(error);
  grid_->EnableRowFilter();
  grid_->show();
}

/*
 * Shows a station's USB disk on two tabs and passes the drive letter, the disk folder and a clear
 * on to both pages. LoadDisk reads the event files first and then starts the report listing, which
 * StopDiskLoad ends. A user's click on a tab and a call of ShowPage take the same path.
 */
#include "views/station/dlg_gx800_t1u.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "views/pages/dlg_device_datalog.h"
#include "views/station/disk_view_background.h"
#include "views/station/dlg_gx800_u_event.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kBumpCalibrationText = 237;
constexpr int kAlarmText = 653;

}  // namespace

CDlgGX800T1U::CDlgGX800T1U(QWidget* parent)
    : DeviceView(parent), tabs_(new QTabWidget(this)), datalog_(new CDlgDeviceDatalog), events_(new CDlgGX800UEvent) {
  setObjectName(QStringLiteral("CDlgGX800T1U"));
  UseDiskViewBackground(this);
  tabs_->setObjectName(QString::number(kTabId));
  tabs_->addTab(datalog_, UiText(kBumpCalibrationText));
  tabs_->addTab(events_, UiText(kAlarmText));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  // Only the user's choice of a tab reads the event files again; the view's own tab changes
  // block the signal.
  connect(tabs_, &QTabWidget::currentChanged, this, &CDlgGX800T1U::OnTcnSelchangeTab);
}

CDlgGX800T1U::~CDlgGX800T1U() = default;

void CDlgGX800T1U::ClearView() {
  datalog_->ClearView();
  events_->ClearView();
}

void CDlgGX800T1U::SetDriveLetter(char drive) {
  drive_ = drive;
  datalog_->SetDriveLetter(drive);
  events_->SetDriveLetter(drive);
}

void CDlgGX800T1U::SetDiskFolder(const std::string& mountFolder) {
  datalog_->SetDiskFolder(mountFolder);
  events_->SetDiskFolder(mountFolder);
}

bool CDlgGX800T1U::HasEventFiles() { return events_->ScanEventFiles(); }

bool CDlgGX800T1U::LoadDisk() {
  {
    // The blocker ends with this block, so the user's clicks are heard again before the loads
    // start.
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(kDatalogTab);
  }
  (void)HasEventFiles();
  events_->SetHost(Host());
  events_->LoadEvents();
  datalog_->SetHost(Host());
  datalog_->StartDiskLoad();
  return true;
}

void CDlgGX800T1U::StopDiskLoad() { datalog_->StopDiskLoad(); }

void CDlgGX800T1U::ShowPage(int tab) {
  // QTabWidget reports -1 when it has no current tab; that is turned away here too.
  if (tab != kDatalogTab && tab != kAlarmTab) return;
  if (tab == kAlarmTab) events_->LoadEvents();
  // When code calls this, the blocked signal keeps OnTcnSelchangeTab from reading the event files
  // a second time. After a click the tab is already current and nothing changes.
  const QSignalBlocker quiet(tabs_);
  tabs_->setCurrentIndex(tab);
}

void CDlgGX800T1U::OnTcnSelchangeTab(int tab) { ShowPage(tab); }

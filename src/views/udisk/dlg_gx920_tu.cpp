/*
 * Joins a configuration page and a report page in two tabs and passes host, disk and load calls on
 * to them. A load reads the configuration first, within the call, and only then starts the report
 * listing, whose state the loader calls ask for. The disk folder has to be set before LoadDisk,
 * since both pages take their disk from it.
 */
#include "views/udisk/dlg_gx920_tu.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/chanel_grid_ctrl.h"
#include "model/udisk/config_doxa_dock.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/view_host.h"
#include "views/udisk/dlg_gx920_tucfg.h"
#include "views/udisk/remembered_tab.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kConfigurationText = 853;
constexpr int kReportsText = 854;

}  // namespace

CDlgGX920TU::CDlgGX920TU(QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)), cfg_(new CDlgGX920TUCfg), datalog_(new CDlgDeviceDatalog) {
  setObjectName(QStringLiteral("CDlgGX920TU"));
  tabs_->setObjectName(QString::number(kTabId));
  // The order of the two addTab calls gives the tab numbers, so it must agree with kConfigTab and
  // kReportsTab.
  tabs_->addTab(cfg_, UiText(kConfigurationText));
  tabs_->addTab(datalog_, UiText(kReportsText));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
}

CDlgGX920TU::~CDlgGX920TU() = default;

void CDlgGX920TU::SetHost(ViewHost* host) {
  // The configuration page needs only the prompt; a null host takes it away again.
  cfg_->SetPrompt(host != nullptr ? &host->GetPrompt() : nullptr);
  datalog_->SetHost(host);
}

void CDlgGX920TU::SetDriveLetter(char drive) {
  driveLetter_ = drive;
  datalog_->SetDriveLetter(drive);
}

void CDlgGX920TU::SetDiskFolder(const std::filesystem::path& folder) {
  // The page knows the disk by its folder; a new model replaces the last disk's.
  cfg_->SetDriveLetter(folder.string());
  datalog_->SetDiskFolder(folder);
}

void CDlgGX920TU::LoadDisk(const QString& folder) {
  cfg_->LoadConfigFile(folder);
  RememberedTab(&SettingsStore::GetGx920TUChannelTabId, &SettingsStore::SetGx920TUChannelTabId);
  // Taken before StartDiskLoad, so it holds the state from before this load.
  loaderStateAtLoad_ = datalog_->GetLoaderState();
  // A page hidden when the last disk was pulled shows again for this one.
  if (tabs_->currentWidget() == datalog_) datalog_->show();
  datalog_->StartDiskLoad();
}

void CDlgGX920TU::StopDiskLoad() { datalog_->StopDiskLoad(); }

int CDlgGX920TU::GetLoaderState() const { return datalog_->GetLoaderState(); }

void CDlgGX920TU::HideDatalogPage() { datalog_->hide(); }

void CDlgGX920TU::ClearView() {
  cfg_->DestroyModel();
  datalog_->ClearView();
}

/*
 * Holds the docking-unit page and the instrument page in one tab widget and passes disk, prompt
 * and clear requests on to them. LoadDisk connects the pages to the host, loads both and then
 * selects the remembered tab with the signal blocked. SetDiskFolder has to come first, since the
 * instrument page is loaded with an empty path, which stands for the file on the current disk.
 */
#include "views/udisk/dlg_gx920_udisk.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/udisk/dlg_gx920_tu.h"
#include "views/udisk/dlg_gx920_ucfg.h"
#include "views/udisk/remembered_tab.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kUnitText = 756;
constexpr int kInstrumentText = 757;

int RememberedDiskTab() { return RememberedTab(&SettingsStore::GetGx920UDiskTabId, &SettingsStore::SetGx920UDiskTabId); }
int RememberedSensorTab() { return RememberedTab(&SettingsStore::GetGx920UCfgTabId, &SettingsStore::SetGx920UCfgTabId); }

}  // namespace

CDlgGX920UDisk::CDlgGX920UDisk(QWidget* parent)
    : DeviceView(parent), tabs_(new QTabWidget(this)), instrument_(new CDlgGX920UCfg), unit_(new CDlgGX920TU) {
  setObjectName(QStringLiteral("CDlgGX920UDisk"));
  setAutoFillBackground(true);
  QPalette look = palette();
  look.setColor(QPalette::Window, QColor(240, 240, 240));
  setPalette(look);
  tabs_->setObjectName(QString::number(kTabId));
  // The order of the two addTab calls must match kUnitTab and kInstrumentTab.
  tabs_->addTab(unit_, UiText(kUnitText));
  tabs_->addTab(instrument_, UiText(kInstrumentText));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  // Connected after the tabs are added, because adding the first one emits currentChanged and
  // would overwrite the remembered tab.
  connect(tabs_, &QTabWidget::currentChanged, this, &CDlgGX920UDisk::OnTabChanged);
}

CDlgGX920UDisk::~CDlgGX920UDisk() = default;

void CDlgGX920UDisk::ConnectPagesToHost() {
  instrument_->SetPrompt(Host() != nullptr ? &Host()->GetPrompt() : nullptr);
  unit_->SetHost(Host());
}

void CDlgGX920UDisk::SetDriveLetter(char drive) {
  driveLetter_ = drive;
  unit_->SetDriveLetter(drive);
}

void CDlgGX920UDisk::SetDiskFolder(const std::string& mountFolder) {
  unit_->SetDiskFolder(mountFolder);
  instrument_->SetDriveLetter(mountFolder);
}

bool CDlgGX920UDisk::LoadDisk() {
  ConnectPagesToHost();
  // Any stored value other than the instrument tab falls back to the unit tab.
  const int tab = RememberedDiskTab() == kInstrumentTab ? kInstrumentTab : kUnitTab;
  unit_->LoadDisk({});
  instrument_->LoadConfigFile({});
  // Follows the load, which resets the page to its first sensor.
  instrument_->SelectSensorTab(RememberedSensorTab());
  // Selecting the tab is not the user's choice: nothing to remember.
  const QSignalBlocker quiet(tabs_);
  tabs_->setCurrentIndex(tab);
  return true;
}

void CDlgGX920UDisk::OnTabChanged(int tab) {
  if (tab == kInstrumentTab) instrument_->SelectSensorTab(RememberedSensorTab());
  GetSettingsStore().SetGx920UDiskTabId(tab);
}

void CDlgGX920UDisk::StopDiskLoad() {
  // Outside the listing state there is nothing to stop and the page stays visible.
  if (unit_->GetLoaderState() != CDlgDeviceDatalog::kLoaderListing) return;
  unit_->HideDatalogPage();
  // Brings the focus back to the view in case the hidden page held it.
  setFocus();
  unit_->StopDiskLoad();
}

void CDlgGX920UDisk::ClearView() {
  instrument_->ClearPage();
  unit_->ClearView();
}

/*
 * Shows a calibration station in two tabs: a stack of two configuration pages, and the datalog.
 * AttachProduct stores the station and its model family, and the family decides which
 * configuration page is used and whether the datalog tab is there. RefreshPages comes after it,
 * loads the chosen page and brings it to the front. The pages share one gas library by pointer,
 * while host and clock are passed on to each of them.
 */
#include "views/station/dlg_gx800.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "model/station/cal_station.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kConfigurationsText = 288;
constexpr int kDatalogText = 290;

}  // namespace

CDlgGX800::CDlgGX800(QWidget* parent)
    : DeviceView(parent),
      tabs_(new QTabWidget(this)),
      configs_(new QStackedWidget),
      cfg_(new CDlgGX800Cfg),
      t4_(new CDlgGX920T4Cfg),
      datalog_(new CDlgDeviceDatalog),
      clock_([] { return LocalNow(); }) {
  setObjectName(QStringLiteral("CDlgGX800"));
  tabs_->setObjectName(QString::number(kTabId));
  configs_->addWidget(cfg_);
  configs_->addWidget(t4_);
  tabs_->addTab(configs_, UiText(kConfigurationsText));
  tabs_->addTab(datalog_, UiText(kDatalogText));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tabs_);
  // The tab a user picks; a tab removed or put back by a refresh shows its page the same way.
  connect(tabs_, &QTabWidget::currentChanged, this, &CDlgGX800::OnTabChanged);
  cfg_->SetGasLibrary(&gasLibrary_);
  t4_->SetGasLibrary(&gasLibrary_);
  datalog_->SetGasLibrary(&gasLibrary_);
  tabs_->setCurrentIndex(kConfigTab);
  // Nothing shows until a refresh fills a page.
  configs_->hide();
}

CDlgGX800::~CDlgGX800() = default;

void CDlgGX800::SetClock(CommonUtils::Clock clock) {
  clock_ = clock;
  cfg_->SetClock(clock);
  t4_->SetClock(clock);
  datalog_->SetClock(std::move(clock));
}

void CDlgGX800::ConnectPagesToHost() {
  cfg_->SetViewHost(Host());
  t4_->SetViewHost(Host());
  datalog_->SetHost(Host());
}

bool CDlgGX800::IsLogFileStation() const { return stationFamily_ == kLogFileFamily; }

Product* CDlgGX800::GetProduct() const { return station_; }

void CDlgGX800::AttachProduct(Product* station, Product* device) {
  // The station is preferred and the device only stands in for a null one. A product of another
  // class casts to null, which leaves the family at -1 and so selects the ordinary page.
  station_ = dynamic_cast<CalStation*>(station != nullptr ? station : device);
  stationFamily_ = station_ != nullptr ? station_->GetModelFamily() : -1;
  ConnectPagesToHost();
  datalog_->AttachGX800(station_);
  datalog_->SetGasLibrary(&gasLibrary_);
}

void CDlgGX800::ResetProducts() {
  // The datalog page lets go of its products before the station pointer is dropped here.
  if (station_ != nullptr) datalog_->ResetProducts();
  station_ = nullptr;
  stationFamily_ = -1;
}

void CDlgGX800::ClearView() {
  ClearConfigPages();
  ClearDatalogPage();
  configs_->hide();
}

void CDlgGX800::ClearConfigPages() {
  cfg_->ClearPage();
  t4_->ClearPage();
}

void CDlgGX800::ClearDatalogPage() { datalog_->ClearView(); }

void CDlgGX800::OnTabChanged(int tab) {
  if (tab == kConfigTab) {
    configs_->setCurrentWidget(IsLogFileStation() ? static_cast<QWidget*>(t4_) : cfg_);
    configs_->show();
  }
}

void CDlgGX800::RefreshPages() {
  // Set before a page loads, since the pages hold a pointer to this same library.
  gasLibrary_.SetType(station_ != nullptr && station_->HasGasLibraryVersion() ? station_->GetGasLibraryVersion()
                                                                             : GasLib::kDefaultType);
  ConnectPagesToHost();
  StationCfgForm* shown = nullptr;
  if (IsLogFileStation()) {
    t4_->SetProduct(station_);
    t4_->SetGasLibrary(&gasLibrary_);
    t4_->LoadFromProduct();
    // removeTab takes the page out without deleting it, so datalog_ stays usable and insertTab can
    // put it back. The count tests keep repeated refreshes from removing or inserting it twice.
    if (tabs_->count() > 1) tabs_->removeTab(kDatalogTab);
    shown = t4_;
  } else {
    if (tabs_->count() == 1) tabs_->insertTab(kDatalogTab, datalog_, UiText(kDatalogText));
    cfg_->SetProduct(station_);
    cfg_->SetGasLibrary(&gasLibrary_);
    cfg_->LoadFromProduct();
    shown = cfg_;
  }
  // Chosen here and not left to OnTabChanged, because setCurrentIndex sends no signal when the tab
  // is already current.
  configs_->setCurrentWidget(shown);
  configs_->show();
  shown->SetSyncTimeFlag(1);
  tabs_->setCurrentIndex(kConfigTab);
}

void CDlgGX800::ShowStationDatalog() { datalog_->FillTreeFromStation(); }

void CDlgGX800::ShowStationReports(const std::string& folder) {
  datalog_->SetReportsReady(false);
  datalog_->ListStationReports(folder);
  datalog_->SetReportsReady(true);
}

void CDlgGX800::SetReportsReady(bool ready) { datalog_->SetReportsReady(ready); }

void CDlgGX800::EndLogOperation() {
  // A log-file station has lost its datalog tab in RefreshPages, so there is no page to go to.
  if (tabs_->count() <= kDatalogTab) return;
  tabs_->setCurrentIndex(kDatalogTab);
  datalog_->SetBrowsingEnabled(true);
  datalog_->TextPane()->setEnabled(true);
  datalog_->TextPane()->show();
}

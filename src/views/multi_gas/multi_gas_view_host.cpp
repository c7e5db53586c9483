/*
 * Common frame of the multi-gas device views: a tab bar over a stack of pages, plus the handling
 * of datalog, live-reading and user-gas pages that a model may lack. Pages are registered by type
 * first, and tabs are then added for them, since a tab whose type has no page is skipped.
 * pageTypes_ holds the type of each tab in bar order and has to change together with the bar. A
 * tab chosen by the user goes through OnTabChanged, which switches the page and holds or releases
 * the main window's buttons, while changes made by code block that signal.
 */
#include "views/multi_gas/multi_gas_view_host.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/page_scroll_area.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/page_factory.h"
#include "views/pages/user_gas_page.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr QSize kMinimumSize(560, 420);
constexpr int kLiveReadingsText = 251;
constexpr int kErrorCodeText = 235;
constexpr int kContactSupportText = 674;
constexpr int kCheckInputText = 172;

}  // namespace

std::string CMultiGasViewHost::NoProductStatus(std::uint32_t errorCode) {
  // The code is printed in decimal, padded with zeros to eight digits: 42 becomes " #00000042. ".
  return UiText(kErrorCodeText).toStdString() + QString::asprintf(" #%08u. ", errorCode).toStdString() +
         UiText(kContactSupportText).toStdString();
}

std::string CMultiGasViewHost::CheckInputStatus() { return UiText(kCheckInputText).toStdString(); }

// Checks the attachment first, so validate never runs without an instrument. statusText is written
// only when the result is false.
bool CMultiGasViewHost::ReadyToApply(bool attached, std::uint32_t errorCode, const std::function<bool()>& validate,
                                     std::string& statusText) {
  if (!attached) {
    statusText = NoProductStatus(errorCode);
    return false;
  }
  if (!validate()) {
    statusText = CheckInputStatus();
    return false;
  }
  return true;
}

void CMultiGasViewHost::ClearView() {
  ClearConfigPages();
  ClearLogPages();
  ClearRealtimePage();
}

// Each page pointer stays null when the view was built without that page, hence the tests here and
// in the methods below.
void CMultiGasViewHost::ClearLogPages() {
  if (datalog_ != nullptr) datalog_->ClearView();
  if (events_ != nullptr) events_->ClearView();
  if (bumpCal_ != nullptr) bumpCal_->ClearView();
}

void CMultiGasViewHost::ClearRealtimePage() {
  if (liveReadings_ != nullptr) liveReadings_->InitDefaults();
}

// Falls back to the default type while no version has been read. The returned pointer refers to
// this view's own member, the same library that CreateDataPages hands to the datalog and
// live-reading pages, so it must not outlive the view.
GasLib* CMultiGasViewHost::SelectGasLibrary(bool versionRead, std::uint8_t version) {
  if (versionRead) {
    gasLibrary_.SetType(version);
  } else {
    gasLibrary_.SetDefaultType();
  }
  return &gasLibrary_;
}

void CMultiGasViewHost::RefreshUserGasLists(CMultiGasCfgPage& cfg, const std::vector<CustomGasRecord>& gases,
                                            const std::function<void(UserGasPage&)>& attach) {
  // An empty list only switches user gases off; the gases already listed in cfg and on the
  // user-gas page are not cleared.
  if (gases.empty()) {
    SetUserGasEnabled(false);
    return;
  }
  cfg.ClearUserGases();
  for (std::size_t i = 0; i < gases.size(); ++i) {
    CustomGasRecord gas = gases[i];
    // Ids are renumbered by position, starting at 1: the third gas gets id 3 whatever it carried
    // before. The change is made on a copy, so the caller's records keep their ids.
    gas.gasId = static_cast<std::uint16_t>(i + 1);
    cfg.AddUserGas(gas);
  }
  if (userGas_ != nullptr) {
    userGas_->Clear();
    // The page is emptied, then attached by the caller, and only then filled, because filling
    // reads from the product that attach supplies.
    attach(*userGas_);
    userGas_->FillFromProduct();
  }
  SetUserGasEnabled(true);
}

// Unlike RefreshUserGasLists, this keeps the gas ids as given, accepts an empty list, and leaves
// the user-gas page alone. The configuration page is notified once, after the whole list is in
// place.
void CMultiGasViewHost::RelistUserGases(CMultiGasCfgPage& cfg, const std::vector<CustomGasRecord>& gases) {
  cfg.ClearUserGases();
  for (const CustomGasRecord& gas : gases) cfg.AddUserGas(gas);
  cfg.OnUserGasListChanged();
}

CMultiGasViewHost::CMultiGasViewHost(QWidget* parent) : DeviceView(parent) {
  tabBar_ = new QTabBar(this);
  tabBar_->setObjectName(QString::number(kTabBarId));
  tabBar_->setExpanding(false);
  tabBar_->setDrawBase(true);
  pageArea_ = new QStackedWidget(this);
  noPage_ = new QWidget(pageArea_);
  // Added first, so the stack shows this blank page until ShowPage picks another; ShowPage also
  // returns to it for a type without a page.
  pageArea_->addWidget(noPage_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabBar_);
  layout->addWidget(pageArea_, 1);
  setMinimumSize(kMinimumSize);
  // The user's choice only: tabs made or selected by code block the signal.
  connect(tabBar_, &QTabBar::currentChanged, this, &CMultiGasViewHost::OnTabChanged);
}

CMultiGasViewHost::~CMultiGasViewHost() = default;

// Accepting Return, Enter and Escape ends their handling here, so neither the base class nor a
// parent widget acts on them.
void CMultiGasViewHost::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->accept();
    return;
  }
  DeviceView::keyPressEvent(event);
}

// ---- pages ----

void CMultiGasViewHost::AddPage(int type, QWidget* page, bool scrolled) {
  // A page that could not be made is not registered, and InsertTab then leaves out its tab.
  if (page == nullptr) return;
  pages_[type] = page;
  QWidget* shown = page;
  if (scrolled) {
    // A window lower than the page scrolls it instead of squeezing its controls.
    auto* scroll = new PageScrollArea(pageArea_);
    scroll->SetPage(page);
    shown = scroll;
  }
  // pages_ keeps the page itself, shown_ the widget that is in the stack, which is the scroll area
  // for a scrolled page. Switching and finding the current page must use shown_.
  shown_[type] = shown;
  pageArea_->addWidget(shown);
}

// Creates the pages whose Has function reports them as available; events and bump/calibration
// pages also need the caller's consent. Tabs are not made here.
void CMultiGasViewHost::CreateDataPages(bool withEvents, bool withBumpCal) {
  if (HasUserGasPage()) {
    userGas_ = CreateUserGasPage(pageArea_);
    userGas_->SetOnUserGasesSaved([this] { OnUserGasListChanged(); });
    AddPage(kUserGasPage, userGas_);
  }
  if (HasDatalogPage()) {
    datalog_ = CreateDatalogPage(pageArea_);
    // The page gets a pointer to the member, so a later SelectGasLibrary changes the library it
    // works with without setting it again.
    datalog_->SetGasLibrary(&gasLibrary_);
    AddPage(kDatalogPage, datalog_);
  }
  if (withEvents && HasEventsPage()) {
    events_ = CreateEventsPage(pageArea_);
    AddPage(kEventsPage, events_);
  }
  if (withBumpCal && HasBumpCalPage()) {
    bumpCal_ = CreateBumpCalPage(pageArea_);
    AddPage(kBumpCalPage, bumpCal_);
  }
  if (HasLiveReadingsPage()) {
    liveReadings_ = CreateLiveReadingsPage(pageArea_);
    liveReadings_->SetGasLibrary(&gasLibrary_);
    AddPage(kLiveReadingsPage, liveReadings_);
  }
}

QWidget* CMultiGasViewHost::PageOf(int type) const {
  const auto found = pages_.find(type);
  return found != pages_.end() ? found->second : nullptr;
}

// Gives -1 while the blank page is shown, as that one is not in shown_.
int CMultiGasViewHost::ShownPageType() const {
  QWidget* current = pageArea_->currentWidget();
  for (const auto& [type, shown] : shown_) {
    if (shown == current) return type;
  }
  return -1;
}

// ---- tabs ----

void CMultiGasViewHost::ClearTabs() {
  // Removing tabs moves the bar's selection; unblocked, each move would reach OnTabChanged and
  // switch pages while pageTypes_ is already empty.
  const QSignalBlocker blocker(tabBar_);
  pageTypes_.clear();
  while (tabBar_->count() > 0) tabBar_->removeTab(tabBar_->count() - 1);
  TabsChanged();
}

void CMultiGasViewHost::AppendTab(int textId, int type) { InsertTab(static_cast<int>(pageTypes_.size()), textId, type); }

void CMultiGasViewHost::InsertTab(int index, int textId, int type) {
  // Leaves both the bar and pageTypes_ unchanged, so their indexes keep matching.
  if (PageOf(type) == nullptr) return;
  // A tab left out before index (its page missing) moves the place forward.
  const int place = std::clamp(index, 0, static_cast<int>(pageTypes_.size()));
  const QSignalBlocker blocker(tabBar_);
  tabBar_->insertTab(place, UiText(textId));
  pageTypes_.insert(pageTypes_.begin() + place, type);
  TabsChanged();
}

void CMultiGasViewHost::RemoveLastTab() {
  if (pageTypes_.empty()) return;
  const QSignalBlocker blocker(tabBar_);
  tabBar_->removeTab(tabBar_->count() - 1);
  pageTypes_.pop_back();
  TabsChanged();
}

// Adds or removes the live-readings tab to follow the instrument's setting. Removal takes off the
// last tab, so the live-readings tab has to be the last one. With wanted 4, a bar of 4 tabs gets
// it at index 4, and a bar of 3 at index 3, while a bar of 5 other tabs is left as it is.
void CMultiGasViewHost::UpdateLiveReadingsTab(int wanted, bool liveDataOff) {
  const int tabs = static_cast<int>(pageTypes_.size());
  const bool present = FindTabIndex(kLiveReadingsPage) < tabs;
  if (liveDataOff) {
    if (present) RemoveLastTab();
  } else if (!present && tabs <= wanted) {
    InsertTab(wanted, kLiveReadingsText, kLiveReadingsPage);
  }
}

// The bar's height follows its tabs even while the view has never been shown (the layout keeps
// the size it measured before).
void CMultiGasViewHost::TabsChanged() {
  tabBar_->updateGeometry();
  layout()->invalidate();
}

// A type without a tab gives the number of tabs, not -1, so callers test the result against the
// count.
int CMultiGasViewHost::FindTabIndex(int type) const {
  const auto found = std::find(pageTypes_.begin(), pageTypes_.end(), type);
  return static_cast<int>(found - pageTypes_.begin());
}

int CMultiGasViewHost::GetPageTypeAt(int index) const {
  // The answer is 0 without a product or for an index outside the bar, including the -1 that Qt
  // reports when no tab is selected.
  if (!HasProduct() || index < 0 || index >= static_cast<int>(pageTypes_.size())) return 0;
  return pageTypes_[static_cast<std::size_t>(index)];
}

void CMultiGasViewHost::ShowPage(int type) {
  const auto found = shown_.find(type);
  pageArea_->setCurrentWidget(found != shown_.end() ? found->second : noPage_);
  // Without a tab of the type the selection stays where it is.
  const int index = FindTabIndex(type);
  if (index < tabBar_->count()) {
    // Without the blocker this selection would come back through OnTabChanged as if the user had
    // made it.
    const QSignalBlocker blocker(tabBar_);
    tabBar_->setCurrentIndex(index);
  }
}

// State 0 is also what GetDatalogOption returns without a datalog page, so a view lacking that
// page counts as idle.
bool CMultiGasViewHost::DatalogIdle() const {
  const int state = GetDatalogOption();
  return state == 0 || state == 4;
}

// The main window's buttons are held while the live readings are on show, and given back when
// they are left; a download in progress keeps them as they are.
void CMultiGasViewHost::OnTabChanged(int index) {
  if (!HasProduct()) return;
  // Has to be read before ShowPage, which replaces the page being left.
  const int left = ShownPageType();
  const int type = GetPageTypeAt(index);
  ShowPage(type);
  if (type == kLiveReadingsPage) {
    // Only on entering from another page, so choosing live readings again does not suspend the
    // buttons twice.
    if (left != kLiveReadingsPage && DatalogIdle() && Host() != nullptr) Host()->SuspendButtons();
    return;
  }
  if (left != kLiveReadingsPage || !HasLiveReadingsTab()) return;
  // A reading still in progress is dealt with first, before the main window's buttons are given
  // back.
  if (liveReadings_ != nullptr && liveReadings_->IsReading()) liveReadings_->ClickStartButton();
  if (DatalogIdle() && Host() != nullptr) Host()->ResumeButtons();
}

// ---- data pages ----

void CMultiGasViewHost::SetDatalogOption(int state) {
  if (datalog_ != nullptr) datalog_->SetViewMode(state);
}

int CMultiGasViewHost::GetDatalogOption() const { return datalog_ != nullptr ? datalog_->GetViewMode() : 0; }

void CMultiGasViewHost::FillDatalogTree(int filter) {
  if (datalog_ != nullptr) datalog_->FillTreeFiltered(filter);
}

void CMultiGasViewHost::EnableRealtimeControls(bool enable) {
  if (liveReadings_ != nullptr) liveReadings_->EnableControls(enable);
}

void CMultiGasViewHost::SetDatalogBrowsingEnabled(bool enabled) {
  if (datalog_ != nullptr) datalog_->SetBrowsingEnabled(enabled);
}

// The datalog page replaces the user-gas page while a download or a clear runs.
void CMultiGasViewHost::BeginDatalogDownload() {
  ShowPage(kDatalogPage);
  if (datalog_ != nullptr) {
    datalog_->ClearView();
    // Browsing stays off until ShowDatalogWhileParsing or EndLogOperation turns it on again.
    datalog_->SetBrowsingEnabled(false);
  }
}

void CMultiGasViewHost::BeginDatalogClear() { BeginDatalogDownload(); }

// Lets the user browse entries while parsing goes on, but holds the user-gas buttons until
// EndLogOperation releases them.
void CMultiGasViewHost::ShowDatalogWhileParsing() {
  ShowPage(kDatalogPage);
  SetDatalogBrowsingEnabled(true);
  if (userGasEnabled_ && userGas_ != nullptr) userGas_->DisableButtons();
}

void CMultiGasViewHost::EndLogOperation() {
  SetDatalogBrowsingEnabled(true);
  if (userGasEnabled_ && userGas_ != nullptr) userGas_->EnableButtons();
}

// Pages that reach the instrument on their own stay off the link while a worker uses it.
void CMultiGasViewHost::BeginDeviceAccess() {
  if (liveReadings_ != nullptr) liveReadings_->SetActiveFlag();
  if (userGas_ != nullptr) userGas_->DisableButtons();
  OnDeviceAccess(true);
}

// Undoes BeginDeviceAccess step by step, so the two calls belong in pairs. The result is always
// true.
bool CMultiGasViewHost::EndDeviceAccess() {
  if (liveReadings_ != nullptr) liveReadings_->ClearActiveFlag();
  if (userGas_ != nullptr) userGas_->EnableButtons();
  OnDeviceAccess(false);
  return true;
}

// ---- what the configuration page passes on ----

void CMultiGasViewHost::OnSensorGasChosen(int pageIndex, bool measurementGas, std::uint16_t gasId,
                                          std::uint32_t sensorId) {
  if (userGas_ == nullptr) return;
  SensorGasSelection selection;
  selection.sensorIndex = static_cast<std::uint32_t>(pageIndex);
  // The other word stays as stored.
  selection.calibrationGas = static_cast<std::int16_t>(measurementGas ? 0xFFFF : gasId);
  // 0xFFFF becomes -1 in the signed field and marks the gas that was not chosen: measurement gas
  // 12 gives measurementGas 12 and calibrationGas -1.
  selection.measurementGas = static_cast<std::int16_t>(measurementGas ? gasId : 0xFFFF);
  selection.sensorId = sensorId;
  userGas_->MergeSensorGasSelection(selection);
}

// Passes the new unit of one sensor to the bump/calibration page, then has that page renew its
// captions, in this order so that they can reflect the new unit.
void CMultiGasViewHost::OnSensorUnitChanged(int pageIndex, int unitCode) {
  if (bumpCal_ == nullptr) return;
  bumpCal_->SetSensorSetting(pageIndex, unitCode);
  bumpCal_->SetTabCaption();
}

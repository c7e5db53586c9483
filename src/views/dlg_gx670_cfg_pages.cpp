// The inner tab of the formaldehyde configuration page: the sampling-record page always, the
// datalog page in intra mode, and what the main window asks of them around a download.
#include <QSignalBlocker>
#include <QTabWidget>

#include "views/dlg_gx670_cfg.h"
#include "views/form_widgets.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/page_factory.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kSamplingTab = 0;
constexpr int kDatalogTab = 1;
// View operation states after which the main buttons may come back.
constexpr int kNoOperation = 0;
constexpr int kOperationEnded = 4;

}  // namespace

void CDlgGX670Cfg::BuildInnerTab() {
  innerTab_ = Named(new QTabWidget, kInnerTabId);
  sampling_ = CreateEventsPage(innerTab_);
  // Outside intra mode the datalog page exists but is never shown.
  datalog_ = CreateDatalogPage(this);
  datalog_->hide();
  InsertTabs();
}

void CDlgGX670Cfg::SetIntraModeReader(IntraModeReader reader) {
  intraMode_ = std::move(reader);
  InsertTabs();
}

void CDlgGX670Cfg::InsertTabs() {
  const QSignalBlocker blocker(innerTab_);
  innerTab_->clear();
  innerTab_->addTab(sampling_, UiText(292));
  if (IsIntraMode()) {
    innerTab_->addTab(datalog_, UiText(290));
  } else {
    datalog_->setParent(this);
    datalog_->hide();
  }
  innerTab_->setCurrentIndex(kSamplingTab);
}

void CDlgGX670Cfg::OnInnerTabChanged(int position) {
  const bool intra = IsIntraMode();
  if (position == kSamplingTab) {
    if (intra) datalog_->setEnabled(false);
    sampling_->setEnabled(true);
    if (!intra) return;
  } else if (position == kDatalogTab) {
    datalog_->setEnabled(true);
    sampling_->setEnabled(false);
  } else {
    return;
  }
  const int option = GetDatalogOption();
  if ((option == kNoOperation || option == kOperationEnded) && GetViewHost() != nullptr) GetViewHost()->ResumeButtons();
}

void CDlgGX670Cfg::ClearLogPages() {
  sampling_->ClearView();
  if (IsIntraMode()) datalog_->ClearView();
}

void CDlgGX670Cfg::ClearDatalogPage() { datalog_->ClearView(); }

void CDlgGX670Cfg::EnableLogPages(bool enable) {
  sampling_->setEnabled(enable);
  if (IsIntraMode()) datalog_->SetBrowsingEnabled(enable);
}

void CDlgGX670Cfg::SetDatalogBrowsingEnabled(bool enabled) { datalog_->SetBrowsingEnabled(enabled); }

void CDlgGX670Cfg::SetDatalogOption(int option) { datalog_->SetViewMode(option); }
int CDlgGX670Cfg::GetDatalogOption() const { return datalog_->GetViewMode(); }
void CDlgGX670Cfg::FillDatalogTree(int filter) { datalog_->FillTreeFiltered(filter); }
void CDlgGX670Cfg::RefreshDatalogPage() { datalog_->FillTreeFromProduct(); }

// The readings come in the unit chosen on the page, or the product's own one when the list has
// no entry for it.
void CDlgGX670Cfg::RefreshEventsPage() {
  const std::uint32_t selected = GetMeasurementUnitCode();
  sampling_->LoadEvents(static_cast<int>(selected != 0 ? selected : currentUnit_));
}

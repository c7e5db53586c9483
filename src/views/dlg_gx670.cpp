/*
 * Moves settings between an HchoGas model and one configuration page, whose widgets hold the edits
 * until they are applied. AttachProduct comes first and sets product_, the pointer that refresh
 * and apply both test before they touch the model. A refresh lends the page the gas library, fills
 * the unit list and then the values, because the range text needs the library and the selected
 * unit needs a filled list. An apply validates the page before it changes the model, then copies
 * clock and settings. Log requests go straight on to the page.
 */
#include "views/dlg_gx670.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>

#include "model/hcho/hcho_gas.h"
#include "platform/legacy_code_page.h"
#include "protocol/value_codec.h"
#include "views/dlg_gx670_cfg.h"
#include "views/form_widgets.h"
#include "views/pages/events_page.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTemplateWidthDlu = 512;
constexpr int kTemplateHeightDlu = 307;
constexpr int kConfigurationsText = 288;
// Bits 0, 1 and 2: languages 0 to 2 are offered when the product reports a mask of 0, which would
// otherwise leave the combo empty.
constexpr std::uint32_t kStartLanguageMask = 0b0111;
constexpr std::size_t kPasswordBuffer = 32;

QString Legacy(std::string_view text) { return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text)); }

}  // namespace

CDlgGX670::CDlgGX670(QWidget* parent) : DeviceView(parent) {
  setObjectName(QStringLiteral("CDlgGX670"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tabs_ = Named(new QTabWidget, kTabId);
  page_ = new CDlgGX670Cfg(tabs_);
  layout->addWidget(tabs_);
  InsertTabs();
}

QSize CDlgGX670::minimumSizeHint() const {
  return DeviceView::minimumSizeHint().expandedTo(TemplateSize(this, kTemplateWidthDlu, kTemplateHeightDlu));
}

CDlgGX670::~CDlgGX670() = default;

void CDlgGX670::SetClock(Clock clock) { page_->Clock().SetNow(std::move(clock)); }

void CDlgGX670::InsertTabs() {
  // clear() takes the page out of the tab widget without deleting it, so page_ stays valid and can
  // be added again on each refresh.
  tabs_->clear();
  tabs_->addTab(page_, UiText(kConfigurationsText));
  tabs_->setCurrentIndex(0);
}

// ---- binding ----

void CDlgGX670::AttachProduct(Product* /*station*/, Product* device) {
  // A device of another class, or none, gives null here; refresh then does nothing and apply
  // answers with the no-product error.
  product_ = dynamic_cast<HchoGas*>(device);
  page_->SetViewHost(Host());
  page_->AttachProduct(product_);
}

void CDlgGX670::DetachProduct() {
  if (product_ != nullptr) page_->ClearControls();
  product_ = nullptr;
}

Product* CDlgGX670::GetProduct() const { return product_; }
void CDlgGX670::ClearView() { page_->ClearControls(); }
void CDlgGX670::ClearConfigPages() { page_->ClearControls(); }

// ---- refresh ----

void CDlgGX670::RefreshFromProduct() {
  if (product_ == nullptr) return;
  if (product_->HasGasLibraryVersion()) {
    gasLibrary_.SetType(product_->GetGasLibraryVersion());
  } else {
    gasLibrary_.SetDefaultType();
  }
  page_->SetGasLibrary(&gasLibrary_);
  page_->SetUnitTable();
  RefreshIdentity();
  RefreshSettings();
  InsertTabs();
  page_->show();
}

void CDlgGX670::RefreshIdentity() {
  page_->SetIdentity(Legacy(product_->GetProductName()), Legacy(product_->GetProductModel()),
                     Legacy(product_->GetProductSn()), Legacy(product_->GetVersionNumber()));
  page_->SetDeviceTime(product_->GetRtcValue());
  // Each refresh checks the PC-time box again, so the next apply uses the PC's time unless the
  // user unchecks it after the read.
  page_->SetSyncTime(1);
  page_->SetPasswordText(Legacy(product_->GetPasswordText()));
}

void CDlgGX670::RefreshSettings() {
  page_->SetBacklight(product_->GetBacklightMode());
  page_->SetLcdContrast(product_->GetLcdContrast());
  const std::uint32_t mask = product_->GetLanguageConfiguration();
  page_->FillLanguageCombo(product_->GetLanguage(), mask != 0 ? mask : kStartLanguageMask);
  page_->SetTemperatureUnit(product_->GetTemperatureUnit());
  page_->SetDiagnosticEnable(product_->GetDiagnosticUiStatus() ? 1 : 0);

  const std::uint32_t unit = product_->GetMeasurementUnit();
  // The page takes its current unit from the shared codec, not from the index passed next, so the
  // codec has to be set first; otherwise range and label would come out in the previous unit.
  GetValueCodec().SetUnitType(unit);
  page_->SetMeasurementUnitIndex(HchoGas::GetMeasurementUnitIndex(unit));
  page_->SetWirelessModule(product_->GetWirelessModuleType(0));
  const SensorInfoRecord* info = product_->FillSensorInfoRecord();
  SensorParameterRecord record;
  record.mask = info->answeredMask;
  record.values[SensorParameterRecord::kRange] = info->range;
  page_->SetSensorParameters(record);
  page_->SetDatalogIntervalText(QString::number(product_->GetDatalogInterval()));
}

// ---- apply ----

bool CDlgGX670::ApplyToProduct(std::string& statusText) {
  if (Host() != nullptr) Host()->ClearStatusText();
  if (product_ == nullptr) {
    // The number 10000002 already fills its eight places, so the text holds " #10000002. " with no
    // padding zeros.
    statusText = (UiText(235) + QStringLiteral(" #%1. ").arg(kNoProductError, 8, 10, QLatin1Char('0')) + UiText(674))
                     .toStdString();
    return false;
  }
  // Nothing has been written yet, so a failed check leaves the model as it was.
  if (!page_->ValidateAll()) {
    statusText = UiText(172).toStdString();
    return false;
  }
  ApplyClock();
  ApplySettings();
  return true;
}

void CDlgGX670::ApplyClock() {
  // With the box checked the model gets the flag but no clock record, and the page's clock is
  // moved to the present time.
  if (page_->IsSyncTime()) {
    product_->SetUsePcTime(true);
    page_->SetDeviceTimeToNow();
    return;
  }
  product_->SetUsePcTime(false);
  product_->SetRtcValue(page_->Clock().ToRecord());
}

void CDlgGX670::ApplySettings() {
  // Checked by ValidateAll: at most eight bytes, all of them the instrument's.
  std::string password;
  CDlgGX670Cfg::PasswordBytes(page_->GetPasswordText(), password);
  std::array<char, kPasswordBuffer> buffer{};
  // At most 31 bytes go into the zeroed buffer, so a terminator remains. The length passed on
  // counts it: "1234" gives 5, an empty password 1.
  std::memcpy(buffer.data(), password.data(), std::min(password.size(), buffer.size() - 1));
  product_->SetPassword(buffer.data(), static_cast<std::uint8_t>(std::strlen(buffer.data()) + 1));

  product_->SetLcdContrast(static_cast<std::uint8_t>(page_->GetLcdContrast()));
  // A language or module without a selection stays as read.
  std::uint8_t language = 0;
  if (page_->GetLanguageNumber(language)) product_->SetLanguage(language);
  std::uint8_t module = 0;
  if (page_->GetWirelessModuleCode(module)) product_->SetWirelessModule(0, module);
  product_->SetBacklightMode(page_->GetBacklightMode());
  product_->SetDiagnosticUiStatus(page_->GetDiagnosticEnable() != 0);
  product_->SetDatalogInterval(page_->GetDatalogInterval());
  // The record's mask carries the unit alone. The model's own unit stands in when none is
  // selected, so that case puts back the value already there.
  product_->ApplySensorRecord(&page_->GetSensorRecordForApply(product_->GetMeasurementUnit()));
}

// ---- pages ----

void CDlgGX670::ShowPage(int /*pageType*/) {
  tabs_->setCurrentIndex(0);
  page_->show();
}

void CDlgGX670::RefreshDatalogPage() { page_->RefreshDatalogPage(); }
void CDlgGX670::RefreshEventsPage() { page_->RefreshEventsPage(); }
void CDlgGX670::FillDatalogTree(int filter) { page_->FillDatalogTree(filter); }
void CDlgGX670::SetDatalogOption(int state) { page_->SetDatalogOption(state); }
int CDlgGX670::GetDatalogOption() const { return page_->GetDatalogOption(); }
void CDlgGX670::SetDatalogBrowsingEnabled(bool enabled) { page_->SetDatalogBrowsingEnabled(enabled); }

// A download begins: both log pages are emptied, the sampling records usable at once, the
// datalog tree and list only when sessions come.
void CDlgGX670::BeginDatalogDownload() {
  page_->EnableLogPages(true);
  page_->ClearLogPages();
  page_->SamplingPage()->setEnabled(true);
  page_->SetDatalogBrowsingEnabled(false);
  page_->ClearDatalogPage();
}

// Older sessions are still being decoded, or the download or clear has ended: the sessions
// listed so far can be browsed.
void CDlgGX670::ShowDatalogWhileParsing() { page_->SetDatalogBrowsingEnabled(true); }

void CDlgGX670::EndLogOperation() {
  // Both log pages open again however the operation ended, since no result is passed in.
  page_->SamplingPage()->setEnabled(true);
  page_->SetDatalogBrowsingEnabled(true);
}

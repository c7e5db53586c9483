/*
 * Narrows the shared configuration page to the controls that families 14 and 22 have, and checks
 * the entries before a write. The traits and the constructor settle what is the same for both
 * families; SetProductId then stores the instrument id and family that the later show, hide and
 * validation methods go by. It therefore has to run before them whenever the instrument changes.
 * The values themselves are kept and edited by the base class page, which several methods here
 * call after deciding what is visible.
 */
#include "views/multi_gas/dlg_gx920_cfg.h"

#include <QWidget>

#include <algorithm>
#include <array>

#include "controls/color_edit.h"
#include "protocol/instrument_id.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/pages/sensor_page.h"

namespace {

// Bits 12-15 must be zero in each entry, because HasSummaryTab clears them before comparing; an
// entry with one of them set could never match.
constexpr std::array<std::uint32_t, 6> kSummaryIds = {0x120002, 0x120004, 0x120005, 0x120007, 0x120008, 0x120EFC};
// Controls of the shared page that this page does not have beyond those its traits leave out:
// wireless, pump, integration interface, pump test, inert O2 and the password mode.
constexpr std::initializer_list<int> kAbsentControls = {1402, 1384, 1227, 1067, 1231, 1252, 1257};
constexpr std::initializer_list<int> kAlarmModeControls = {1434, 1244, 1245};
constexpr std::initializer_list<int> kStartupControls = {1050, 1065, 1228};
constexpr std::initializer_list<int> kUnitAndTimeFormatControls = {1388, 1230, 1436, 1246, 1249};

}  // namespace

// Static because it runs in the constructor's initializer list, before the object exists. The
// layout model starts as family 14 and SetProductId replaces it with the instrument's own family.
CMultiGasCfgPage::Traits CDlgGX920Cfg::GX920Traits() {
  Traits traits;
  traits.sensorPages = kSensorPages;
  traits.hasSummary = true;
  traits.userProductModel = 14;
  traits.userKindWithIds = 8;
  traits.userNameLength = 63;
  traits.deviceUserNameBytes = 8;
  traits.languageById = true;
  traits.sensorLayoutModel = kFamily14;
  traits.summaryLayout = CDlgGX900SensorSummary::kLayoutGX920;
  traits.fastStartupId = 1050;
  traits.generalControls = {1202, 1246, 1249, 1049, 1222, 1223, 1070, 1019, 1230,
                            1153, 1155, 1243, 1244, 1245, 1228, 1050, 1065};
  traits.factoryMode = false;
  traits.hasManDown = false;
  traits.hasAutoFlip = false;
  traits.pumpedSensorExtras = false;
  return traits;
}

bool CDlgGX920Cfg::HasSummaryTab(std::uint32_t instrumentId) {
  if (InstrumentIdToFamily(instrumentId) != kFamily14) return false;
  // For example 0x123004 becomes 0x120004, which is in the list, so variants that differ only in
  // bits 12-15 share one entry.
  const std::uint32_t id = instrumentId & ~0xF000u;
  return std::find(kSummaryIds.begin(), kSummaryIds.end(), id) != kSummaryIds.end();
}

CDlgGX920Cfg::CDlgGX920Cfg(QWidget* parent) : CMultiGasCfgPage(GX920Traits(), parent) {
  setObjectName("CDlgGX920Cfg");
  ShowControls(kAbsentControls, false);
  EnableControls(kAbsentControls, false);
  // The contrast is kept as read and written back; the page does not offer it.
  ShowControls({1386, 1225}, false);
  EnableControls({1386, 1225}, false);
  // The language and user rows depend on the instrument, so they start hidden until a refresh
  // supplies their data.
  SetLanguages(kNoLanguage, {});
  ShowUserRow(false);
}

// Controls are found by object name, which is the id in decimal; an id without a widget is skipped
// silently, so a mistyped id shows up only as a control that does not react.
void CDlgGX920Cfg::ShowControls(std::initializer_list<int> ids, bool show) {
  for (const int id : ids) {
    if (auto* control = findChild<QWidget*>(QString::number(id))) control->setVisible(show);
  }
}

void CDlgGX920Cfg::EnableControls(std::initializer_list<int> ids, bool enable) {
  for (const int id : ids) {
    if (auto* control = findChild<QWidget*>(QString::number(id))) control->setEnabled(enable);
  }
}

void CDlgGX920Cfg::SetProductId(std::uint32_t id) {
  productId_ = id;
  family_ = InstrumentIdToFamily(id);
  Summary()->SetInstrumentId(id);
  SetSensorLayoutModel(family_);
}

void CDlgGX920Cfg::SetLanguages(std::uint8_t current, const std::vector<std::uint8_t>& ids) {
  const bool shown = current != kNoLanguage;
  // When the row is hidden the base gets an empty list, so no languages of an earlier instrument
  // are passed on.
  CMultiGasCfgPage::SetLanguages(current, shown ? ids : std::vector<std::uint8_t>{});
  ShowControls({1387, 1101}, shown);
  EnableControls({1101}, shown);
}

bool CDlgGX920Cfg::IsLanguageRowShown() const {
  const auto* combo = findChild<QWidget*>("1101");
  // isHidden reports only whether the combo itself was hidden; isVisible would also be false while
  // a parent is not on screen.
  return combo != nullptr && !combo->isHidden();
}

void CDlgGX920Cfg::SetAlarmLatched(std::uint8_t mode) {
  if (family_ == kFamily22) {
    // The layout closes the row's gap.
    ShowControls(kAlarmModeControls, false);
    return;
  }
  // Shown again explicitly, since the same page may have hidden these controls for a family 22
  // instrument before.
  ShowControls(kAlarmModeControls, true);
  CMultiGasCfgPage::SetAlarmLatched(mode);
}

void CDlgGX920Cfg::UpdateStartupOptionsVisibility() { ShowControls(kStartupControls, family_ != kFamily22); }

void CDlgGX920Cfg::UpdatePolicyGroupVisibility() {
  // Only the low 12 bits of the id decide, for example 0xEFC for 0x120EFC; whether the policy was
  // read is not looked at here.
  ShowControls({1297}, InstrumentId::IsToxicSubsetSensor(productId_ & 0xFFF));
}

void CDlgGX920Cfg::ShowUnitAndTimeFormatGroup(bool show) {
  ShowControls(kUnitAndTimeFormatControls, show);
  EnableControls(kUnitAndTimeFormatControls, show);
}

void CDlgGX920Cfg::ShowIntraModeGroups(bool show) {
  ShowDatalogGroup(show);
  ShowUnitAndTimeFormatGroup(show);
}

void CDlgGX920Cfg::SetSensors(const MultiGasSensorRecord* records, std::uint16_t count) {
  // The summary tab is settled before the sensor tabs are built, because tab positions depend on
  // whether it is there.
  SetSummaryTabPresent(HasSummaryTab(productId_));
  // The tabs carry the sensor type names; display names are the summary's.
  CMultiGasCfgPage::SetSensors(records, nullptr, count, false, 0);
}

void CDlgGX920Cfg::OnForwardProductFlag(int value) {
  if (productFlag_) productFlag_(value != 0);
}

// Each check stands to the left of && valid, so it runs even after an earlier one failed; the
// other way round, a bad password would keep the remaining fields from being checked.
bool CDlgGX920Cfg::ValidateAll() {
  bool valid = ValidatePassword(false);
  valid = ValidateConfidenceInterval(false) && valid;
  // A hidden interval is not written, so it cannot hold the write back.
  if (IsDatalogGroupShown()) valid = ValidateDatalogInterval(false) && valid;
  if (IsSummaryTabPresent()) valid = Summary()->ValidateAll() && valid;
  // With 4 sensors reported, family 22 checks 2 pages and family 14 checks 4; with 3 reported,
  // family 14 checks 3.
  const int cap = family_ == kFamily22 ? 2 : kSensorPages;
  const int pages = std::min(GetSensorCount(), cap);
  for (int i = 0; i < pages; ++i) valid = SensorPageAt(i)->ValidateAll() && valid;
  return valid;
}

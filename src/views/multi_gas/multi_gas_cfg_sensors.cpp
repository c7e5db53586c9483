// The sensor sub-tab of the multi-gas configuration page: the summary, one sensor page per
// installed sensor (and the factory data page in factory mode), the user gases the pages
// offer, and what the sensor and summary pages tell the page.
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <glog/logging.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "model/multi_gas/template_sensor_record.h"
#include "platform/legacy_code_page.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/gas_predicates.h"
#include "utils/kivrel/sensor_gas_table.h"
#include "views/multi_gas/dlg_gx900_factory.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/multi_gas_cfg_page.h"
#include "vornedlg/ui_text.h"

namespace {

// Factor types that GasHasLampFactor and FillGasCombos take: 2 selects the user gases offered to
// PID sensors, 4 those offered to LEL sensors.
constexpr int kPidFactor = 2;
constexpr int kLelFactor = 4;
// Applies only where SetSensors inserts a tab. SetSensorTabCaptions and OnDisplayNameChanged set
// their text uncut.
constexpr std::size_t kCaptionChars = 6;

QString FromLegacy(std::string_view text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text));
}

// A string_view need not end in a zero byte, so the length goes along with the pointer.
QString TypeName(std::uint32_t sensorId) {
  const std::string_view name = SensorGasTable::SensorTypeName(sensorId);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// O2 sensor types whose factory data has three calibration points, as PID sensors have.
bool HasThreeCalibrationPoints(std::uint32_t type) {
  switch (type) {
    case 0xFFFE0003: case 0xFFFE0013: case 0xFFFE001A:
    case 0xFFFE1003: case 0xFFFE1013: case 0xFFFE101A:
      return true;
    default:
      return InstrumentId::IsPidSensor(type);
  }
}

}  // namespace

// The bound is the number of pages built, not the number in use: a page past sensorCount_ is still
// returned. Callers that need a page in use compare with sensorCount_ first; a negative index
// gives null here.
SensorPage* CMultiGasCfgPage::SensorPageAt(int index) const {
  return index >= 0 && static_cast<std::size_t>(index) < sensorPages_.size() ? sensorPages_[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// The sub-pages are the tab widget's pages; a tab shows its own page.
void CMultiGasCfgPage::InsertSensorTab(int index, const QString& caption) {
  // Tab positions include the leading factory and summary tabs. With an offset of 1, tab 3 shows
  // sensor page 2, while tab 0 gives page -1, which finds no page and inserts nothing.
  const int page = index - SensorTabOffset();
  SensorPage* sensor = SensorPageAt(page);
  if (sensor == nullptr) return;
  tabs_->insertTab(index, sensor, caption);
}

// Empties the whole tab widget, sensor tabs included, so SetSensors has to run afterwards to put
// the sensor pages back. removeTab does not delete a page widget, which is why the same factory
// and summary widgets can be inserted again.
void CMultiGasCfgPage::FillSensorSummary(const MultiGasSensorRecord* records, const MultiGasDisplayName* names,
                                         std::uint16_t count) {
  // Removing and inserting tabs changes the current tab. Blocking the tab widget until the method
  // returns keeps its signals from firing on half-built tabs.
  const QSignalBlocker quiet(tabs_);
  if (factoryTab_) {
    // Factory mode: the factory page leads; a summary tab of an earlier fill is replaced.
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->insertTab(0, factory_, QStringLiteral("Factory"));
    tabs_->insertTab(1, summary_, UiText(347));
  } else {
    while (tabs_->count() > 0) tabs_->removeTab(0);
    tabs_->insertTab(0, summary_, UiText(347));
  }
  // The host is set before the fill, so the summary already has somewhere to report to while its
  // rows are being filled.
  summary_->SetHost(this);
  summary_->FillFromSensors(traits_.summaryLayout, records, names, count);
}

// Rebuilds the sensor tabs behind the leading ones. The sensor pages are reused between calls, so
// whatever an earlier sensor left on a page has to be cleared or set again here.
void CMultiGasCfgPage::SetSensors(const MultiGasSensorRecord* records, const MultiGasDisplayName* names,
                                  std::uint16_t count, bool o2ModeSupported, int o2Mode) {
  // A null pointer counts as no records. The copy keeps disabled records too, and serves later as
  // the state that HasGasSelectionChanged compares with.
  productRecords_.assign(records, records + (records != nullptr ? count : 0));
  const int offset = SensorTabOffset();
  while (tabs_->count() > offset) tabs_->removeTab(offset);
  // Two counters run here: r numbers the records, p the pages in use. With records enabled,
  // disabled, enabled, record 2 lands on page 1, and with an offset of 1 on tab 2.
  int p = 0;
  for (std::size_t r = 0; r < productRecords_.size(); ++r) {
    const MultiGasSensorRecord& record = productRecords_[r];
    if (record.enabled == 0) continue;
    if (sensorPages_.empty()) break;  // no sensor page in this program: no sensor tabs
    // Records beyond the last page are left out, and sensorCount_ then equals the number of pages.
    if (p >= static_cast<int>(sensorPages_.size())) {
      LOG(WARNING) << "sensor record " << r << " has no sensor page; the page shows " << sensorPages_.size();
      break;
    }
    QString caption;
    if (names != nullptr) {
      for (std::size_t k = 0; k < 3; ++k) {
        // Names are matched by record position r, not by page number p, so a disabled record in
        // front does not shift them.
        if (names[k].channel != r) continue;
        // The name may fill its array without a terminating zero, hence the bounded length.
        caption = FromLegacy(std::string_view(names[k].name.data(), strnlen(names[k].name.data(), names[k].name.size())));
        break;
      }
    }
    if (caption.isEmpty()) caption = TypeName(record.sensorId);
    SensorPage* page = sensorPages_[static_cast<std::size_t>(p)];
    page->SetHost(this);
    page->SetGasLibrary(gasLibrary_);
    page->SetLelAsMethane(lelAsMethane_);
    const bool extras = traits_.pumpedSensorExtras;
    if (extras && InstrumentId::IsO2Sensor(record.sensorId)) page->SetO2AlarmMode(o2ModeSupported, o2Mode);
    // 3B4B CH4 sensors get the 3-point settings on every model, PID sensors only where the pumped
    // extras are on.
    if (InstrumentId::IsCh4Sensor3B4B(record.sensorId) || (extras && InstrumentId::IsPidSensor(record.sensorId))) {
      page->SetThreePointCalSupported(threePointSupported_);
      page->SetThreePointCalEnabled(threePointEnabled_);
    }
    page->SetPageIndex(p);
    // Without this, gases added for an earlier sensor would stay on the reused page, even when the
    // new sensor takes no user gases.
    page->ClearUserGases();
    if (InstrumentId::IsPidSensor(record.sensorId)) AddUserGasesTo(page, kPidFactor);
    if (InstrumentId::IsLelSensor(record.sensorId)) AddUserGasesTo(page, kLelFactor);
    page->SetLayoutModel(traits_.sensorLayoutModel, sensorLayoutVariant_);
    if (extras) {
      page->SetSensorVersion(firmwareVersion_);
      // The versions are listed per record, so r is the index here. A list that is too short gives
      // an empty text.
      page->SetModuleVersion(r < moduleVersions_.size() ? moduleVersions_[r] : std::string());
    }
    // The record goes in last, once the host, gas library, user gases, layout and versions are in
    // place for the page to use.
    page->SetSensor(record);
    tabs_->insertTab(p + offset, page, caption.left(static_cast<int>(kCaptionChars)));
    ++p;
  }
  // From here on the loops over sensor pages stop at this count, which leaves out pages that show
  // no sensor.
  sensorCount_ = p;
  tabs_->show();
  tabs_->setCurrentIndex(tabs_->count() > 0 ? 0 : -1);
}

void CMultiGasCfgPage::SetSensorTabCaptions(const std::vector<std::string>& captions) {
  // Display names are the summary's: without its tab there is none to show.
  if (!summaryTab_) return;
  // Surplus captions are ignored and surplus tabs keep their text: five captions for four sensors
  // set four tabs.
  const int count = std::min<int>(static_cast<int>(captions.size()), sensorCount_);
  for (int i = 0; i < count; ++i) tabs_->setTabText(i + SensorTabOffset(), FromLegacy(captions[static_cast<std::size_t>(i)]));
}

void CMultiGasCfgPage::AddUserGasesTo(SensorPage* page, int factorType) {
  for (const GasRecord& gas : userGases_) {
    if (GasPredicates::GasHasLampFactor(gas, factorType)) page->AddUserGas(gas);
  }
}

void CMultiGasCfgPage::AddUserGas(const GasRecord& gas) {
  // Finds the first gas whose id is not below the new one, which keeps the list sorted by id
  // without duplicates. With ids 10 and 30 held, 20 goes in before 30, and another 30 replaces the
  // old entry. Pages already filled see the change only after RefreshSensorGasLists.
  const auto at = std::find_if(userGases_.begin(), userGases_.end(),
                               [&](const GasRecord& kept) { return kept.gasId >= gas.gasId; });
  if (at != userGases_.end() && at->gasId == gas.gasId) {
    *at = gas;
  } else {
    // Also covers the empty list and an id above the others, where the position is the end.
    userGases_.insert(at, gas);
  }
}

void CMultiGasCfgPage::RefreshSensorGasLists(bool keep) {
  for (int i = 0; i < sensorCount_; ++i) {
    SensorPage* page = sensorPages_[static_cast<std::size_t>(i)];
    const std::uint32_t type = page->GetSensorType();
    const int factor = InstrumentId::IsPidSensor(type) ? kPidFactor : InstrumentId::IsLelSensor(type) ? kLelFactor : 0;
    // Sensors that are neither PID nor LEL take no user gases, so their combos stay untouched.
    if (factor == 0) continue;
    page->ClearUserGases();
    AddUserGasesTo(page, factor);
    page->FillGasCombos(factor, keep);
  }
}

// The result points into collected_, which this page owns and the next collection overwrites. Only
// the first sensorCount_ entries belong to the sensors shown; later ones may be left from before.
const MultiGasSensorRecord* CMultiGasCfgPage::CollectSensorRecords(std::string& error) {
  if (sensorPages_.empty()) {
    // Without sensor pages nothing was edited: the installed records go back as read.
    std::size_t k = 0;
    // Enabled records are packed together, giving the same order as the sensor pages would.
    for (const MultiGasSensorRecord& record : productRecords_) {
      if (record.enabled != 0 && k < collected_.size()) collected_[k++] = record;
    }
    return collected_.data();
  }
  for (int i = 0; i < sensorCount_; ++i) {
    const MultiGasSensorRecord* record = sensorPages_[static_cast<std::size_t>(i)]->CollectSettings(error);
    // Pages before the failing one have already overwritten their entries, so after a failure
    // collected_ mixes new and earlier records.
    if (record == nullptr) return nullptr;
    collected_[static_cast<std::size_t>(i)] = *record;
  }
  return collected_.data();
}

// Compares the records as read with collected_, so the answer is only as fresh as the last
// CollectSensorRecords call.
bool CMultiGasCfgPage::HasGasSelectionChanged() const {
  std::size_t k = 0;
  for (const MultiGasSensorRecord& record : productRecords_) {
    if (record.enabled == 0) continue;
    if (k >= collected_.size()) break;
    // The position advances for every enabled record, before the sensor type is looked at. With an
    // O2 sensor followed by a PID sensor, the PID record must meet collected_[1].
    const MultiGasSensorRecord& collected = collected_[k++];
    if (!InstrumentId::IsPidOrLelSensor(record.sensorId)) continue;
    if (record.measurementGasId != collected.measurementGasId || record.calibrationGasId != collected.calibrationGasId) {
      return true;
    }
  }
  return false;
}

bool CMultiGasCfgPage::HasSensor(std::uint32_t sensorId, std::uint32_t sensorType, int channel) const {
  for (int i = 0; i < sensorCount_; ++i) {
    if (sensorPages_[static_cast<std::size_t>(i)]->IsSameSensor(sensorId, sensorType, channel)) return true;
  }
  return false;
}

void CMultiGasCfgPage::ApplyTemplateSensor(const TemplateSensorRecord& item, bool userGasEnabled) {
  // The channel is read from the start of the item's realRange text; text without a leading number
  // gives 0. The string copy supplies the terminator atol needs.
  const int channel = static_cast<int>(std::atol(std::string(item.realRange.data(), strnlen(item.realRange.data(), item.realRange.size())).c_str()));
  for (int i = 0; i < sensorCount_; ++i) {
    SensorPage* page = sensorPages_[static_cast<std::size_t>(i)];
    if (!page->IsSameSensor(item.parentSensorId, item.sensorId, channel)) continue;
    // Change notices are off while the template's values go in, and on afterwards whatever their
    // state was before. Only the first matching page is filled; without a match nothing happens.
    page->SetChangeNotify(0);
    page->ApplySensorUpdate(item, userGasEnabled);
    page->SetChangeNotify(1);
    return;
  }
}

void CMultiGasCfgPage::ApplyTemplateSummary(const SensorSummaryRecord& record) { summary_->FillFromRecord(record); }

void CMultiGasCfgPage::SetThreePointCalAll(bool on) {
  // Pages are touched only when the state really changes. They are picked by having a gas
  // selection, whereas OnThreePointCalChanged picks them by sensor type.
  if (on != threePointEnabled_) {
    for (int i = 0; i < sensorCount_; ++i) {
      SensorPage* page = sensorPages_[static_cast<std::size_t>(i)];
      if (page->HasGasSelection()) page->SetThreePointCal(on);
    }
  }
  threePointEnabled_ = on;
}

void CMultiGasCfgPage::SetSensorChangeNotify(bool on) {
  for (int i = 0; i < sensorCount_; ++i) sensorPages_[static_cast<std::size_t>(i)]->SetChangeNotify(on ? 1 : 0);
}

std::vector<int> CMultiGasCfgPage::GetSensorDisplayUnits() const {
  std::vector<int> units;
  for (int i = 0; i < sensorCount_; ++i) {
    // A text that does not start with a number gives 0, so the list still has one entry per
    // sensor, in page order.
    units.push_back(static_cast<int>(std::strtol(sensorPages_[static_cast<std::size_t>(i)]->GetDisplayUnitText().c_str(), nullptr, 10)));
  }
  return units;
}

std::array<MultiGasDisplayName, 3> CMultiGasCfgPage::GetSensorDisplayNames() { return summary_->CollectDisplayNames(); }

void CMultiGasCfgPage::GetFactorySensorSnText(QString& text, int row) const {
  if (factory_ != nullptr) factory_->GetSensorSerialText(text, row);
}

void CMultiGasCfgPage::SetFactoryCalibrationPoints(const MultiGasCalibrationPoint* points, std::uint32_t sensorType,
                                                   int row) {
  if (factory_ == nullptr || points == nullptr) return;
  // The count tells the factory page how many points apply, but the span below covers three in
  // either case. The caller must therefore pass an array of three points even for a two-point
  // sensor.
  const int count = HasThreeCalibrationPoints(sensorType) ? 3 : 2;
  factory_->SetCalibrationPoints(std::span<const MultiGasCalibrationPoint>(points, 3), count, row);
}

// ---- sensor pages for the template writer ----

namespace {

template <class Ask>
bool AskPage(const SensorPage* page, Ask ask) {
  // A missing page answers false, which spares the getters below their own null checks.
  return page != nullptr && ask(*page);
}

}  // namespace

std::string CMultiGasCfgPage::GetSensorEditText(int page, int controlId) const {
  // Pages past the count still exist and could hold an earlier sensor's values, so they are
  // treated as missing.
  const SensorPage* sensor = page < sensorCount_ ? SensorPageAt(page) : nullptr;
  // The edits are found by object name, which is the control id in decimal: 1074 looks for "1074".
  // An id without such an edit gives an empty text.
  const auto* edit = sensor != nullptr ? sensor->findChild<QLineEdit*>(QString::number(controlId)) : nullptr;
  return edit != nullptr ? edit->text().toStdString() : std::string();
}

bool CMultiGasCfgPage::SensorHasGasSelection(int page) const {
  return AskPage(page < sensorCount_ ? SensorPageAt(page) : nullptr, [](const SensorPage& p) { return p.HasGasSelection(); });
}

bool CMultiGasCfgPage::IsSensorSpanEnabled(int page) const {
  return AskPage(page < sensorCount_ ? SensorPageAt(page) : nullptr, [](const SensorPage& p) { return p.IsSpanEnabled(); });
}

bool CMultiGasCfgPage::IsSensorStelEnabled(int page) const {
  return AskPage(page < sensorCount_ ? SensorPageAt(page) : nullptr, [](const SensorPage& p) { return p.IsStelEnabled(); });
}

bool CMultiGasCfgPage::IsSensorTwaEnabled(int page) const {
  return AskPage(page < sensorCount_ ? SensorPageAt(page) : nullptr, [](const SensorPage& p) { return p.IsTwaEnabled(); });
}

bool CMultiGasCfgPage::IsSensorO2(int page) const {
  return AskPage(page < sensorCount_ ? SensorPageAt(page) : nullptr,
                 [](const SensorPage& p) { return InstrumentId::IsO2Sensor(p.GetSensorType()); });
}

bool CMultiGasCfgPage::HasGasSelectionSensor() const {
  for (int i = 0; i < sensorCount_; ++i) {
    if (SensorHasGasSelection(i)) return true;
  }
  return false;
}

// ---- what the pages tell the page ----

void CMultiGasCfgPage::OnSensorGasChosen(int pageIndex, bool measurementGas, std::uint16_t gasId, std::uint32_t sensorId) {
  if (host_ != nullptr) host_->OnSensorGasChosen(pageIndex, measurementGas, gasId, sensorId);
}

void CMultiGasCfgPage::OnSensorUnitChanged(int pageIndex, int unitCode) {
  if (host_ != nullptr) host_->OnSensorUnitChanged(pageIndex, unitCode);
}

void CMultiGasCfgPage::OnThreePointCalChanged(int pageIndex, bool enabled) {
  std::string unused;
  // Called for its effect on collected_, taken before the other pages are switched. The error text
  // is dropped, and a page that does not pass merely ends the collection early.
  CollectSensorRecords(unused);
  if (enabled != threePointEnabled_) {
    for (int i = 0; i < sensorCount_; ++i) {
      // The reporting page already has the new state; only its PID and 3B4B CH4 siblings have to
      // follow.
      if (i == pageIndex) continue;
      const std::uint32_t type = sensorPages_[static_cast<std::size_t>(i)]->GetSensorType();
      if (InstrumentId::IsPidSensor(type) || InstrumentId::IsCh4Sensor3B4B(type)) {
        sensorPages_[static_cast<std::size_t>(i)]->SetThreePointCal(enabled);
      }
    }
  }
  // Kept for pages that ask later through OnThreePointCalRequested and for the next SetSensors.
  threePointEnabled_ = enabled;
}

void CMultiGasCfgPage::OnThreePointCalRequested(int pageIndex) {
  if (SensorPage* page = SensorPageAt(pageIndex)) page->SetThreePointCalEnabled(threePointEnabled_);
}

void CMultiGasCfgPage::OnSensorCheckClicked(int row, int kind, bool checked) {
  // Summary rows and sensor pages share one numbering, so the row serves directly as the page
  // index.
  SensorPage* page = row < sensorCount_ ? SensorPageAt(row) : nullptr;
  if (page == nullptr) {
    LOG(WARNING) << "summary row " << row << " has no sensor page";
    return;
  }
  page->SetIntervalLocked(kind, checked);
}

void CMultiGasCfgPage::OnIntervalsChanged(int bumpDays, int calibrationDays, bool applyToAll) {
  for (int i = 0; i < sensorCount_; ++i) sensorPages_[static_cast<std::size_t>(i)]->SetIntervals(bumpDays, calibrationDays, applyToAll);
}

// Display names are the summary's: without its tab there is no name to show.
void CMultiGasCfgPage::OnDisplayNameChanged(int row, std::string name) {
  if (!summaryTab_) return;
  // Row 0 is tab 2 in factory mode and tab 1 behind a summary alone. A row without a tab is
  // ignored.
  const int tab = row + SensorTabOffset();
  if (row < 0 || tab >= tabs_->count()) return;
  tabs_->setTabText(tab, FromLegacy(name));
}

void CMultiGasCfgPage::OnIntervalFlags(std::uint8_t flags) {
  // The two zero reports must match exactly, while the others are tested as bits. At most one
  // branch runs, so a call switches either the bump pair or the calibration pair. Only the enabled
  // state changes; the check marks stay as they are.
  if (flags == kBumpZero) {
    mustBump_->setEnabled(false);
    bumpLock_->setEnabled(false);
  } else if (flags == kCalibrationZero) {
    mustCal_->setEnabled(false);
    calLock_->setEnabled(false);
  } else if ((flags & kBumpNotZero) != 0) {
    mustBump_->setEnabled(true);
    bumpLock_->setEnabled(true);
  } else if ((flags & kCalibrationNotZero) != 0) {
    mustCal_->setEnabled(true);
    calLock_->setEnabled(true);
  }
}

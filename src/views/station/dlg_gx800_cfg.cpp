/*
 * Moves gas-inlet data between the station's model, the grid on screen and the page's own inlet
 * records. Loading a station fills a new grid straight from the model, without writing to the
 * records. Edits signalled by the grid and values from a template go into the records, and a
 * rebuild makes a new grid from those. GetInletRecords goes the other way, from grid to records,
 * and has to succeed before GetInletRecord returns what the user sees. The station's family
 * decides the dock type and how many inlets take part.
 */
#include "views/station/dlg_gx800_cfg.h"

#include <glog/logging.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/chanel_grid_ctrl.h"
#include "model/station/cal_station.h"
#include "protocol/gas_lib.h"
#include "protocol/measurement_unit.h"
#include "views/form_widgets.h"
#include "views/station/leading_number.h"
#include "views/station/station_dates.h"
#include "views/station/station_inlets.h"

namespace {

constexpr QSize kMinimumSize(640, 420);

}  // namespace

CDlgGX800Cfg::CDlgGX800Cfg(QWidget* parent) : StationCfgForm(parent) {
  setMinimumSize(kMinimumSize);
  // The grid itself comes later, in PlaceNewGrid. Until then this widget holds its place, and the
  // stretch of 1 below gives it the width that the device group leaves.
  auto* placeholder = Named(new QWidget(this), kGridPlaceholder);
  gridArea_ = new QVBoxLayout(placeholder);
  gridArea_->setContentsMargins(0, 0, 0, 0);

  auto* left = new QVBoxLayout;
  left->addWidget(DeviceGroup());
  left->addStretch(1);
  auto* page = new QHBoxLayout(this);
  page->addLayout(left);
  page->addWidget(placeholder, 1);
}

CDlgGX800Cfg::~CDlgGX800Cfg() = default;

// Without a station this is 0, which DockTypeOf turns into -1, so the fill methods then leave the
// grid unfilled.
int CDlgGX800Cfg::Family() const { return GetProduct() != nullptr ? GetProduct()->GetModelFamily() : 0; }

int CDlgGX800Cfg::DockTypeOf(int family) {
  switch (family) {
    case 5: return 0;
    case 7: return 1;
    case 12: return 2;
    case 15: return 3;
    default: return -1;
  }
}

// A family the page does not lay out also gets 1, so the count says nothing about support; the
// fill methods ask DockTypeOf for that.
int CDlgGX800Cfg::InletCountOf(int family) { return family == 12 || family == 15 ? 2 : 1; }

void CDlgGX800Cfg::LoadFromProduct() {
  if (GetProduct() == nullptr) {
    LOG(WARNING) << "the station configuration page has no station to show";
    return;
  }
  LoadIdentity();
  PlaceNewGrid();
  FillChannelGridFromProduct();
}

void CDlgGX800Cfg::PlaceNewGrid() {
  CChanelGridCtrl* grid = NewInletGrid();
  gridArea_->addWidget(grid);
  // Each grid is a new object, so its signals have to be connected again every time one is placed.
  connect(grid, &CChanelGridCtrl::InletRecordChanged, this,
          [this](int inlet, GasInletRecord record) { OnInletRecordChanged(inlet, record); });
  connect(grid, &CChanelGridCtrl::RebuildRequested, this, [this] { OnInletGridRebuild(); });
}

void CDlgGX800Cfg::FillChannelGridFromProduct() {
  StationInlets inlets = ReadStationInlets(*GetProduct(), EndOfThisYear());
  // The page has the family's inlets; further channels a station reports stay as it holds them.
  if (inlets.records.size() > static_cast<std::size_t>(InletCountOf(Family()))) {
    inlets.records.resize(static_cast<std::size_t>(InletCountOf(Family())));
    // The old maximum may come from a channel just cut off, so it is taken again from the records
    // kept. A family 5 station with channels of 1, 4 and 2 gases keeps the first and ends with 1.
    inlets.largestGasCount = 0;
    for (const GasInletRecord& record : inlets.records) {
      inlets.largestGasCount = std::max(inlets.largestGasCount, static_cast<int>(record.gasCount));
    }
  }
  if (const int dockType = DockTypeOf(Family()); dockType >= 0) {
    FillInletGrid(dockType, inlets.records, inlets.largestGasCount);
  }
  ShowInletGrid();
}

void CDlgGX800Cfg::FillChannelGridFromRecords() {
  const int family = Family();
  if (const int dockType = DockTypeOf(family); dockType >= 0) {
    // The family's count is at most kInletRecords, so the range stays inside the array; a new
    // family with more inlets needs a larger kInletRecords first.
    const auto first = inlets_.begin();
    const std::vector<GasInletRecord> records(first, first + InletCountOf(family));
    int gasRows = 0;
    // The grid gets rows for the inlet with the most gases: 2 usable gases in one inlet and 4 in
    // the other give 4 rows.
    for (const GasInletRecord& record : records) gasRows = std::max(gasRows, UsableGasCount(record));
    FillInletGrid(dockType, records, gasRows);
  }
  ShowInletGrid();
}

// The new grid is filled from the records alone, so an edit that the old grid has not handed over
// through InletRecordChanged does not reach it.
void CDlgGX800Cfg::OnInletGridRebuild() {
  PlaceNewGrid();
  FillChannelGridFromRecords();
}

void CDlgGX800Cfg::RefreshChannelGridFromRecords() { OnInletGridRebuild(); }

void CDlgGX800Cfg::OnInletRecordChanged(int inlet, const GasInletRecord& record) {
  if (inlet < 0 || inlet >= kInletRecords) {
    LOG(WARNING) << "the gas-inlet grid changed inlet " << inlet << ", which the station page does not hold";
    return;
  }
  inlets_[static_cast<std::size_t>(inlet)] = record;
}

void CDlgGX800Cfg::ClearPage() { ClearForm(); }

bool CDlgGX800Cfg::ValidateAll() { return ValidateHibernateTimeout(false) && ValidateLocation(false); }

int CDlgGX800Cfg::GetInletRecords() {
  CChanelGridCtrl* grid = ChannelGrid();
  if (grid == nullptr) {
    LOG(WARNING) << "the station configuration page has no gas-inlet grid to read";
    return -1;
  }
  const int count = InletCountOf(Family());
  // One list serves all the columns, so that a gas found in inlet 0 is known when inlet 1 is
  // checked.
  std::vector<std::uint16_t> seenGasIds;
  for (int inlet = 0; inlet < count; ++inlet) {
    GasInletRecord record;
    // Inlet 0 is already stored when inlet 1 is refused, so after -1 the records can mix new and
    // old values and callers must stop there.
    if (!grid->ReadColumnIntoRecord(inlet, true, record, true, seenGasIds)) return -1;
    inlets_[static_cast<std::size_t>(inlet)] = record;
  }
  return count;
}

GasInletRecord CDlgGX800Cfg::GetInletRecord(int inlet) const {
  if (inlet < 0 || inlet >= kInletRecords) return {};
  return inlets_[static_cast<std::size_t>(inlet)];
}

// ---- template values -----------------------------------------------------------------------

GasInletRecord* CDlgGX800Cfg::TemplateInlet(int inlet, const char* what) {
  if (inlet < 0 || inlet >= kInletRecords) {
    LOG(WARNING) << "the template's " << what << " names gas inlet " << inlet << "; the page holds 0 and 1";
    return nullptr;
  }
  return &inlets_[static_cast<std::size_t>(inlet)];
}

InletGasEntry* CDlgGX800Cfg::TemplateGas(int inlet, const char* what) {
  GasInletRecord* record = TemplateInlet(inlet, what);
  if (record == nullptr) return nullptr;
  // The gas is the one last chosen by SelectInletGas, and it is shared by both inlets. A
  // template's gas number therefore has to be applied before the name, concentration and unit that
  // belong to it.
  if (currentGas_ < 0 || currentGas_ >= GasInletRecord::kMaxGases) {
    LOG(WARNING) << "the template's " << what << " is for gas " << currentGas_ << "; an inlet holds "
                 << GasInletRecord::kMaxGases;
    return nullptr;
  }
  return &record->gases[static_cast<std::size_t>(currentGas_)];
}

void CDlgGX800Cfg::SetInletBottleLot(int inlet, std::string_view lot) {
  GasInletRecord* record = TemplateInlet(inlet, "bottle lot");
  if (record == nullptr) return;
  const std::u16string text = QString::fromUtf8(lot.data(), static_cast<qsizetype>(lot.size())).toStdU16String();
  // The length is counted in UTF-16 units after the conversion, not in UTF-8 bytes, and one unit
  // of the record is left out of the limit.
  if (text.size() >= GasInletRecord::kLotUnits) {
    LOG(WARNING) << "the template's bottle lot of inlet " << inlet << " has " << text.size() << " characters; "
                 << GasInletRecord::kLotUnits - 1 << " are kept";
  }
  SetLotText(*record, text);
}

void CDlgGX800Cfg::SetInletExpiration(int inlet, std::string_view text) {
  GasInletRecord* record = TemplateInlet(inlet, "expiration");
  if (record == nullptr) return;
  const ExpiryTextParts parts = ParseExpiryText(text);
  const OleDateTime date = OleDateTime::FromFields(parts.year, parts.month, parts.day);
  record->expiry = date.IsValid() ? date : OleDateTime::FromLocalTime(EndOfThisYear());
}

void CDlgGX800Cfg::SelectInletGas(int inlet, int gas) {
  if (TemplateInlet(inlet, "gas number") == nullptr) return;
  // A number out of range is stored as well, so that TemplateGas refuses the values that follow.
  // Keeping the old number would write them over the gas chosen before.
  currentGas_ = gas;
  if (gas < 0 || gas >= GasInletRecord::kMaxGases) {
    LOG(WARNING) << "the template names gas " << gas << " of inlet " << inlet << "; its values are ignored";
  }
}

void CDlgGX800Cfg::SetInletGasName(int inlet, std::string_view name) {
  if (InletGasEntry* gas = TemplateGas(inlet, "gas name")) {
    GasLib library;
    library.SetDefaultType();
    gas->gasId = library.FindIdByName(name);
  }
}

void CDlgGX800Cfg::SetInletGasConcentration(int inlet, std::string_view text) {
  // A text with no leading number gives 0, and the gas's decimals stay as they are.
  if (InletGasEntry* gas = TemplateGas(inlet, "concentration")) {
    gas->concentration = static_cast<std::uint32_t>(LeadingInteger(text).value_or(0));
  }
}

void CDlgGX800Cfg::SetInletGasUnit(int inlet, std::string_view unit) {
  if (InletGasEntry* gas = TemplateGas(inlet, "unit")) {
    gas->unitId = static_cast<std::int32_t>(MeasurementUnit::FindIdByName(unit));
  }
}

void CDlgGX800Cfg::SetInletGasCount(int inlet, int count) {
  GasInletRecord* record = TemplateInlet(inlet, "gas count");
  if (record == nullptr) return;
  if (count < 0 || count > GasInletRecord::kMaxGases) {
    LOG(WARNING) << "the template gives inlet " << inlet << " " << count << " gases; held to 0 to "
                 << GasInletRecord::kMaxGases;
  }
  // A count of 7 is stored as 5 and -1 as 0. Entries past the count are not erased, so readers
  // have to go by the count.
  record->gasCount = static_cast<std::int8_t>(std::clamp(count, 0, GasInletRecord::kMaxGases));
}

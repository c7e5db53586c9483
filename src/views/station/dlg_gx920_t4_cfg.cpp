/*
 * Builds a docking station's settings page on top of StationCfgForm and moves values between its
 * widgets, the station and configuration templates. LoadFromProduct copies the station into the
 * fields and raises a read-only grid over the two gas-channel pages, which stay alive beneath it.
 * Template getters and setters work on those pages through TemplatePage, which checks the inlet
 * index. A gas is entered in steps: BeginInletGas, then id, concentration and unit, and the
 * decimals last, because they write the row. Apart from this, a timer shifts a hint text that
 * paintEvent draws in the row of a hidden label.
 */
#include "views/station/dlg_gx920_t4_cfg.h"

#include <glog/logging.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "controls/chanel_grid_ctrl.h"
#include "controls/color_edit.h"
#include "model/station/cal_station.h"
#include "protocol/value_codec.h"
#include "views/form_widgets.h"
#include "views/station/disabled_value.h"
#include "views/station/dlg_gas_channel.h"
#include "views/station/leading_number.h"
#include "views/station/station_inlets.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr QSize kMinimumSize(640, 460);
constexpr int kBumpRangeText = 804, kPurgeRangeText = 805, kHintTextId = 870;
constexpr int kMinBump = 10, kMaxBump = 120, kMinPurge = 10, kMaxPurge = 60;
const QColor kHintColour(255, 128, 255);

// Function switches by bit of the station's function byte: calibrate, bump test, update unit
// configuration, update unit firmware.
struct FunctionSwitch {
  int id;
  int textId;
};
// The position in the array is the bit number, so the order must not change: the entry at index 2
// stands for bit 2, value 4, both when loading and when reading back.
constexpr std::array<FunctionSwitch, 4> kFunctionSwitches{{{1490, 809}, {1494, 389}, {1492, 810}, {1496, 811}}};

// A template's number; an empty text or one without digits is 0.
std::int64_t TemplateNumber(std::string_view text) { return LeadingInteger(text).value_or(0); }

// The validator admits digits and the empty text but knows no range; the range is tested by the
// Validate methods. It belongs to the edit and is deleted with it.
CColorEdit* SecondsEdit(int id) {
  auto* edit = Named(new CColorEdit, id);
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

}  // namespace

CDlgGX920T4Cfg::CDlgGX920T4Cfg(QWidget* parent) : StationCfgForm(parent), hintText_(UiText(kHintTextId)) {
  setMinimumSize(kMinimumSize);
  bumpTime_ = SecondsEdit(1523);
  purgeTime_ = SecondsEdit(1535);
  QGridLayout* device = DeviceGrid();
  // Continues below the rows the base class has already put in the device grid.
  int row = NextDeviceRow();
  auto* bumpLabel = Label(1521, 807, bumpTime_);
  auto* bumpUnit = Named(new QLabel(UiText(460)), 1526);
  device->addWidget(bumpLabel, row, 0);
  device->addWidget(bumpTime_, row, 1);
  device->addWidget(bumpUnit, row++, 2);
  auto* purgeLabel = Label(1518, 808, purgeTime_);
  auto* purgeUnit = Named(new QLabel(UiText(460)), 1520);
  device->addWidget(purgeLabel, row, 0);
  device->addWidget(purgeTime_, row, 1);
  device->addWidget(purgeUnit, row, 2);
  QGroupBox* functions = BuildFunctionGroup();

  // The station takes these from its USB disk; only the clock and the location are edited here.
  for (QWidget* control : std::initializer_list<QWidget*>{hibernate_, bumpTime_, purgeTime_, bumpLabel, bumpUnit,
                                                          purgeLabel, purgeUnit, functions}) {
    control->setEnabled(false);
  }
  // These two controls are not created in this constructor and are found by object name, so they
  // must already exist below the page at this point.
  for (int id : {1392, 1448}) findChild<QWidget*>(QString::number(id))->setEnabled(false);
  for (CColorEdit* edit : {hibernate_, bumpTime_, purgeTime_}) ShowDisabledValue(edit);

  inletTabs_ = Named(new QTabWidget, 1503);
  for (int inlet = 0; inlet < kInletPages; ++inlet) {
    auto* page = new CDlgGasChannel;
    // Disabled for the user only; the template setters still fill the page.
    page->EnableControls(false);
    inletPages_[static_cast<std::size_t>(inlet)] = page;
    // Inlets count from 0 in the code and from 1 on screen: inlet 0 gets the tab "Gas Inlet #1".
    inletTabs_->addTab(page, QStringLiteral("Gas Inlet #%1").arg(inlet + 1));
  }
  // A stack lets the grid cover the tabs later without destroying them, so the template values
  // stay reachable while a station is shown.
  inletArea_ = new QStackedWidget;
  inletArea_->addWidget(inletTabs_);

  hintLabel_ = Named(new QLabel(QStringLiteral("Please goto UDisk edit configurations.")), 1183);
  QSizePolicy keepRow = hintLabel_->sizePolicy();
  // The label is never seen, but its place in the layout is: OnHintTimer and paintEvent take the
  // hint's position and height from it. Without this policy the hidden label's row would collapse.
  keepRow.setRetainSizeWhenHidden(true);
  hintLabel_->setSizePolicy(keepRow);
  hintLabel_->hide();

  auto* left = new QVBoxLayout;
  left->addWidget(DeviceGroup());
  left->addWidget(functions);
  left->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addWidget(inletArea_, 1);
  auto* page = new QVBoxLayout(this);
  page->addLayout(columns, 1);
  page->addWidget(hintLabel_);
  syncTime_->setChecked(true);

  // textEdited fires for typing but not for setText, so filling the fields from a station does not
  // trigger these checks.
  connect(bumpTime_, &QLineEdit::textEdited, this, [this] { ValidateMaxBumpTime(true); });
  connect(purgeTime_, &QLineEdit::textEdited, this, [this] { ValidateMaxPurgeTime(true); });
  hintTimer_ = new QTimer(this);
  // 5 pixels every 60 ms make the hint travel about 83 pixels a second.
  hintTimer_->setInterval(kHintPeriod);
  connect(hintTimer_, &QTimer::timeout, this, &CDlgGX920T4Cfg::OnHintTimer);
  hintTimer_->start();
}

CDlgGX920T4Cfg::~CDlgGX920T4Cfg() = default;

QGroupBox* CDlgGX920T4Cfg::BuildFunctionGroup() {
  auto* group = Named(new QGroupBox(QStringLiteral("Enable/Disable Function")), 1489);
  auto* grid = new QGridLayout(group);
  for (std::size_t bit = 0; bit < kFunctionSwitches.size(); ++bit) {
    functions_[bit] = Named(new QCheckBox(UiText(kFunctionSwitches[bit].textId)), kFunctionSwitches[bit].id);
    // Two switches to a row: bit 3 lands in row 1, column 1.
    grid->addWidget(functions_[bit], static_cast<int>(bit / 2), static_cast<int>(bit % 2));
  }
  return group;
}

void CDlgGX920T4Cfg::SetViewHost(ViewHost* host) {
  // The base class takes the host first, so that GetPrompt below answers for the new host and not
  // the previous one.
  StationCfgForm::SetViewHost(host);
  for (CDlgGasChannel* page : inletPages_) page->SetPrompt(&GetPrompt());
}

void CDlgGX920T4Cfg::SetClock(CommonUtils::Clock clock) {
  StationCfgForm::SetClock(clock);
  for (CDlgGasChannel* page : inletPages_) page->SetClock(clock);
}

CDlgGasChannel* CDlgGX920T4Cfg::InletPage(int inlet) const {
  // The index is tested before the cast, as a negative inlet would turn into a huge array
  // position.
  return inlet >= 0 && inlet < kInletPages ? inletPages_[static_cast<std::size_t>(inlet)] : nullptr;
}

// ---- the station -----------------------------------------------------------------------------

void CDlgGX920T4Cfg::LoadFromProduct() {
  const CalStation* station = GetProduct();
  // Without a station the page keeps what it shows.
  if (station == nullptr) {
    LOG(WARNING) << "the T4 station page has no station to show";
    return;
  }
  LoadIdentity();
  purgeTime_->setText(QString::number(station->GetPurgeTime()));
  bumpTime_->setText(QString::number(station->GetBumpTime()));
  const std::uint8_t switches = station->GetFunctionParameters();
  // The shift binds tighter than the mask, so this tests one bit at a time: 5 (binary 0101) checks
  // the switches at index 0 and 2 and clears the others. Bits 4 to 7 have no check box and are
  // dropped.
  for (std::size_t bit = 0; bit < functions_.size(); ++bit) functions_[bit]->setChecked((switches >> bit & 1U) != 0);
  // The grid is made anew before it is filled, so no rows of an earlier station can remain in it.
  RecreateInletGrid();
  const StationInlets inlets = ReadStationInlets(*station, EndOfThisYear());
  FillInletGrid(kDockType, inlets.records, inlets.largestGasCount);
  ShowInletGrid();
}

void CDlgGX920T4Cfg::RecreateInletGrid() {
  CChanelGridCtrl* grid = NewInletGrid();
  inletArea_->addWidget(grid);
  // Raises the grid over the inlet tabs.
  inletArea_->setCurrentWidget(grid);
}

void CDlgGX920T4Cfg::ClearPage() { ClearForm(); }

bool CDlgGX920T4Cfg::ValidateAll() {
  // The chain stops at the first failure, so the user is told about one field at a time.
  return ValidateHibernateTimeout(false) && ValidateLocation(false) && ValidateMaxBumpTime(false) &&
         ValidateMaxPurgeTime(false);
}

// Typing 120 passes through 1, which is below the minimum of 10. The edit handler therefore calls
// this with quiet set, while ValidateAll passes false. The purge time is handled alike.
bool CDlgGX920T4Cfg::ValidateMaxBumpTime(bool quiet) {
  return CheckSeconds(bumpTime_, quiet, kMinBump, kMaxBump, kBumpRangeText, kBumpRangeText);
}

bool CDlgGX920T4Cfg::ValidateMaxPurgeTime(bool quiet) {
  return CheckSeconds(purgeTime_, quiet, kMinPurge, kMaxPurge, kPurgeRangeText, kPurgeRangeText);
}

// Both texts are returned as they stand in the fields, without a range check; that is the task of
// ValidateAll.
QString CDlgGX920T4Cfg::GetMaxPurgeTimeText() const { return purgeTime_->text(); }
QString CDlgGX920T4Cfg::GetMaxBumpTimeText() const { return bumpTime_->text(); }

// Reverses the unpacking in LoadFromProduct: boxes 0 and 3 checked give 1 + 8 = 9. The upper four
// bits are 0.
std::uint8_t CDlgGX920T4Cfg::GetFunctionSwitches() const {
  std::uint8_t switches = 0;
  for (std::size_t bit = 0; bit < functions_.size(); ++bit) {
    if (functions_[bit]->isChecked()) switches |= static_cast<std::uint8_t>(1U << bit);
  }
  return switches;
}

// ---- template values -------------------------------------------------------------------------

CDlgGasChannel* CDlgGX920T4Cfg::TemplatePage(int inlet, const char* what) const {
  // All template getters and setters come through here, so a wrong inlet index ends in a log line
  // and a null page, which each caller tests. The argument what only words that line.
  CDlgGasChannel* page = InletPage(inlet);
  if (page == nullptr) {
    LOG(WARNING) << "the template's " << what << " names gas inlet " << inlet << "; the page holds 0 and 1";
  }
  return page;
}

// The result points into scratch_ and holds until the next call, which overwrites it. The callers
// therefore read their one field at once and keep no pointer.
const InletGasEntry* CDlgGX920T4Cfg::TemplateGas(int inlet, int gas, const char* what) {
  CDlgGasChannel* page = TemplatePage(inlet, what);
  if (page == nullptr) return nullptr;
  // The limit is the size of the record, not its gas count, so a slot beyond the gases in use can
  // be read as well.
  if (gas < 0 || gas >= GasInletRecord::kMaxGases) {
    LOG(WARNING) << "the template asks for gas " << gas << " of inlet " << inlet;
    return nullptr;
  }
  // Stored in a member so that the returned pointer stays valid after this method ends.
  scratch_ = page->LoadChannel();
  return &scratch_.gases[static_cast<std::size_t>(gas)];
}

std::string CDlgGX920T4Cfg::GetInletBottleLot(int inlet) {
  CDlgGasChannel* page = TemplatePage(inlet, "bottle lot");
  // The lot is kept as UTF-16 and handed out as UTF-8, the encoding SetInletBottleLot takes.
  return page != nullptr ? QString::fromStdU16String(LotText(page->LoadChannel())).toStdString() : std::string();
}

std::string CDlgGX920T4Cfg::GetInletSoakTimeText(int inlet) {
  CDlgGasChannel* page = TemplatePage(inlet, "soak time");
  return page != nullptr ? std::to_string(page->LoadChannel().soakTime) : std::string();
}

std::string CDlgGX920T4Cfg::GetInletExpirationText(int inlet) {
  CDlgGasChannel* page = TemplatePage(inlet, "expiration");
  if (page == nullptr) return {};
  // An expiry that yields no fields falls back to default ones, so the text still has its three
  // numbers.
  const LocalDateTimeFields date = page->LoadChannel().expiry.ToFields().value_or(LocalDateTimeFields{});
  char text[32];
  // Month and day are padded to two digits: 2031, 3 and 5 become "2031-03-05".
  std::snprintf(text, sizeof text, "%d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

int CDlgGX920T4Cfg::GetInletGasCount(int inlet) {
  CDlgGasChannel* page = TemplatePage(inlet, "gas count");
  return page != nullptr ? page->LoadChannel().gasCount : 0;
}

std::uint16_t CDlgGX920T4Cfg::GetInletGasId(int inlet, int gas) {
  const InletGasEntry* entry = TemplateGas(inlet, gas, "gas id");
  // A refused index and a stored id of 0 look the same to the caller; only the log tells them
  // apart. The other gas getters behave likewise.
  return entry != nullptr ? entry->gasId : 0;
}

std::uint32_t CDlgGX920T4Cfg::GetInletGasConcentration(int inlet, int gas) {
  const InletGasEntry* entry = TemplateGas(inlet, gas, "concentration");
  return entry != nullptr ? entry->concentration : 0;
}

std::uint8_t CDlgGX920T4Cfg::GetInletGasUnit(int inlet, int gas) {
  const InletGasEntry* entry = TemplateGas(inlet, gas, "unit");
  // Only the low byte is returned: a unit id of 300 comes out as 44.
  return entry != nullptr ? static_cast<std::uint8_t>(entry->unitId & 0xFF) : 0;
}

std::uint8_t CDlgGX920T4Cfg::GetInletGasDecimals(int inlet, int gas) {
  const InletGasEntry* entry = TemplateGas(inlet, gas, "decimals");
  return entry != nullptr ? entry->decimals : 0;
}

void CDlgGX920T4Cfg::SetInletChannel(int inlet, int channel) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "channel")) page->SetChannelNumber(channel);
}

void CDlgGX920T4Cfg::SetInletBottleLot(int inlet, std::string_view lot) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "bottle lot")) {
    // The length is passed along because a string_view need not end in a zero byte.
    page->SetBottleLotText(QString::fromUtf8(lot.data(), static_cast<qsizetype>(lot.size())));
  }
}

void CDlgGX920T4Cfg::SetInletSoakTime(int inlet, int seconds) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "soak time")) page->SetSoakTime(seconds);
}

void CDlgGX920T4Cfg::SetInletExpiration(int inlet, std::string_view text) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "expiration")) page->SetExpirationText(text);
}

// Must come before the four gas setters below, which carry no gas number of their own and act on
// the row chosen here.
void CDlgGX920T4Cfg::BeginInletGas(int inlet, int gas) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "gas number")) page->BeginGasRow(gas);
}

void CDlgGX920T4Cfg::SetInletGasId(int inlet, std::string_view text) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "gas id")) {
    // The mask keeps the low four hex digits: 1A2B3 becomes A2B3.
    page->SetStagedGasId(static_cast<std::uint16_t>(ValueCodec::HexTextToInt(text) & 0xFFFF));
  }
}

void CDlgGX920T4Cfg::SetInletGasConcentration(int inlet, std::string_view text) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "concentration")) {
    // The text is read as a 64-bit number and cut to 32 bits, so 4294967297 would arrive as 1.
    page->SetStagedConcentration(static_cast<std::uint32_t>(TemplateNumber(text)));
  }
}

void CDlgGX920T4Cfg::SetInletGasUnit(int inlet, std::string_view text) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "unit")) {
    page->SetStagedUnit(static_cast<std::uint32_t>(TemplateNumber(text)));
  }
}

void CDlgGX920T4Cfg::SetInletGasDecimals(int inlet, std::string_view text) {
  if (CDlgGasChannel* page = TemplatePage(inlet, "decimals")) {
    // Call this last for each gas, after id, concentration and unit are staged. The number is cut
    // to a byte, so 259 becomes 3.
    page->SetStagedDecimals(static_cast<std::uint8_t>(TemplateNumber(text) & 0xFF));
  }
}

// ---- the scrolling hint ----------------------------------------------------------------------

void CDlgGX920T4Cfg::OnHintTimer() {
  // It starts at the right end of the hint's row once the page is laid out.
  if (!hintStarted_) {
    // The label has no final position or width in the constructor, so the start is worked out at
    // the first tick, in page coordinates.
    hintX_ = hintLabel_->mapTo(this, QPoint(0, 0)).x() + hintLabel_->width();
    hintStarted_ = true;
  }
  hintX_ -= kHintStep;
  // The hint restarts once its right end has left the page. With a text 200 pixels wide, a step
  // from -195 to -200 makes the sum 0 and sends it back to the right.
  if (hintX_ + fontMetrics().horizontalAdvance(hintText_) <= 0) hintX_ = hintLabel_->width();
  // Repaints the hint's row alone, over the full page width, since the text also runs outside the
  // label.
  update(0, hintLabel_->y(), width(), hintLabel_->height());
}

void CDlgGX920T4Cfg::paintEvent(QPaintEvent* event) {
  StationCfgForm::paintEvent(event);
  // Before the first tick hintX_ is still 0, and the hint would flash up at the left edge.
  if (!hintStarted_) return;
  QPainter painter(this);
  // The same font that OnHintTimer measures with; another one would make the restart come too
  // early or too late.
  painter.setFont(font());
  painter.setPen(kHintColour);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(palette().button());
  const QRect row(0, hintLabel_->y(), width(), hintLabel_->height());
  // drawText takes the baseline, not the top. With a row of 20, ascent 12 and descent 4 it lies 14
  // below the row's top, so the text fills 2 to 18 and is centred.
  painter.drawText(QPoint(hintX_, row.top() + (row.height() + fontMetrics().ascent() - fontMetrics().descent()) / 2),
                   hintText_);
}

void CDlgGX920T4Cfg::closeEvent(QCloseEvent* event) {
  // Ends the ticks, so a closed page is no longer asked to repaint.
  hintTimer_->stop();
  StationCfgForm::closeEvent(event);
}

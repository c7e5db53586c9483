// Checks of the concentration fields the flat single-gas views share. Quiet checks (while
// typing) only mark a field; strict checks (before a write) also show a box and put the focus
// into the field.
#include <QLineEdit>

#include <cstdlib>

#include "controls/color_edit.h"
#include "model/single_gas/single_gas.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/value_codec.h"
#include "views/single_gas_form.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// Judges the high, low, STEL, TWA and span texts. Each Validate method passes its field to
// CheckConcentrationText, which yields the decoded and the raw value in the selected unit, then
// compares these with the sensor range, the opposite alarm or the span limits of the current unit
// set. Fail marks the field in both modes and adds the box and the focus in a strict run.
// CheckConcentrationText also prepares the shared codec, so the later FieldValue, RangeText and
// Encode calls depend on it having run first.
constexpr int kUnitSetToxic = 1;
constexpr int kUnitSetOxygen = 3;
constexpr int kUnitSetH2s = 5;
// Counted in raw steps and inclusive: a span 9 steps from the minimum is within tolerance, one 10
// steps away is not.
constexpr std::int64_t kSpanMinimumTolerance = 9;
// Exclusive, in raw steps around the value read. With a range of 1000 and 1020 as read, a raw of
// 1060 is accepted in a strict run (40 away) and 1070 is refused (50 away).
constexpr std::int64_t kStelTwaTolerance = 50;

bool IsNumber(const std::string& text) {
  std::int64_t value = 0;
  std::uint8_t decimals = 0;
  return check_concentration_valid(text, value, decimals);
}

QString LimitSuffix(const std::string& value) { return QStringLiteral(" (%1).").arg(QString::fromStdString(value)); }

}  // namespace

void CDlgSingleGasForm::ShowBox(const QString& text, int icon) {
  // Without a host the box is skipped, but the caller's verdict stays the same.
  if (Host() == nullptr) return;
  Host()->GetPrompt().ShowMessage(this, text, static_cast<Prompt::Icon>(icon), Prompt::Buttons::kOk);
}

// The result is false in both modes, so a check can report and leave in one return statement.
bool CDlgSingleGasForm::Fail(CColorEdit* edit, bool quiet, int textId, const QString& suffix) {
  if (!quiet) {
    ShowBox(UiText(textId) + suffix, static_cast<int>(Prompt::Icon::kError));
    edit->setFocus();
  }
  edit->MarkInvalid();
  return false;
}

// Decodes with the shared codec as it stands, so the limit appears in the unit that the running
// check prepared.
QString CDlgSingleGasForm::RangeText(std::uint32_t raw) const {
  return LimitSuffix(GetConvertHelper().FormatFloat(GetValueCodec().Decode(static_cast<std::int32_t>(raw)), 2));
}

// Blank, decimals and number steps of the concentration fields, then the value encoded in the
// selected unit. The caller has handled a blank text.
bool CDlgSingleGasForm::CheckConcentrationText(CColorEdit* edit, bool quiet, int blankText, int invalidText,
                                       float& value, std::int32_t& raw) {
  const std::string text = FieldText(edit);
  // Quiet callers return on an empty text before calling, so this serves strict runs. A blank
  // field gets the box and the focus but no invalid mark.
  if (text.empty() && !quiet) {
    ShowBox(UiText(blankText), static_cast<int>(Prompt::Icon::kError));
    edit->setFocus();
    return false;
  }
  // Too many decimals are refused without a box even in a strict run. With one decimal place
  // allowed, a text counted as having two stops here.
  if (ChecksDecimals() && CountDecimals(text) > decimalPlaces_) {
    if (!quiet) edit->setFocus();
    edit->MarkInvalid();
    return false;
  }
  if (!IsNumber(text)) return Fail(edit, quiet, invalidText);
  ValueCodec& codec = GetValueCodec();
  PrepareValueCodec(codec);
  // A field the user left as shown is judged by the value read, not by its rounded text.
  const int row = AlarmRowOf(edit);
  value = FieldValue(row, codec);
  raw = static_cast<std::int32_t>(FieldRaw(row, codec));
  return true;
}

bool CDlgSingleGasForm::ValidateHighAlarm(bool quiet) {
  CColorEdit* edit = alarmEdits_[0];
  // A field still empty while typing passes, and its mark is left as it was.
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, 255, 252, value, raw)) return false;
  // Without a model there is no range to compare with, and only the text and the low alarm are
  // judged.
  if (product_ != nullptr && raw > static_cast<std::int32_t>(product_->GetSensorRange())) {
    return Fail(edit, quiet, 253, RangeText(product_->GetSensorRange()));
  }
  // The low alarm counts only if its text is a number. Equality is refused too: high 10 with low
  // 10 fails, high 10 with low 9 passes.
  if (IsNumber(FieldText(alarmEdits_[1])) && FieldValue(1, GetValueCodec()) >= value) return Fail(edit, quiet, 254);
  edit->ClearInvalidMark();
  return true;
}

bool CDlgSingleGasForm::ValidateLowAlarm(bool quiet) {
  CColorEdit* edit = alarmEdits_[1];
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, 259, 256, value, raw)) return false;
  if (product_ != nullptr && raw > static_cast<std::int32_t>(product_->GetSensorRange())) {
    return Fail(edit, quiet, 257, RangeText(product_->GetSensorRange()));
  }
  const std::string high = FieldText(alarmEdits_[0]);
  // With no high alarm to compare, a quiet run passes and a strict one fails. The message about
  // the blank high field comes from ValidateHighAlarm.
  if (high.empty()) return quiet;
  if (!IsNumber(high)) return false;
  if (value >= FieldValue(0, GetValueCodec())) return Fail(edit, quiet, 258);
  edit->ClearInvalidMark();
  return true;
}

bool CDlgSingleGasForm::CheckStelTwa(CColorEdit* edit, bool quiet, std::uint32_t asRead, int blankText,
                                   int invalidText, int rangeText) {
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, blankText, invalidText, value, raw)) return false;
  // Without a model the limit is the largest 32-bit value, which no raw value can exceed.
  const std::uint32_t range = product_ != nullptr ? product_->GetSensorRange() : 0xFFFFFFFFu;
  // The unsigned comparison also catches negative input: a raw of -1 counts as 4294967295.
  if (static_cast<std::uint32_t>(raw) > range) {
    // The tolerance below is for strict runs; while typing, a value above the range is marked
    // however close it is to the one read.
    if (quiet) {
      edit->MarkInvalid();
      return false;
    }
    // A value the instrument itself holds may lie a little above the range.
    if (std::llabs(static_cast<std::int64_t>(static_cast<std::uint32_t>(raw)) - std::int64_t{asRead}) <
        kStelTwaTolerance) {
      edit->MarkInvalid();
      return true;
    }
    return Fail(edit, quiet, rangeText, RangeText(range));
  }
  edit->ClearInvalidMark();
  return true;
}

bool CDlgSingleGasForm::ValidateStel(bool quiet) { return CheckStelTwa(alarmEdits_[2], quiet, stelAsRead_, 262, 260, 261); }

bool CDlgSingleGasForm::ValidateTwa(bool quiet) { return CheckStelTwa(alarmEdits_[3], quiet, twaAsRead_, 265, 263, 264); }

bool CDlgSingleGasForm::ValidateSpan(bool quiet) {
  CColorEdit* edit = alarmEdits_[4];
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, 271, 266, value, raw)) return false;
  const std::int64_t range = product_ != nullptr ? std::int64_t{product_->GetSensorRange()} : 0;
  const ValueCodec& codec = GetValueCodec();
  if (product_ != nullptr && unitSet_ == kUnitSetToxic) {
    // Five percent of the raw range, cut to a whole step: a range of 1000 gives 50. With the
    // tolerance, raw values from 41 to 59 skip both limits, while 40 is refused as too low.
    const auto minimum = static_cast<std::int64_t>(static_cast<float>(range) * kSpanMinimumFraction);
    if (std::llabs(raw - minimum) > kSpanMinimumTolerance) {
      if (raw > range) return Fail(edit, quiet, 267, RangeText(static_cast<std::uint32_t>(range)));
      if (raw < minimum) return Fail(edit, quiet, 268, RangeText(static_cast<std::uint32_t>(minimum)));
    }
  } else if (product_ != nullptr && unitSet_ == kUnitSetH2s) {
    // This unit set has no five percent minimum: zero and the full range are both accepted.
    if (raw > range) return Fail(edit, quiet, 267, RangeText(static_cast<std::uint32_t>(range)));
    if (raw < 0) return Fail(edit, quiet, 268, RangeText(0));
  } else if (unitSet_ == kUnitSetOxygen) {
    // The oxygen limit is a fixed 19, encoded in the selected unit, so it needs no model and
    // ignores the sensor range. Exactly 19 passes.
    const std::int32_t maximum = codec.Encode(kOxygenSpanMaximumFraction * 100.0f);
    if (raw > maximum) {
      return Fail(edit, quiet, 269,
                  LimitSuffix(GetConvertHelper().FormatFloat(kOxygenSpanMaximumFraction * 100.0f, 1)));
    }
    if (raw < 0) return Fail(edit, quiet, 270);
  }
  // Other unit sets arrive here with only their text checked, as do the two range-based sets when
  // there is no model.
  edit->ClearInvalidMark();
  return true;
}


// Field checks of the GX600 view. Quiet checks (while typing) only mark a field; strict checks
// (before a write) also show a box and put the focus into the field.
#include <QLineEdit>

#include <cstdlib>

#include "controls/color_edit.h"
#include "model/single_gas/single_gas.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "protocol/value_codec.h"
#include "views/dlg_gx600.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kUnitSetToxic = 1;
constexpr int kUnitSetOxygen = 3;
constexpr int kUnitSetH2s = 5;
constexpr std::int64_t kSpanMinimumTolerance = 9;
constexpr std::int64_t kStelTwaTolerance = 50;

bool IsNumber(const std::string& text) {
  std::int64_t value = 0;
  std::uint8_t decimals = 0;
  return check_concentration_valid(text, value, decimals);
}

QString LimitSuffix(const std::string& value) { return QStringLiteral(" (%1).").arg(QString::fromStdString(value)); }

}  // namespace

void CDlgGX600::ShowBox(const QString& text, int icon) {
  if (Host() == nullptr) return;
  Host()->GetPrompt().ShowMessage(this, text, static_cast<Prompt::Icon>(icon), Prompt::Buttons::kOk);
}

bool CDlgGX600::Fail(CColorEdit* edit, bool quiet, int textId, const QString& suffix) {
  if (!quiet) {
    ShowBox(UiText(textId) + suffix, static_cast<int>(Prompt::Icon::kError));
    edit->setFocus();
  }
  edit->MarkInvalid();
  return false;
}

QString CDlgGX600::RangeText(std::uint32_t raw) const {
  return LimitSuffix(GetConvertHelper().FormatFloat(GetValueCodec().Decode(static_cast<std::int32_t>(raw)), 2));
}

// Blank, decimals and number steps of the concentration fields, then the value encoded in the
// selected unit. The caller has handled a blank text.
bool CDlgGX600::CheckConcentrationText(CColorEdit* edit, bool quiet, int blankText, int invalidText,
                                       float& value, std::int32_t& raw) {
  const std::string text = FieldText(edit);
  if (text.empty() && !quiet) {
    ShowBox(UiText(blankText), static_cast<int>(Prompt::Icon::kError));
    edit->setFocus();
    return false;
  }
  if (CountDecimals(text) > decimalPlaces_) {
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

bool CDlgGX600::ValidateHighAlarm(bool quiet) {
  CColorEdit* edit = alarmEdits_[0];
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, 255, 252, value, raw)) return false;
  if (product_ != nullptr && raw > static_cast<std::int32_t>(product_->GetSensorRange())) {
    return Fail(edit, quiet, 253, RangeText(product_->GetSensorRange()));
  }
  if (IsNumber(FieldText(alarmEdits_[1])) && FieldValue(1, GetValueCodec()) >= value) return Fail(edit, quiet, 254);
  edit->ClearInvalidMark();
  return true;
}

bool CDlgGX600::ValidateLowAlarm(bool quiet) {
  CColorEdit* edit = alarmEdits_[1];
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, 259, 256, value, raw)) return false;
  if (product_ != nullptr && raw > static_cast<std::int32_t>(product_->GetSensorRange())) {
    return Fail(edit, quiet, 257, RangeText(product_->GetSensorRange()));
  }
  const std::string high = FieldText(alarmEdits_[0]);
  if (high.empty()) return quiet;
  if (!IsNumber(high)) return false;
  if (value >= FieldValue(0, GetValueCodec())) return Fail(edit, quiet, 258);
  edit->ClearInvalidMark();
  return true;
}

bool CDlgGX600::CheckDecimalStlTwa(CColorEdit* edit, bool quiet, std::uint32_t asRead, int blankText,
                                   int invalidText, int rangeText) {
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, blankText, invalidText, value, raw)) return false;
  const std::uint32_t range = product_ != nullptr ? product_->GetSensorRange() : 0xFFFFFFFFu;
  if (static_cast<std::uint32_t>(raw) > range) {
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

bool CDlgGX600::ValidateStel(bool quiet) { return CheckDecimalStlTwa(alarmEdits_[2], quiet, stelAsRead_, 262, 260, 261); }

bool CDlgGX600::ValidateTwa(bool quiet) { return CheckDecimalStlTwa(alarmEdits_[3], quiet, twaAsRead_, 265, 263, 264); }

bool CDlgGX600::ValidateSpan(bool quiet) {
  CColorEdit* edit = alarmEdits_[4];
  if (quiet && FieldText(edit).empty()) return true;
  float value = 0;
  std::int32_t raw = 0;
  if (!CheckConcentrationText(edit, quiet, 271, 266, value, raw)) return false;
  const std::int64_t range = product_ != nullptr ? std::int64_t{product_->GetSensorRange()} : 0;
  const ValueCodec& codec = GetValueCodec();
  if (product_ != nullptr && unitSet_ == kUnitSetToxic) {
    const auto minimum = static_cast<std::int64_t>(static_cast<float>(range) * kSpanMinimumFraction);
    if (std::llabs(raw - minimum) > kSpanMinimumTolerance) {
      if (raw > range) return Fail(edit, quiet, 267, RangeText(static_cast<std::uint32_t>(range)));
      if (raw < minimum) return Fail(edit, quiet, 268, RangeText(static_cast<std::uint32_t>(minimum)));
    }
  } else if (product_ != nullptr && unitSet_ == kUnitSetH2s) {
    if (raw > range) return Fail(edit, quiet, 267, RangeText(static_cast<std::uint32_t>(range)));
    if (raw < 0) return Fail(edit, quiet, 268, RangeText(0));
  } else if (unitSet_ == kUnitSetOxygen) {
    const std::int32_t maximum = codec.Encode(kOxygenSpanMaximumFraction * 100.0f);
    if (raw > maximum) {
      return Fail(edit, quiet, 269,
                  LimitSuffix(GetConvertHelper().FormatFloat(kOxygenSpanMaximumFraction * 100.0f, 1)));
    }
    if (raw < 0) return Fail(edit, quiet, 270);
  }
  edit->ClearInvalidMark();
  return true;
}

bool CDlgGX600::ValidatePassword(bool quiet) {
  const std::string text = FieldText(password_);
  if (text.empty()) {
    if (quiet) return true;
    ShowBox(UiText(274), static_cast<int>(Prompt::Icon::kError));
    password_->setFocus();
    return false;
  }
  if (password_->text().trimmed().size() > 4) return Fail(password_, quiet, 272);
  if (CheckFourDigits(text) != 0) return Fail(password_, quiet, 273);
  password_->ClearInvalidMark();
  return true;
}

int CDlgGX600::IntervalLimit() const { return kIntervalMaximum; }

bool CDlgGX600::ValidateInterval(CColorEdit* edit, bool quiet, int invalidText, int rangeText) {
  const std::string text = FieldText(edit);
  if (quiet && text.empty()) return true;
  std::int64_t digits = 0;
  std::uint8_t decimals = 0;
  // Whole days only: "36.5" is refused, never read as 365.
  if (!check_concentration_valid(text, digits, decimals) || decimals != 0 || text.find('.') != std::string::npos) {
    if (!quiet) {
      ShowBox(UiText(invalidText), static_cast<int>(Prompt::Icon::kWarning));
      edit->setFocus();
    }
    edit->MarkInvalid();
    return false;
  }
  const float value = GetConvertHelper().ToFloat(text);
  const int limit = IntervalLimit();
  if (value > static_cast<float>(limit) || value < 0) {
    if (!quiet) {
      ShowBox(UiText(rangeText) + QStringLiteral(" [%1, %2].").arg(0).arg(limit), static_cast<int>(Prompt::Icon::kNone));
      edit->setFocus();
    }
    edit->MarkInvalid();
    return false;
  }
  if (quiet && Host() != nullptr) Host()->ClearStatusText();
  edit->ClearInvalidMark();
  return true;
}

bool CDlgGX600::ValidateBumpInterval(bool quiet) { return ValidateInterval(bumpInterval_, quiet, 249, 275); }

bool CDlgGX600::ValidateCalibrationInterval(bool quiet) { return ValidateInterval(calInterval_, quiet, 250, 276); }

bool CDlgGX600::ValidateAll(std::uint16_t mask) {
  bool result = ValidatePassword(false);
  if (bumpInterval_->isEnabled()) result = ValidateBumpInterval(false) && result;
  if (calInterval_->isEnabled()) result = ValidateCalibrationInterval(false) && result;
  const bool station = product_ != nullptr && product_->IsStationFamily();
  const auto step = [&](bool applies, bool (CDlgGX600::*check)(bool)) {
    if (!applies) return true;
    result = (this->*check)(false) && result;
    return result;
  };
  if (!step((mask & 0x01) != 0, &CDlgGX600::ValidateHighAlarm)) return false;
  if (!step((mask & 0x02) != 0, &CDlgGX600::ValidateLowAlarm)) return false;
  if (!step((mask & 0x04) != 0 && !station, &CDlgGX600::ValidateStel)) return false;
  if (!step((mask & 0x08) != 0 && !station, &CDlgGX600::ValidateTwa)) return false;
  if (!step((mask & 0x10) != 0, &CDlgGX600::ValidateSpan)) return false;
  return result;
}

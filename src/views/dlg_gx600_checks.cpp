// Field checks of the GX600 view beyond the concentrations: password and intervals, and the
// strict run before a write.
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

// A quiet call accepts an empty field, while a strict call shows text 274 and moves the focus
// there, because a write needs a password. The two later tests go through Fail, which is given the
// field, the quiet flag and the text number.
bool CDlgGX600::ValidatePassword(bool quiet) {
  const std::string text = FieldText(password_);
  if (text.empty()) {
    if (quiet) return true;
    ShowBox(UiText(274), static_cast<int>(Prompt::Icon::kError));
    password_->setFocus();
    return false;
  }
  // The length is tested before the digits, so "12345" is refused with text 272 and never reaches
  // the digit test behind text 273.
  if (password_->text().trimmed().size() > 4) return Fail(password_, quiet, 272);
  if (CheckFourDigits(text) != 0) return Fail(password_, quiet, 273);
  password_->ClearInvalidMark();
  return true;
}

int CDlgGX600::IntervalLimit() const { return kIntervalMaximum; }

// Shared by both interval fields, which differ only in their text numbers. An empty field passes
// only when quiet; a strict call sends it on to the number check.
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
  // Both ends are allowed: with the limit of 365, 0 and 365 pass and 366 is refused with "[0,
  // 365]." added to the text.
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

// Password and enabled intervals are all checked, as each call stands left of &&. The step lambda
// returns the accumulated result, so after a bad password with mask 0x03 the High check still
// runs, but Low does not.
bool CDlgGX600::ValidateAll(std::uint16_t mask) {
  bool result = ValidatePassword(false);
  if (bumpInterval_->isEnabled()) result = ValidateBumpInterval(false) && result;
  if (calInterval_->isEnabled()) result = ValidateCalibrationInterval(false) && result;
  const bool station = product_ != nullptr && product_->IsStationFamily();
  const auto step = [&](bool applies, bool (CDlgSingleGasForm::*check)(bool)) {
    if (!applies) return true;
    result = (this->*check)(false) && result;
    return result;
  };
  if (!step((mask & 0x01) != 0, &CDlgSingleGasForm::ValidateHighAlarm)) return false;
  if (!step((mask & 0x02) != 0, &CDlgSingleGasForm::ValidateLowAlarm)) return false;
  // A station has no STEL or TWA check here, even when its mask has bits 0x04 and 0x08 set.
  if (!step((mask & 0x04) != 0 && !station, &CDlgSingleGasForm::ValidateStel)) return false;
  if (!step((mask & 0x08) != 0 && !station, &CDlgSingleGasForm::ValidateTwa)) return false;
  if (!step((mask & 0x10) != 0, &CDlgSingleGasForm::ValidateSpan)) return false;
  return result;
}

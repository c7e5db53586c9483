// The field checks of the photo-ionisation detector's configuration page: quiet while typing
// (a bad value is only marked), strict before a write (its text is shown and the field focused).
#include <QCheckBox>
#include <QLocale>

#include <algorithm>

#include "controls/color_edit.h"
#include "platform/legacy_code_page.h"
#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr CCfgFieldPage::Bounds kMotionlessBounds{30, 90, 310, 311};
constexpr CCfgFieldPage::Bounds kWarningBounds{30, 90, 312, 313};
// The smallest span accepted, in ppm. SpanLimitText encodes it for its lower limit, which holds
// with and without 3-point calibration.
constexpr float kSpanFloorPpm = 0.5f;
// Counted in raw steps of the codec, not in ppm. A span2 may lie up to 10 steps below its floor
// and still pass; at 11 steps it fails.
constexpr std::int64_t kSpan2FloorSlack = 10;
constexpr int kIdLength = 8;

// Digits with at most one decimal point (an empty text passes).
bool IsNumber(const QString& text) {
  std::int64_t value = 0;
  std::uint8_t decimals = 0;
  return check_concentration_valid(text.trimmed().toStdString(), value, decimals);
}

// Blank text and text that is no number both give 0, so a caller that has to tell them apart tests
// for blank or runs IsNumber first. The C locale keeps the decimal point a point whatever language
// the system uses.
float FloatOf(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() ? 0.0f : QLocale::c().toFloat(trimmed);
}

QString Fixed3(float value) { return QString::fromStdString(GetConvertHelper().FormatFloat(value, 3)); }

// The texts keep their own "%d"; only the number takes its place.
QString WithLength(int textId) { return UiText(textId).replace(QStringLiteral("%d"), QString::number(kIdLength)); }

// One row for each alarm field, keyed by the number that names its widget. The text members are
// ids for UiText; floor is compared with the number as typed, in the unit the page shows.
struct AlarmRule {
  int id;
  int invalidText;
  int rangeText;
  const char* rangeClose;  // what follows the range text in brackets
  // Handed to Fail for the range and floor failures alone; a text that is no number and the
  // high/low conflict do not use it.
  bool errorIcons;
  float floor;
};
constexpr std::array<AlarmRule, 4> kAlarmRules{{{1040, 252, 253, ")", true, 1.0f},
                                                {1041, 256, 257, ")", false, 0.05f},
                                                {1163, 260, 261, ").", false, 0.05f},
                                                {1047, 263, 264, ").", false, 0.05f}}};
// The least distance the high alarm keeps above the low one, in the unit shown.
constexpr float kHighOverLow = 0.05f;

}  // namespace

// Widgets are found by their number written as text: Edit(1040) looks for a child named "1040". An
// id without such a child gives null, which the callers do not expect, so the widget has to exist
// before its id is used.
CColorEdit* CDlgGX680Cfg::Edit(int id) const { return findChild<CColorEdit*>(QString::number(id)); }

// The common way out of a failed check. The mark is set in both modes; the box and the focus come
// in strict mode alone. It returns false so that a check can simply return the call.
bool CDlgGX680Cfg::Fail(CColorEdit* edit, bool quiet, const QString& text, bool errorIcon) {
  if (!quiet) {
    ShowMessage(text, errorIcon ? Prompt::Icon::kError : Prompt::Icon::kWarning);
    edit->setFocus();
  }
  edit->MarkInvalid();
  return false;
}

bool CDlgGX680Cfg::Accept(CColorEdit* edit) {
  edit->ClearInvalidMark();
  return true;
}

// ---- intervals and times ----

bool CDlgGX680Cfg::CheckDays(int id, bool quiet, int invalidText, int tooLargeText) {
  // A blank field gets no early pass here, unlike the alarms and spans: CheckDayCount judges it
  // like any other text, while typing too.
  CColorEdit* edit = Edit(id);
  const std::uint8_t code = CheckDayCount(edit->text().trimmed().toStdString());
  if (code == check_code::kValid) return Accept(edit);
  return Fail(edit, quiet, UiText(code == check_code::kTooLarge ? tooLargeText : invalidText));
}

bool CDlgGX680Cfg::ValidateBumpInterval(bool quiet) { return CheckDays(1218, quiet, 249, 360); }
bool CDlgGX680Cfg::ValidateCalibrationInterval(bool quiet) { return CheckDays(1045, quiet, 250, 361); }

bool CDlgGX680Cfg::ValidateMotionlessTime(bool quiet) { return CheckWholeNumber(Edit(1360), quiet, kMotionlessBounds); }

bool CDlgGX680Cfg::ValidateWarningTime(bool quiet) { return CheckWholeNumber(Edit(1361), quiet, kWarningBounds); }

// ---- alarms ----

bool CDlgGX680Cfg::CheckAlarm(int id, bool quiet) {
  // The id has to be one of the four in kAlarmRules, since the row found is used directly.
  const auto rule = std::find_if(kAlarmRules.begin(), kAlarmRules.end(), [id](const AlarmRule& r) { return r.id == id; });
  CColorEdit* edit = Edit(id);
  const QString rangeText = GetRangeText().trimmed();
  // Without a range there is nothing to compare with. Returning quiet lets typing go on but stops
  // a strict check, with no box and no change to the mark. A blank partner alarm below is handled
  // the same way.
  if (rangeText.isEmpty()) return quiet;
  const float range = FloatOf(rangeText);
  float low = 0.0f;
  float high = 0.0f;
  // High and low each read the other's current text, so their order is judged by what the page
  // shows now and not by the stored record. The other two alarms have no partner.
  if (id == 1040) {
    if (ConcentrationText(1041).isEmpty()) return quiet;
    low = FloatOf(ConcentrationText(1041));
  } else if (id == 1041) {
    if (ConcentrationText(1040).isEmpty()) return quiet;
    high = FloatOf(ConcentrationText(1040));
  }
  const QString text = edit->text().trimmed();
  // In strict mode a blank goes on: IsNumber passes it, FloatOf turns it into 0, and the floor
  // test rejects it with invalidText.
  if (text.isEmpty() && quiet) return true;
  if (!IsNumber(text)) return Fail(edit, quiet, UiText(rule->invalidText));
  const float x = FloatOf(text);
  if (x > range) {
    return Fail(edit, quiet, UiText(rule->rangeText) + QStringLiteral(" (") + rangeText + QLatin1String(rule->rangeClose),
                rule->errorIcons);
  }
  if (x < rule->floor) return Fail(edit, quiet, UiText(rule->invalidText), rule->errorIcons);
  // With a low alarm of 10, a high of 10.02 fails with 587 and 10.1 passes. The opposite test
  // needs no gap: with a high of 10, a low of 9.9 passes and 10 fails with 258.
  if (id == 1040 && x < low + kHighOverLow) return Fail(edit, quiet, UiText(587));
  if (id == 1041 && x >= high) return Fail(edit, quiet, UiText(258));
  return Accept(edit);
}

bool CDlgGX680Cfg::ValidateHighAlarm(bool quiet) { return CheckAlarm(1040, quiet); }
bool CDlgGX680Cfg::ValidateLowAlarm(bool quiet) { return CheckAlarm(1041, quiet); }
bool CDlgGX680Cfg::ValidateStelAlarm(bool quiet) { return CheckAlarm(1163, quiet); }
bool CDlgGX680Cfg::ValidateTwaAlarm(bool quiet) { return CheckAlarm(1047, quiet); }

// ---- spans ----

// The 3-point calibration's span ceiling and span2 floor: 10 ppm on the narrow-range
// instruments, 100 ppm on the others.
std::uint32_t CDlgGX680Cfg::SpanCeilingPpm() const {
  return instrumentId_ >= kNarrowFirst && instrumentId_ <= kNarrowLast ? 10 : 100;
}

// The limits go through the ppm encoding whatever the unit shown; the values through the unit's.
int CDlgGX680Cfg::SpanLimitText(float span, float range, const QString& span2Text, QString& shown) {
  // Returns 0 for a good span, -1 when it cannot be judged because span2 is blank, and otherwise
  // the id of the failure text. The limit is put into shown for 267 and 268 only.
  const bool threePoint = threePointBox_->isChecked();
  auto maxRaw = static_cast<std::uint32_t>(
      ValueCodec::EncodePpm(threePoint ? static_cast<float>(SpanCeilingPpm()) : range));
  const auto minRaw = static_cast<std::uint32_t>(ValueCodec::EncodePpm(kSpanFloorPpm));
  // The range caps the span as well, so the lower limit wins. In 3-point mode span2 is a further
  // cap.
  maxRaw = std::min(maxRaw, static_cast<std::uint32_t>(codec_.Encode(range)));
  if (threePoint) {
    if (span2Text.isEmpty()) return -1;
    const float span2 = FloatOf(span2Text);
    // Equal values fail too: against a span2 of 10, both 10 and 12 give 316. This runs before the
    // limit tests, so the order of the two spans is reported first.
    if (span >= span2) return 316;
    maxRaw = std::min(maxRaw, static_cast<std::uint32_t>(codec_.Encode(span2)));
  }
  const auto raw = static_cast<std::uint32_t>(codec_.Encode(span));
  if (raw > maxRaw) {
    // Decoding with the codec that encoded the typed span puts the limit in the message on the
    // same scale as the field.
    shown = Fixed3(codec_.Decode(static_cast<std::int32_t>(maxRaw)));
    return 267;
  }
  if (raw < minRaw) {
    shown = Fixed3(codec_.Decode(static_cast<std::int32_t>(minRaw)));
    return 268;
  }
  return 0;
}

// Uses the return values of SpanLimitText without the -1, so blank texts are the caller's concern.
// The order of the tests decides which text is shown when several rules are broken: range, then
// floor, then span.
int CDlgGX680Cfg::Span2RuleText(float range, float span, float span2, QString& shown) {
  if (span2 > range) return 317;
  const std::int64_t floorRaw = ValueCodec::EncodePpm(static_cast<float>(SpanCeilingPpm()));
  const std::int64_t raw = codec_.Encode(span2);
  // If the floor were raw 1000, a span2 of raw 990 would pass and 989 would give 318.
  if (raw < floorRaw && floorRaw - raw > kSpan2FloorSlack) {
    shown = Fixed3(codec_.Decode(static_cast<std::int32_t>(floorRaw)));
    return 318;
  }
  if (span >= span2) return 319;
  return 0;
}

bool CDlgGX680Cfg::ValidateSpan(bool quiet) {
  CColorEdit* edit = Edit(1048);
  const QString rangeText = GetRangeText().trimmed();
  if (rangeText.isEmpty()) return quiet;
  const QString text = edit->text().trimmed();
  if (text.isEmpty() && quiet) return true;
  bool result = false;
  if (!IsNumber(text)) {
    result = Fail(edit, quiet, UiText(266));
  } else {
    QString shown;
    const int failure = SpanLimitText(FloatOf(text), FloatOf(rangeText), ConcentrationText(1085), shown);
    // An undecided span leaves both marks as they are, because the refresh below is skipped as
    // well.
    if (failure < 0) return quiet;
    if (failure == 0) {
      result = Accept(edit);
    } else {
      // 316 carries no limit, so it gets no brackets.
      const QString suffix = shown.isEmpty() ? QString() : QStringLiteral(" (") + shown + QStringLiteral(").");
      result = Fail(edit, quiet, UiText(failure) + suffix);
    }
  }
  // The spans limit each other, so editing one can make the other good or bad. The refresh only
  // sets or clears a mark; a full ValidateSpan2 here could open a second box, and it refreshes the
  // span in turn.
  RefreshSpan2Mark();
  return result;
}

bool CDlgGX680Cfg::ValidateSpan2(bool quiet) {
  // With 3-point calibration off, GetSensorParameters leaves span2 out of the write, so its text
  // must not block one.
  if (!threePointBox_->isChecked()) return true;
  CColorEdit* edit = Edit(1085);
  const QString rangeText = GetRangeText().trimmed();
  const QString spanText = ConcentrationText(1048);
  const QString text = edit->text().trimmed();
  if (rangeText.isEmpty() || spanText.isEmpty()) return quiet;
  if (text.isEmpty() && quiet) return true;
  QString shown;
  const int failure = Span2RuleText(FloatOf(rangeText), FloatOf(spanText), FloatOf(text), shown);
  bool result = true;
  if (failure == 317) {
    result = Fail(edit, quiet, UiText(317) + QStringLiteral(" (") + rangeText + QStringLiteral(")."));
  } else if (failure == 318) {
    result = Fail(edit, quiet, UiText(318) + QStringLiteral(" (") + shown + QStringLiteral(")"));
  } else if (failure != 0) {
    result = Fail(edit, quiet, UiText(failure));
  } else {
    result = Accept(edit);
  }
  RefreshSpanMark();
  return result;
}

// A blank field leaves the mark alone, so editing the span does not mark a span2 the user has yet
// to fill in.
void CDlgGX680Cfg::RefreshSpan2Mark() {
  const QString rangeText = GetRangeText().trimmed();
  const QString spanText = ConcentrationText(1048);
  const QString text = ConcentrationText(1085);
  if (!threePointBox_->isChecked() || rangeText.isEmpty() || spanText.isEmpty() || text.isEmpty()) return;
  QString shown;
  if (Span2RuleText(FloatOf(rangeText), FloatOf(spanText), FloatOf(text), shown) != 0) {
    Edit(1085)->MarkInvalid();
  } else {
    Edit(1085)->ClearInvalidMark();
  }
}

// Does not ask for the 3-point box, unlike RefreshSpan2Mark: the span has limits in both modes,
// and SpanLimitText looks at the box itself.
void CDlgGX680Cfg::RefreshSpanMark() {
  const QString rangeText = GetRangeText().trimmed();
  const QString text = ConcentrationText(1048);
  if (rangeText.isEmpty() || text.isEmpty()) return;
  CColorEdit* edit = Edit(1048);
  if (!IsNumber(text)) {
    edit->MarkInvalid();
    return;
  }
  QString shown;
  const int failure = SpanLimitText(FloatOf(text), FloatOf(rangeText), ConcentrationText(1085), shown);
  if (failure < 0) return;
  if (failure == 0) {
    edit->ClearInvalidMark();
  } else {
    edit->MarkInvalid();
  }
}

// ---- identities ----

bool CDlgGX680Cfg::ValidateSiteId(bool quiet) {
  const QString text = siteId_->text();
  if (text.isEmpty()) return quiet;
  // The mode goes into the check and also picks the length text: 872 while typing, 875 before a
  // write.
  const std::uint8_t code = CheckSensorSerialText(text.toStdString(), quiet);
  if (code == check_code::kValid) return Accept(siteId_);
  const QString message = code == check_code::kLength ? WithLength(quiet ? 872 : 875)
                          : code == check_code::kNotDigit ? UiText(869)
                                                          : UiText(868);
  // The box comes while typing too: an id of the wrong form cannot be written.
  ShowMessage(message, Prompt::Icon::kWarning);
  siteId_->setFocus();
  siteId_->MarkInvalid();
  return false;
}

bool CDlgGX680Cfg::ValidateUserId(bool quiet) {
  const QString text = userId_->text();
  if (text.isEmpty()) return quiet;
  // An id equal to instrumentUserId_ passes without a look at its form, so an unchanged id does
  // not hold up a write.
  if (!instrumentUserId_.isEmpty() && text == instrumentUserId_) return Accept(userId_);
  const std::uint8_t code = CheckUpperAlnumText8(text.toStdString(), quiet);
  if (code == check_code::kValid) return Accept(userId_);
  if (code == check_code::kLowerCase) {
    // Writing the upper-case text checks it again.
    userId_->setText(text.toUpper());
    return true;
  }
  ShowMessage(code == check_code::kLength ? WithLength(quiet ? 722 : 874) : UiText(873), Prompt::Icon::kWarning);
  userId_->setFocus();
  userId_->MarkInvalid();
  return false;
}

bool CDlgGX680Cfg::ValidatePassword(bool quiet) {
  auto* edit = qobject_cast<CColorEdit*>(GetFields().password);
  if (edit == nullptr) return true;
  const std::string typed = edit->text().toStdString();
  const LegacyCodePage& codePage = LegacyCodePage::Configured();
  const std::string bytes = codePage.FromUtf8(typed);
  // The text has to come back from the code page exactly as typed, which catches characters the
  // code page cannot hold. The length is counted in converted bytes, not in characters.
  if (bytes.size() <= kMostPasswordBytes && codePage.ToUtf8(bytes) == typed) return Accept(edit);
  return Fail(edit, quiet, UiText(kPasswordText));
}

bool CDlgGX680Cfg::ValidateAll() {
  // A field the user cannot edit (the man-down times while man-down is off) holds what the
  // instrument sent and goes back unchanged: it does not block the write.
  const auto locked = [this](int id) { return !Edit(id)->isEnabled(); };
  // The chain stops at its first failure, so the fields after it are not checked in this pass and
  // the order here decides which problem the user sees first.
  bool result = (locked(1360) || ValidateMotionlessTime(false)) && (locked(1361) || ValidateWarningTime(false)) &&
                ValidateDatalogInterval(false) &&
                ValidateHighAlarm(false) && ValidateLowAlarm(false) && ValidateStelAlarm(false) &&
                ValidateTwaAlarm(false) && ValidateSpan(false) && ValidateSpan2(false);
  // The password, identity and interval checks run even after a failure, each with its own box.
  result = ValidatePassword(false) && result;
  // isVisibleTo asks whether the field would show along with the page, so the answer does not
  // depend on the page itself being on screen.
  if (userId_->isVisibleTo(this)) result = ValidateUserId(false) && result;
  if (siteId_->isVisibleTo(this)) result = ValidateSiteId(false) && result;
  if (Edit(1218)->isEnabled()) result = ValidateBumpInterval(false) && result;
  if (Edit(1045)->isEnabled()) result = ValidateCalibrationInterval(false) && result;
  return result;
}

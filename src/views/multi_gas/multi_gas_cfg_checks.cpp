// Handlers and field checks of the multi-gas configuration page. Quiet checks run on every
// change of their field and only mark it; strict ones (ValidateAll, before a write or after a
// template load) also show the field's text and move the focus to it.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>

#include "controls/color_edit.h"
#include "protocol/check_valid.h"
#include "views/multi_gas/dlg_gx900_sensor_summary.h"
#include "views/multi_gas/multi_gas_cfg_page.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr CCfgFieldPage::Bounds kConfidence{0, 10, 681, 682};
// The upper limit fits the single byte that GetMotionlessTime returns, so a value that passes this
// check is not cut by the cast there; the same goes for the warning time.
constexpr CCfgFieldPage::Bounds kMotionless{30, 90, 310, 311};
constexpr CCfgFieldPage::Bounds kWarning{30, 90, 312, 313};

}  // namespace

// Needs the widgets, so the constructor calls it after Build. In Qt clicked and activated come
// from the user only, so setters that check a box must update dependent controls themselves. By
// contrast, textChanged also fires on setText, so loaded values are checked and marked too.
void CMultiGasCfgPage::ConnectHandlers() {
  connect(syncTime_, &QCheckBox::clicked, this, [this](bool checked) { SetSyncTimeMode(checked ? 1 : 0); });
  connect(mustBump_, &QCheckBox::clicked, this, [this] { OnMustClicked(mustBump_, bumpLock_); });
  connect(mustCal_, &QCheckBox::clicked, this, [this] { OnMustClicked(mustCal_, calLock_); });
  connect(manDown_, &QCheckBox::clicked, this, [this](bool checked) { EnableManDownControls(checked); });
  connect(inertO2_, &QCheckBox::clicked, this, [this](bool checked) {
    for (int i = 0; i < sensorCount_; ++i) SensorPageAt(i)->SwitchO2AlarmMode(checked);
  });
  connect(password_, &QLineEdit::textChanged, this, [this] { ValidatePassword(true); });
  connect(datalog_, &QLineEdit::textChanged, this, [this] { ValidateDatalogInterval(true); });
  connect(heartbeat_, &QLineEdit::textChanged, this, [this] { ValidateConfidenceInterval(true); });
  connect(motionless_, &QLineEdit::textChanged, this, [this] { ValidateMotionlessTime(true); });
  connect(warning_, &QLineEdit::textChanged, this, [this] { ValidateWarningTime(true); });
  connect(users_, &QComboBox::activated, this, [this](int index) { OnUserSelected(index); });
  connect(deviceUserButton_, &QPushButton::clicked, this, [this] { OnDeviceUserClicked(); });
}

// A must option and its lock exclude each other. Clearing the must box only frees the lock again;
// a check mark it had before is not restored.
void CMultiGasCfgPage::OnMustClicked(QCheckBox* must, QCheckBox* lock) {
  if (must->isChecked()) {
    lock->setEnabled(false);
    lock->setChecked(false);
  } else {
    lock->setEnabled(true);
  }
}

bool CMultiGasCfgPage::ValidateConfidenceInterval(bool quiet) {
  return CheckWholeNumber(heartbeat_, quiet, kConfidence);
}

bool CMultiGasCfgPage::ValidateMotionlessTime(bool quiet) {
  return CheckWholeNumber(motionless_, quiet, kMotionless);
}

bool CMultiGasCfgPage::ValidateWarningTime(bool quiet) {
  return CheckWholeNumber(warning_, quiet, kWarning);
}

bool CMultiGasCfgPage::ValidatePassword(bool quiet) {
  const QString text = password_->text().trimmed();
  // Returns false in every case so that a failed test can return it directly; message and focus
  // are added only in strict mode.
  const auto fail = [&](int textId, bool mark) {
    if (!quiet) {
      ShowMessage(UiText(textId), Prompt::Icon::kError);
      password_->setFocus();
    }
    if (mark) password_->MarkInvalid();
    return false;
  };
  // An empty field passes while the user is still typing, and leaves an earlier mark as it was. In
  // strict mode it fails with a message but without a mark.
  if (text.isEmpty()) return quiet ? true : fail(274, false);
  if (text.size() > 4) return fail(272, true);
  if (CheckFourDigits(text.toStdString()) != check_code::kValid) return fail(273, true);
  password_->ClearInvalidMark();
  return true;
}

// Each check stands left of the && so that it runs even after an earlier one failed. With the
// order reversed, the first failure would skip the rest and their fields would stay unmarked.
bool CMultiGasCfgPage::ValidateAll() {
  bool valid = ValidatePassword(false);
  valid = ValidateMotionlessTime(false) && valid;
  valid = ValidateWarningTime(false) && valid;
  valid = ValidateConfidenceInterval(false) && valid;
  valid = ValidateDatalogInterval(false) && valid;
  valid = IsWirelessChannelValid() && valid;
  if (traits_.hasSummary) valid = summary_->ValidateAll() && valid;
  // Bounded by both counts, because the sensor count can exceed the pages that were built, for
  // example when none were.
  const int pages = std::min<int>(sensorCount_, static_cast<int>(sensorPages_.size()));
  for (int i = 0; i < pages; ++i) valid = SensorPageAt(i)->ValidateAll() && valid;
  return valid;
}

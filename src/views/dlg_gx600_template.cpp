// The GX600 view's parts of a configuration template: its header test, the password it needs,
// the intervals, silence, password and hardware items, and the template's user.
#include <QCheckBox>
#include <QLineEdit>

#include <glog/logging.h>

#include <algorithm>
#include <span>

#include "controls/color_edit.h"
#include "model/single_gas/single_gas.h"
#include "utils/kivrel/template_container.h"
#include "views/dlg_gx600.h"
#include "views/template_file.h"

namespace {

constexpr int kNotForThisModelText = TemplateContainer::kTextNotForThisModel;
// Families whose templates load into any GX600 view instrument of the same model.
constexpr std::uint16_t kTemplateFamilies[] = {0x0001, 0x000B, 0x000C, 0x000D};
// Families the view also serves: their templates load only into an instrument of their own family.
constexpr std::uint16_t kOwnFamilyTemplates[] = {0x000E, 0x000F, 0x0010, 0x0014};

bool IsOneOf(std::uint16_t family, std::span<const std::uint16_t> families) {
  return std::find(families.begin(), families.end(), family) != families.end();
}

QString Flag(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

int CDlgGX600::TemplateHeaderText(std::uint32_t headerId) const {
  if (product_ == nullptr) return kNotForThisModelText;
  const std::uint32_t instrumentId = product_->GetInstrumentId();
  const auto family = static_cast<std::uint16_t>(headerId >> 16);
  const bool known = IsOneOf(family, kTemplateFamilies) ||
                     (IsOneOf(family, kOwnFamilyTemplates) && family == static_cast<std::uint16_t>(instrumentId >> 16));
  if (!known || !TemplateContainer::FitsInstrument(headerId, instrumentId)) {
    return kNotForThisModelText;
  }
  return 0;
}

std::vector<QString> CDlgGX600::TemplateRequiredTexts() const {
  std::vector<QString> texts = CDlgSingleGasForm::TemplateRequiredTexts();
  texts.push_back(password_->text());
  return texts;
}

void CDlgGX600::AppendPublicItems(tinyxml2::XMLElement* list) const {
  if (bumpInterval_->isEnabled()) {
    TemplateFile::AppendItem(list, "bump interval", bumpInterval_->text());
    TemplateFile::AppendItem(list, "calibration interval", calInterval_->text());
  }
  if (silence_->isEnabled()) TemplateFile::AppendItem(list, "silence mode", Flag(silence_));
  AppendSensorItems(list);
  TemplateFile::AppendItem(list, "password", password_->text());
  TemplateFile::AppendItem(list, "vibrator", Flag(vibrator_));
  TemplateFile::AppendItem(list, "fast start", Flag(fastStart_));
  TemplateFile::AppendItem(list, "zero at start", Flag(zeroAtStart_));
}

bool CDlgGX600::ApplyOwnTemplateItem(const std::string& key, const std::string& value) {
  if (key == "userid") {
    if (value.size() >= currentUser_.userId.size()) {
      LOG(INFO) << "template user id of " << value.size() << " characters refused";
      return true;
    }
    currentUser_.userId.fill(0);
    std::copy(value.begin(), value.end(), currentUser_.userId.begin());
    FillUserCombo(currentUser_);
    return true;
  }
  if (key == "password") {
    password_->setText(TemplateFile::FromValue(value));
    return true;
  }
  // An interval the instrument does not keep is neither saved nor loaded.
  const std::pair<const char*, QLineEdit*> intervals[] = {{"bump interval", bumpInterval_},
                                                          {"calibration interval", calInterval_}};
  for (const auto& [intervalKey, edit] : intervals) {
    if (key == intervalKey) {
      if (edit->isEnabled()) edit->setText(TemplateFile::FromValue(value));
      return true;
    }
  }
  const std::pair<const char*, QCheckBox*> boxes[] = {
      {"vibrator", vibrator_}, {"fast start", fastStart_}, {"zero at start", zeroAtStart_}, {"silence mode", silence_}};
  for (const auto& [boxKey, box] : boxes) {
    if (key == boxKey) {
      // Only silence follows its enabled state; the hardware boxes take the value as they are.
      if (box != silence_ || box->isEnabled()) box->setChecked(TemplateFile::ToInteger(value) != 0);
      return true;
    }
  }
  return false;
}

/*
 * Narrows the shared multi-gas configuration page to this instrument family through a set of
 * traits, and adds setters for single identity texts and the device time. Widgets are looked up by
 * their decimal id as object name, and an id that is not found is skipped quietly. ValidateAll
 * gathers the verdicts of the page's own fields and of its sensor pages into one result.
 */
#include "views/multi_gas/dlg_rq130_cfg.h"

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>

#include "views/pages/sensor_page.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kIntegrationInterfaceId = 1227;
constexpr int kIntegrationInterfaceText = 675;

// The decimal number in text[start, start + length); -1 when a character is no digit or the
// text ends first.
int Field(const std::string& text, std::size_t start, std::size_t length) {
  if (start + length > text.size()) return -1;
  int value = 0;
  for (std::size_t i = start; i < start + length; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Static because the base constructor needs the traits before this object exists.
CMultiGasCfgPage::Traits CDlgRQ130Cfg::RQ130Traits() {
  Traits traits;
  traits.sensorPages = kSensorPages;
  traits.hasSummary = false;
  traits.languageById = true;
  traits.sensorLayoutModel = kSensorLayoutModel;
  traits.generalControls = {1202, 1246, 1249, 1049, 1252, 1257, 1222, 1101, 1070, 1019, 1230, 1159,
                            1152, 1154, 1153, 1155, 1243, 1240, 1244, 1245, 1241, 1228, 1065, 1291};
  traits.factoryMode = false;
  traits.hasUsers = false;
  traits.hasManDown = false;
  traits.hasVibrator = false;
  traits.hasAutoFlip = false;
  traits.hasPolicy = false;
  traits.pumpedSensorExtras = false;
  return traits;
}

CDlgRQ130Cfg::CDlgRQ130Cfg(QWidget* parent) : CMultiGasCfgPage(RQ130Traits(), parent) {
  setObjectName("CDlgRQ130Cfg");
  if (auto* integration = findChild<QCheckBox*>(QString::number(kIntegrationInterfaceId))) {
    integration->setText(UiText(kIntegrationInterfaceText));
  }
  // Until a Read says otherwise the languages are English and Simplified Chinese.
  SetLanguages(0, {0, 1});
}

void CDlgRQ130Cfg::SetEditText(int id, const QString& text) {
  if (auto* edit = findChild<QLineEdit*>(QString::number(id))) edit->setText(text);
}

void CDlgRQ130Cfg::SetDeviceNameText(const QString& text) { SetEditText(1043, text); }
void CDlgRQ130Cfg::SetDeviceModelText(const QString& text) { SetEditText(1038, text); }
void CDlgRQ130Cfg::SetSerialNumberText(const QString& text) { SetEditText(1012, text); }
void CDlgRQ130Cfg::SetFirmwareVersionText(const QString& text) { SetEditText(1015, text); }

// Fields are taken by position alone and the separators are not compared. "2024-05-17 08:30:00"
// gives the bytes 7, 232, 5, 17, 8, 30, 0. A text without seconds fails at position 17 and changes
// nothing.
void CDlgRQ130Cfg::SetDeviceTimeText(const std::string& text) {
  const int year = Field(text, 0, 4);
  const int fields[] = {Field(text, 5, 2), Field(text, 8, 2), Field(text, 11, 2), Field(text, 14, 2), Field(text, 17, 2)};
  if (year < 0 || std::any_of(std::begin(fields), std::end(fields), [](int v) { return v < 0; })) return;
  DeviceClock::Record record{};
  // The year takes two bytes, high byte first: 2024 is 7 * 256 + 232.
  record[0] = static_cast<std::uint8_t>(year >> 8);
  record[1] = static_cast<std::uint8_t>(year & 0xFF);
  for (std::size_t i = 0; i < 5; ++i) record[i + 2] = static_cast<std::uint8_t>(fields[i]);
  // An impossible date or time leaves the pickers.
  Clock().SetDeviceTimeFromRecord(record);
}

bool CDlgRQ130Cfg::ValidateAll() {
  bool valid = ValidatePassword(false);
  // Each check stands to the left of && so that it still runs after an earlier failure. With valid
  // on the left, short-circuiting would skip the remaining checks.
  if (IsConfidenceIntervalEnabled()) valid = ValidateConfidenceInterval(false) && valid;
  if (IsDatalogGroupShown()) valid = ValidateDatalogInterval(false) && valid;
  valid = IsWirelessChannelValid() && valid;
  for (int i = 0; i < GetSensorCount(); ++i) {
    // A sensor without a page leaves the result as it is.
    if (SensorPage* page = SensorPageAt(i)) valid = page->ValidateAll() && valid;
  }
  return valid;
}

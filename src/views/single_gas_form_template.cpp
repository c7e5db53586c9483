// Configuration templates of the flat single-gas views: a declaration and two lists, `private`
// (identity and clock) and `public` (what a Write takes to another instrument), of name and
// value items; no root element.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTimeEdit>

#include <glog/logging.h>
#include <tinyxml2.h>

#include <cstdio>
#include <optional>

#include "controls/color_edit.h"
#include "model/single_gas/single_gas.h"
#include "protocol/value_codec.h"
#include "views/single_gas_form.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

// Writes the form's fields to an XML template and reads such a template back into the controls.
// SaveTemplate fills the two lists from the control texts; LoadTemplate gives TemplateFile
// callbacks for the header check, the walk through the items and the closing validation. The walk
// takes the private list by position and the public list by key, and sends each item through
// ApplyTemplateItem, which asks the concrete view before the shared keys. The order in which
// private items are written therefore matters to the reader.
constexpr std::uint8_t kNoUnitIndex = 255;
constexpr char kWrongDeviceId[] = "0x00030001";
constexpr int kWrongDeviceText = 586;
// In a list written by AppendPrivateItems these five are model, device name, version, device time
// and sync time. The sn and sensor type items after them are not applied from that list, so moving
// an item there changes what a load takes over.
constexpr int kPrivateItemsAfterId = 5;

}  // namespace

std::vector<QString> CDlgSingleGasForm::TemplateRequiredTexts() const {
  // STEL and TWA are not among these, so a blank one does not hold up a save.
  return {serialNumber_->text(), date_->text(), time_->text(), alarmEdits_[0]->text(), alarmEdits_[1]->text(),
          alarmEdits_[4]->text()};
}

void CDlgSingleGasForm::AppendPrivateItems(tinyxml2::XMLElement* list) const {
  // The text takes 11 bytes with its terminator: 0x, eight zero-padded digits and the null. An id
  // of 0x1a becomes 0x0000001a.
  char id[16];
  std::snprintf(id, sizeof id, "0x%08x", static_cast<unsigned>(product_->GetInstrumentId()));
  TemplateFile::AppendItem(list, "id", QString::fromLatin1(id));
  TemplateFile::AppendItem(list, "model", productModel_->text());
  TemplateFile::AppendItem(list, "device name", productName_->text());
  TemplateFile::AppendItem(list, "version", firmware_->text());
  TemplateFile::AppendItem(list, "device time", GetDeviceTimeText());
  TemplateFile::AppendItem(list, "sync time", GetSyncTimeText());
  TemplateFile::AppendItem(list, "sn", serialNumber_->text());
  TemplateFile::AppendItem(list, "sensor type", sensorType_->text());
}

void CDlgSingleGasForm::AppendSensorItems(tinyxml2::XMLElement* list) const {
  // Also written to the private list. The walk applies the public list last, so this copy decides
  // the check box after a load.
  TemplateFile::AppendItem(list, "sync time", GetSyncTimeText());
  TemplateFile::AppendItem(list, "measurement unit", unitCombo_->currentText());
  TemplateFile::AppendItem(list, "range", range_->text());
  // The order must match alarmEdits_, and the same table in ApplySharedTemplateItem must change
  // with it, or values land in the wrong field.
  static constexpr const char* kAlarmKeys[] = {"high", "low", "stel", "twa", "span"};
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    TemplateFile::AppendItem(list, kAlarmKeys[row], alarmEdits_[row]->text());
  }
}

void CDlgSingleGasForm::SaveTemplate() {
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file || !file->AllFilled(TemplateRequiredTexts())) return;
  tinyxml2::XMLDocument document;
  document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
  // InsertEndChild returns the node it attached, so each list already belongs to the document
  // while it is being filled, and the document frees it.
  AppendPrivateItems(document.InsertEndChild(document.NewElement("private"))->ToElement());
  AppendPublicItems(document.InsertEndChild(document.NewElement("public"))->ToElement());
  file->Save(product_->GetInstrumentId(), document);
}

void CDlgSingleGasForm::LoadTemplate() {
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file) return;
  // The verdict of the closing ValidateAll is dropped: it reports bad fields but does not take
  // back what was loaded.
  file->Load([this](std::uint32_t id) { return TemplateHeaderText(id); },
             [this](const tinyxml2::XMLDocument& document) {
               // Set before any item: the next write forces every setter, whatever the walk found.
               templateLoaded_ = true;
               return WalkTemplate(document);
             },
             [this] { ValidateAll(product_->GetSensorParameterMask()); });
}

// An optional leading "userid", the id (a wrong-device id ends the walk), five more private
// items, then every public item.
TemplateFile::Walk CDlgSingleGasForm::WalkTemplate(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* privateList = document.FirstChildElement("private");
  const tinyxml2::XMLElement* publicList = document.FirstChildElement("public");
  const tinyxml2::XMLElement* item = privateList != nullptr ? privateList->FirstChildElement("item") : nullptr;
  // kStopped means that no item has been applied. The kIncomplete returns further down come after
  // at least one item went through ApplyTemplateItem, so the form may already be partly changed.
  if (publicList == nullptr || item == nullptr) return TemplateFile::Walk::kStopped;
  const auto apply = [this](const tinyxml2::XMLElement* at) {
    ApplyTemplateItem(TemplateFile::ChildText(at, "name").c_str(), TemplateFile::ChildText(at, "value").c_str());
  };
  // A leading userid shifts the list by one; stepping over it puts the walk on the id, from which
  // the fixed count below starts.
  if (TemplateFile::ChildText(item, "name") == "userid") {
    apply(item);
    item = item->NextSiblingElement("item");
    if (item == nullptr) return TemplateFile::Walk::kIncomplete;
  }
  apply(item);
  // Compared as text, so only this exact spelling ends the walk. The id item itself changes no
  // shared field.
  if (TemplateFile::ChildText(item, "value") == kWrongDeviceId) {
    Host()->GetPrompt().ShowMessage(this, UiText(kWrongDeviceText), Prompt::Icon::kError, Prompt::Buttons::kOk);
    return TemplateFile::Walk::kIncomplete;
  }
  // Counts items without looking at their names; a list that runs out early ends the walk before
  // the public items are reached.
  for (int i = 0; i < kPrivateItemsAfterId; ++i) {
    item = item->NextSiblingElement("item");
    if (item == nullptr) return TemplateFile::Walk::kIncomplete;
    apply(item);
  }
  item = publicList->FirstChildElement("item");
  if (item == nullptr) return TemplateFile::Walk::kIncomplete;
  // Public items may come in any order and number. If an alarm key occurs twice, the later text
  // stays in the field.
  for (; item != nullptr; item = item->NextSiblingElement("item")) apply(item);
  return TemplateFile::Walk::kComplete;
}

void CDlgSingleGasForm::ApplyTemplateItem(const char* name, const char* value) {
  // A null pointer becomes an empty string here, since constructing std::string from null is
  // undefined.
  const std::string key = name != nullptr ? name : "";
  const std::string text = value != nullptr ? value : "";
  // The view's own keys come first, so a view can take over a shared key by returning true for it.
  if (ApplyOwnTemplateItem(key, text) || ApplySharedTemplateItem(key, text)) return;
  // A password is never logged, whichever view's template carried it.
  LOG(INFO) << "configuration pair: " << key << " <--> "
            << (key.find("password") != std::string::npos ? std::string("(withheld)") : text) << " not defined";
}

bool CDlgSingleGasForm::ApplySharedTemplateItem(const std::string& key, const std::string& value) {
  // These keys are accepted without effect, which keeps them out of the log of undefined pairs.
  static constexpr const char* kIgnored[] = {"id",           "date",         "time",         "rtc",
                                             "total alarm time", "alarm time 1", "alarm time 2", "alarm time 3",
                                             "alarm time 4", "alarm time 5", "alarm time 6"};
  for (const char* ignored : kIgnored) {
    if (key == ignored) return true;
  }
  static constexpr const char* kAlarmKeys[] = {"high", "low", "stel", "twa", "span"};
  for (std::size_t row = 0; row < alarmEdits_.size(); ++row) {
    if (key == kAlarmKeys[row]) {
      alarmEdits_[row]->setText(TemplateFile::FromValue(value));
      return true;
    }
  }
  const std::pair<const char*, QLineEdit*> edits[] = {{"device name", productName_}, {"model", productModel_},
                                                      {"sn", serialNumber_},         {"version", firmware_},
                                                      {"sensor type", sensorType_},  {"range", range_}};
  for (const auto& [editKey, edit] : edits) {
    if (key == editKey) {
      edit->setText(TemplateFile::FromValue(value));
      return true;
    }
  }
  if (key == "device time") {
    ParseDateTimeText(value);
  } else if (key == "sync time") {
    // Any nonzero number checks the box: 2 is passed on as 1.
    SetSyncTime(TemplateFile::ToInteger(value) != 0 ? 1 : 0);
  } else if (key == "measurement unit") {
    ApplyTemplateUnit(value);
  } else {
    return false;
  }
  return true;
}

void CDlgSingleGasForm::ApplyTemplateUnit(const std::string& value) {
  // The plain spelling is turned into the one with the superscript before the lookup by name.
  const QString unit = value == "mg/m3" ? QStringLiteral("mg/m³") : TemplateFile::UnitFromValue(value);
  rangeUnit_->setText(unit);
  for (QLineEdit* box : alarmUnits_) box->setText(unit);
  const std::uint8_t index = FindUnitIndex(unit);
  // A unit outside the sensor's set clears the selection, although the unit boxes above already
  // show its name. The 255 marker must not reach the combo as an index.
  unitCombo_->setCurrentIndex(index == kNoUnitIndex ? -1 : index);
  if (index == kNoUnitIndex) return;  // the fields stay in the unit they were shown in
  const std::uint8_t unitType = UnitTypeAt(index);
  GetValueCodec().SetUnitType(unitType);
  // In an unchanged unit the shown texts are kept, so a field whose template text equals the shown
  // one still stands for the exact raw value read, not for its rounded text.
  if (unitType != shownUnit_) {
    // The template's texts are in its unit: none of them stands for a value read before.
    shownUnit_ = unitType;
    ForgetShownTexts();
  }
}

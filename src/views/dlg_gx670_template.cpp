// Configuration templates of the formaldehyde view: a root `template` holding `private` (a record
// of the source instrument, never applied) and `public` with its sections of page settings.
// Values are positions and texts of the page, so a template serves the one instrument id it
// names.
#include <tinyxml2.h>


#include "model/hcho/hcho_gas.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "views/template_file.h"

namespace {

// Text id that the header check in LoadTemplate hands back when the template names another
// instrument id; 0 there stands for a match.
constexpr int kNotForThisDeviceText = 297;
// The sections of `public` that are read, in the order of the walk; `user_gas` is not.
constexpr const char* kReadSections[] = {"general", "hardware", "alarm", "measurement", "sensor"};

// The new element becomes the last child of its parent, so the order of calls in BuildTemplate is
// the order in the file. The document owns it.
tinyxml2::XMLElement* AddSection(tinyxml2::XMLElement* parent, const char* name) {
  return parent->InsertNewChildElement(name);
}

QString Number(int value) { return QString::number(value); }

}  // namespace

// Takes the instrument id from product_ and the rest from the page, so the file holds what the
// page has at that moment. Both pointers must be set before the call.
void CDlgGX670::BuildTemplate(tinyxml2::XMLDocument& document) const {
  const CDlgGX670Cfg& page = *page_;
  // tinyxml2 writes a passed declaration text as it is; its default text would add an encoding
  // attribute, which this one leaves out.
  document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
  tinyxml2::XMLElement* root = document.NewElement("template");
  document.InsertEndChild(root);
  tinyxml2::XMLElement* identity = AddSection(root, "private");
  TemplateFile::AppendItem(identity, "device", page.GetDeviceNameText());
  // The id as a signed 32-bit decimal, as the files of other installations hold it.
  TemplateFile::AppendItem(identity, "product_id", Number(static_cast<std::int32_t>(product_->GetInstrumentId())));
  TemplateFile::AppendItem(identity, "model", page.GetModelText());
  TemplateFile::AppendItem(identity, "sn", page.GetSerialNumberText());
  TemplateFile::AppendItem(identity, "version", page.GetFirmwareVersionText());

  tinyxml2::XMLElement* settings = AddSection(root, "public");
  tinyxml2::XMLElement* general = AddSection(settings, "general");
  TemplateFile::AppendItem(general, "device_time", page.GetDeviceTimeText());
  TemplateFile::AppendItem(general, "sync_time", Number(page.IsSyncTime() ? 1 : 0));
  TemplateFile::AppendItem(general, "password", page.GetPasswordText());
  TemplateFile::AppendItem(general, "diagnostic_enable", Number(page.GetDiagnosticEnable()));
  TemplateFile::AppendItem(general, "datalog_interval", page.GetDatalogIntervalText());
  tinyxml2::XMLElement* hardware = AddSection(settings, "hardware");
  TemplateFile::AppendItem(hardware, "backlight", page.GetBacklightText());
  TemplateFile::AppendItem(hardware, "lcd_contrast", page.GetLcdContrastText());
  TemplateFile::AppendItem(hardware, "language", page.GetLanguageText());
  TemplateFile::AppendItem(hardware, "temperature_unit", page.GetTemperatureUnitText());
  // Written empty on purpose: WalkTemplate looks for an `alarm` section and reports the file as
  // incomplete when it is missing.
  AddSection(settings, "alarm");
  // The unit is stored as its place in the page's list, not as its code: with the current unit
  // third in the list, 2 is written. A unit code of 0, or one the list lacks, leaves -1.
  int unitPosition = -1;
  for (std::uint8_t i = 0; i < page.GetUnitCount(); ++i) {
    if (page.GetMeasurementUnitCode() != 0 && page.GetUnitCodeAt(i) == page.GetMeasurementUnitCode()) {
      unitPosition = i;
      break;
    }
  }
  TemplateFile::AppendItem(AddSection(settings, "measurement"), "measurement_unit", Number(unitPosition));
  TemplateFile::AppendItem(AddSection(settings, "sensor"), "range", page.GetRangeText());
  AddSection(settings, "user_gas");
}

// Nothing is built or written until the start succeeds and the six texts below are filled.
// BuildTemplate relies on the product that the start is asked about, so it has to come after it.
void CDlgGX670::SaveTemplate() {
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file) return;
  const CDlgGX670Cfg& page = *page_;
  if (!file->AllFilled({page.GetDeviceNameText(), page.GetModelText(), page.GetSerialNumberText(),
                        page.GetFirmwareVersionText(), page.GetDeviceTimeText(), page.GetPasswordText()})) {
    return;
  }
  tinyxml2::XMLDocument document;
  BuildTemplate(document);
  file->Save(product_->GetInstrumentId(), document);
}

// Hands the file work three callbacks: a check of the id in the header, the walk that applies the
// items, and a validation of the whole page. The id is copied into the first one, so that check
// does not go back to product_.
void CDlgGX670::LoadTemplate() {
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file) return;
  const std::uint32_t id = product_->GetInstrumentId();
  file->Load([id](std::uint32_t headerId) { return headerId == id ? 0 : kNotForThisDeviceText; },
             [this](const tinyxml2::XMLDocument& document) { return WalkTemplate(document); },
             [this] { page_->ValidateAll(); });
}

// Applies items while it walks, so a stop does not undo earlier ones: with `alarm` missing,
// `general` and `hardware` are already on the page when kIncomplete is returned. Without a root or
// a `private` section nothing has been applied yet.
TemplateFile::Walk CDlgGX670::WalkTemplate(const tinyxml2::XMLDocument& document) {
  const auto applyItems = [this](const tinyxml2::XMLElement* section) {
    for (const tinyxml2::XMLElement* item = section->FirstChildElement("item"); item != nullptr;
         item = item->NextSiblingElement("item")) {
      ApplyTemplateItem(TemplateFile::ChildText(item, "name").c_str(), TemplateFile::ChildText(item, "value").c_str());
    }
  };
  const tinyxml2::XMLElement* root = document.FirstChildElement("template");
  const tinyxml2::XMLElement* identity = root != nullptr ? root->FirstChildElement("private") : nullptr;
  if (identity == nullptr) return TemplateFile::Walk::kStopped;
  // These items run through the same function as the settings but change nothing, because none of
  // the keys BuildTemplate writes here has a branch in ApplyTemplateItem.
  applyItems(identity);
  const tinyxml2::XMLElement* settings = root->FirstChildElement("public");
  if (settings == nullptr) return TemplateFile::Walk::kIncomplete;
  for (const char* name : kReadSections) {
    const tinyxml2::XMLElement* section = settings->FirstChildElement(name);
    if (section == nullptr) return TemplateFile::Walk::kIncomplete;
    applyItems(section);
  }
  return TemplateFile::Walk::kComplete;
}

// Keys are matched without regard to their section, so an item works the same wherever it stands.
// An unknown key is skipped and still returns true; `device_time` is one of these, so the page
// keeps its own time.
bool CDlgGX670::ApplyTemplateItem(const char* name, const char* value) {
  // A std::string must not be built from a null pointer, so a missing name or value becomes an
  // empty text.
  const std::string key = name != nullptr ? name : "";
  const std::string text = value != nullptr ? value : "";
  CDlgGX670Cfg& page = *page_;
  const int number = TemplateFile::ToInteger(text);
  if (key == "sync_time") {
    page.SetSyncTime(number);
  } else if (key == "password") {
    page.SetPasswordText(TemplateFile::FromValue(text));
  } else if (key == "diagnostic_enable") {
    page.SetDiagnosticEnable(number);
  } else if (key == "datalog_interval") {
    page.SetDatalogIntervalText(TemplateFile::FromValue(text));
  } else if (key == "backlight") {
    page.SetBacklightFromTemplate(number);
  } else if (key == "lcd_contrast") {
    page.SetLcdContrastPosition(number);
  } else if (key == "language") {
    page.SetLanguageSelection(number);
  } else if (key == "temperature_unit") {
    page.SetTemperatureUnitIndex(number);
  } else if (key == "measurement_unit") {
    page.SelectMeasurementUnitEntry(number);
  } else if (key == "range") {
    page.SetRangeText(TemplateFile::FromValue(text));
  }
  return true;
}

// The RQ130 view's configuration template: the pages written through the family's item tables,
// and a template of the same instrument id loaded back section by section. Sensors and user
// gases are decoded into records before any page changes; a section that fails stops the load
// with its text, and what came before it stays applied.
#include <tinyxml2.h>

#include <algorithm>
#include <optional>

#include "model/multi_gas/multi_gas.h"
#include "utils/kivrel/template_record_decoder.h"
#include "views/multi_gas/dlg_rq130.h"
#include "views/multi_gas/dlg_rq130_cfg.h"
#include "views/multi_gas/rq130_template_table.h"
#include "views/pages/user_gas_page.h"
#include "views/template_file.h"

namespace {

constexpr int kNotForThisDeviceText = 297;

constexpr const char* kPublicSections[] = {"public/general", "public/hardware", "public/alarm"};

// The sensors of template/public/sensors, each decoded from its items; the STEL key with a blank
// counts as the one with an underscore. Nullopt without the section or when a sensor does not
// fit its record.
std::optional<std::vector<TemplateSensorRecord>> DecodeSensors(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* sensors = TemplateItems::FindInRoot(document, "public/sensors");
  if (sensors == nullptr) return std::nullopt;
  std::vector<TemplateSensorRecord> records;
  for (const auto* sensor = sensors->FirstChildElement("sensor"); sensor != nullptr;
       sensor = sensor->NextSiblingElement("sensor")) {
    TemplateItemList items = TemplateItems::Read(sensor);
    for (TemplateItem& item : items) {
      if (item.key == "stel alarm") item.key = "stel_alarm";
    }
    TemplateRecordDecoder::SensorDecoding decoding;
    if (!TemplateRecordDecoder::DecodeSensor(items, decoding)) return std::nullopt;
    records.push_back(decoding.record);
  }
  return records;
}

}  // namespace

bool CDlgRQ130::HasTemplateUserGases() const { return product_ != nullptr && product_->IsCustomGasRead() && HasUserGasTest(); }

void CDlgRQ130::SaveTemplate() {
  if (UserGas() != nullptr && !UserGas()->CommitOpenCell()) return;
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file) return;
  const auto text = [this](int id) {
    const auto* edit = cfg_->findChild<QWidget*>(QString::number(id));
    return edit != nullptr ? edit->property("text").toString() : QString();
  };
  if (!file->AllFilled({text(1043), text(1038), text(1012), text(1015), text(1197), text(1213), text(1049)})) return;
  tinyxml2::XMLDocument document;
  BuildTemplate(document);
  file->Save(product_->GetInstrumentId(), document);
}

void CDlgRQ130::BuildTemplate(tinyxml2::XMLDocument& document) {
  Rq130TemplateContext context{*this, *cfg_, *product_};
  tinyxml2::XMLElement* root = TemplateItems::NewDocument(document);
  Rq130TemplateTable::Settings().Write(root, context);
  tinyxml2::XMLElement* sensors = TemplateItems::Section(root, "public/sensors");
  for (context.index = 0; context.index < cfg_->GetSensorCount(); ++context.index) {
    Rq130TemplateTable::Sensor().Write(sensors->InsertNewChildElement("sensor"), context);
  }
  if (!HasTemplateUserGases() || UserGas() == nullptr) return;
  WriteTemplateUserGases(root);
}

void CDlgRQ130::LoadTemplate() {
  LoadTemplateOf(product_, kNotForThisDeviceText,
                 [this](const tinyxml2::XMLDocument& document, TemplateFile& file) { ApplyTemplate(document, file); });
}

void CDlgRQ130::ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file) {
  if (!TemplateHasSensorsOf(document, *cfg_)) {
    file.ShowMessage(kSensorsDifferText, Prompt::Icon::kError);
    return;
  }
  TemplateRecords records;
  records.sensors = DecodeSensors(document);
  records.userGases = TemplateRecordDecoder::DecodeUserGases(document);
  // The save's own condition: user gases of an instrument that keeps them.
  SetUserGasEnabled(HasTemplateUserGases() && TemplateItems::FindInRoot(document, "user_gas") != nullptr);
  cfg_->SetSensorChangeNotify(false);
  // Only a template that carries them enables these again.
  cfg_->EnablePasswordAuthMode(false);
  cfg_->EnableTimeFormat(false);
  const bool applied = ApplyTemplateSections(document, records, file);
  cfg_->SetSensorChangeNotify(true);
  cfg_->ValidateAll();
  if (applied) file.ShowMessage(TemplateFile::kLoadedText, Prompt::Icon::kInformation);
}

bool CDlgRQ130::ApplyTemplateSections(const tinyxml2::XMLDocument& document, const TemplateRecords& records,
                                      TemplateFile& file) {
  const auto fail = [&file](int textId) {
    file.ShowMessage(textId, Prompt::Icon::kError);
    return false;
  };
  if (!ApplyTemplatePrivate(document)) return fail(kUserGasEnableText);
  for (const char* section : kPublicSections) {
    if (!ApplyTemplatePublic(document, section)) return fail(kDeviceSettingText);
  }
  if (!ApplyTemplateSensors(records)) return fail(kSensorSettingsText);
  if (!ApplyTemplateUserGases(*cfg_, records.userGases)) return fail(kUserGasSettingsText);
  return true;
}

// The identity describes the source instrument and is not applied; the section must be there.
// A user-gas flag is only named in the log: the flag follows the template's user gases.
bool CDlgRQ130::ApplyTemplatePrivate(const tinyxml2::XMLDocument& document) {
  const TemplateItemList items = TemplateItems::Read(TemplateItems::FindInRoot(document, "private"));
  if (items.empty()) return false;
  const auto flag = std::find_if(items.begin(), items.end(), [](const TemplateItem& i) { return i.key == "user_gas_enable"; });
  if (flag != items.end()) TemplateItems::LogUndefined(flag->key, flag->value);
  return true;
}

// Any of the settings' keys applies in any of the three sections, as one list.
bool CDlgRQ130::ApplyTemplatePublic(const tinyxml2::XMLDocument& document, const char* section) {
  const tinyxml2::XMLElement* element = TemplateItems::FindInRoot(document, section);
  if (element == nullptr) return false;
  const TemplateItemList items = TemplateItems::Read(element);
  if (items.empty()) return false;
  Rq130TemplateContext context{*this, *cfg_, *product_};
  for (const TemplateItem& item : items) {
    const auto* row = Rq130TemplateTable::Settings().FindAnywhere(item.key);
    if (row == nullptr) {
      TemplateItems::LogUndefined(item.key, item.value);
    } else if (row->loader != nullptr) {
      row->loader(context, item.value);
    }
  }
  return true;
}

bool CDlgRQ130::ApplyTemplateSensors(const TemplateRecords& records) {
  if (!records.sensors) return false;
  for (const TemplateSensorRecord& sensor : *records.sensors) cfg_->ApplyTemplateSensor(sensor, IsUserGasEnabled());
  return true;
}

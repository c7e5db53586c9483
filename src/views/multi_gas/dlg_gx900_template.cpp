// The GX900 view's configuration template: the pages written through the family's item tables,
// and a template of the same instrument id loaded back section by section. The repeated
// elements are decoded into records before any page changes; a section that fails stops the
// load with its text, and what came before it stays applied.
#include <tinyxml2.h>

#include <algorithm>
#include <optional>

#include "model/multi_gas/multi_gas.h"
#include "utils/kivrel/template_record_decoder.h"
#include "views/multi_gas/dlg_gx900.h"
#include "views/multi_gas/dlg_gx900_cfg.h"
#include "views/multi_gas/gx900_template_table.h"
#include "views/pages/user_gas_page.h"
#include "views/template_file.h"

namespace {

constexpr int kNotForThisModelText = 296;

// The public sections of device settings in load order. A template without `policy` loads as
// one without `threepoint` does: instruments without the policy function never write it.
constexpr TemplateSectionRule kPublicRules[] = {
    {"public/general", CMultiGasViewHost::kDeviceSettingText, false},
    {"public/hardware", CMultiGasViewHost::kDeviceSettingText, false},
    {"public/alarm", CMultiGasViewHost::kDeviceSettingText, false},
    {"public/policy", CMultiGasViewHost::kDeviceSettingText, true},
    {"public/threepoint", CMultiGasViewHost::kDeviceSettingText, true},
};

}  // namespace

void CDlgGX900::SaveTemplate() {
  SaveTemplateOf(*cfg_, product_, [this](tinyxml2::XMLDocument& document) { BuildTemplate(document); });
}

void CDlgGX900::BuildTemplate(tinyxml2::XMLDocument& document) {
  Gx900TemplateContext context{*this, *cfg_, *product_};
  tinyxml2::XMLElement* root = TemplateItems::NewDocument(document);
  Gx900TemplateTable::Settings().Write(root, context);
  tinyxml2::XMLElement* summary = TemplateItems::Section(root, "public/sensor_summary");
  tinyxml2::XMLElement* sensors = TemplateItems::Section(root, "public/sensors");
  for (context.index = 0; context.index < cfg_->GetSensorCount(); ++context.index) {
    Gx900TemplateTable::SummaryRow().Write(summary->InsertNewChildElement("sensor"), context);
    Gx900TemplateTable::Sensor().Write(sensors->InsertNewChildElement("sensor"), context);
  }
  if (!HasUserGases(*product_) || UserGas() == nullptr) return;
  WriteTemplateUserGases(root);
}

void CDlgGX900::LoadTemplate() {
  LoadTemplateOf(product_, kNotForThisModelText,
                 [this](const tinyxml2::XMLDocument& document, TemplateFile& file) { ApplyTemplate(document, file); });
}

void CDlgGX900::ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file) {
  if (!TemplateHasSensorsOf(document, *cfg_)) {
    file.ShowMessage(kSensorsDifferText, Prompt::Icon::kError);
    return;
  }
  TemplateRecords records;
  records.summary = TemplateRecordDecoder::DecodeSensorSummary(document);
  records.sensors = TemplateRecordDecoder::DecodeSensors(document, product_->IsFeatureBit200Set());
  records.userGases = TemplateRecordDecoder::DecodeUserGases(document);
  cfg_->SetSensorChangeNotify(false);
  // Only a template that carries them enables these again.
  cfg_->EnableTimeFormat(false);
  cfg_->EnablePasswordAuthMode(false);
  const bool applied = ApplyTemplateSections(document, records, file);
  cfg_->SetSensorChangeNotify(true);
  cfg_->ValidateAll();
  if (applied) file.ShowMessage(TemplateFile::kLoadedText, Prompt::Icon::kInformation);
}

bool CDlgGX900::ApplyTemplateSections(const tinyxml2::XMLDocument& document, const TemplateRecords& records,
                                      TemplateFile& file) {
  const auto fail = [&file](int textId) {
    file.ShowMessage(textId, Prompt::Icon::kError);
    return false;
  };
  if (!ApplyTemplatePrivate(document)) return fail(kUserGasEnableText);
  for (const TemplateSectionRule& rule : kPublicRules) {
    if (!ApplyTemplatePublic(document, rule)) return fail(rule.failText);
  }
  if (!ApplyTemplateSensorSummary(records)) return fail(kSummaryText);
  if (!ApplyTemplateSensors(records)) return fail(kSensorSettingsText);
  if (!ApplyTemplateUserGases(*cfg_, records.userGases)) return fail(kUserGasSettingsText);
  return true;
}

// Only the user and the user-gas flag apply; the identity items describe the source instrument.
bool CDlgGX900::ApplyTemplatePrivate(const tinyxml2::XMLDocument& document) {
  Gx900TemplateContext context{*this, *cfg_, *product_};
  return Gx900TemplateTable::Settings().ApplySection(document, {"private", kUserGasEnableText}, context,
                                                     TemplateUnknownKey::kIgnore);
}

bool CDlgGX900::ApplyTemplatePublic(const tinyxml2::XMLDocument& document, const TemplateSectionRule& rule) {
  // The Inert O2 box shows again only through an inert item of this template.
  if (std::string_view(rule.section) == "public/general") cfg_->ShowInertO2ModeBox(false);
  Gx900TemplateContext context{*this, *cfg_, *product_};
  return Gx900TemplateTable::Settings().ApplySection(document, rule, context);
}

bool CDlgGX900::ApplyTemplateSensorSummary(const TemplateRecords& records) {
  if (!records.summary || records.summary->rowCount != cfg_->GetSensorCount()) return false;
  cfg_->ApplyTemplateSummary(*records.summary);
  return true;
}

bool CDlgGX900::ApplyTemplateSensors(const TemplateRecords& records) {
  if (!records.sensors) return false;
  for (const TemplateSensorRecord& sensor : *records.sensors) cfg_->ApplyTemplateSensor(sensor, IsUserGasEnabled());
  std::vector<std::string> captions;
  if (records.summary) {
    for (int row = 0; row < records.summary->rowCount; ++row) {
      captions.emplace_back(records.summary->rows[static_cast<std::size_t>(row)].name.data());
    }
  }
  cfg_->SetSensorTabCaptions(captions);
  return true;
}

// The diffusion view's configuration template: the pages written through the family's item
// tables, and a template of the same instrument id loaded back section by section. The repeated
// elements are decoded into records before any page changes; a section that fails stops the
// load with its text, and what came before it stays applied.
#include <tinyxml2.h>

#include <optional>
#include <string>
#include <vector>

#include "model/diffusion/mul_diffu_gas.h"
#include "utils/kivrel/template_record_decoder.h"
#include "views/multi_gas/dlg_gx920.h"
#include "views/multi_gas/dlg_gx920_cfg.h"
#include "views/multi_gas/gx920_template_table.h"
#include "views/template_file.h"

namespace {

constexpr int kNotForThisDeviceText = 297;

// The public sections of device settings in load order. Instruments without the policy function
// never write `policy`; a template without it loads.
constexpr TemplateSectionRule kPublicRules[] = {
    {"public/general", CMultiGasViewHost::kDeviceSettingText, false},
    {"public/hardware", CMultiGasViewHost::kDeviceSettingText, false},
    {"public/alarm", CMultiGasViewHost::kDeviceSettingText, false},
    {"public/policy", CMultiGasViewHost::kDeviceSettingText, true},
};

}  // namespace

void CDlgGX920::SaveTemplate() {
  SaveTemplateOf(*cfg_, product_, [this](tinyxml2::XMLDocument& document) { BuildTemplate(document); });
}

void CDlgGX920::BuildTemplate(tinyxml2::XMLDocument& document) {
  Gx920TemplateContext context{*this, *cfg_, *product_};
  tinyxml2::XMLElement* root = TemplateItems::NewDocument(document);
  Gx920TemplateTable::Settings().Write(root, context);
  tinyxml2::XMLElement* summary = TemplateItems::Section(root, "public/sensor_summary");
  if (Gx920TemplateTable::HasSummaryRows(product_->GetInstrumentId())) {
    for (context.index = 0; context.index < cfg_->GetSensorCount(); ++context.index) {
      Gx920TemplateTable::SummaryRow().Write(summary->InsertNewChildElement("sensor"), context);
    }
  }
  tinyxml2::XMLElement* sensors = TemplateItems::Section(root, "public/sensors");
  for (context.index = 0; context.index < cfg_->GetSensorCount(); ++context.index) {
    Gx920TemplateTable::Sensor().Write(sensors->InsertNewChildElement("sensor"), context);
  }
  if (HasUserGases(*product_)) WriteTemplateUserGases(root);
}

void CDlgGX920::LoadTemplate() {
  LoadTemplateOf(product_, kNotForThisDeviceText,
                 [this](const tinyxml2::XMLDocument& document, TemplateFile& file) { ApplyTemplate(document, file); });
}

void CDlgGX920::ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file) {
  if (!TemplateHasSensorsOf(document, *cfg_)) {
    file.ShowMessage(kSensorsDifferText, Prompt::Icon::kError);
    return;
  }
  cfg_->SetSensorChangeNotify(false);
  // Only a template that carries the time format enables its radios again.
  if (settings_.gx920IntraMode) cfg_->EnableTimeFormat(false);
  const bool applied = ApplyTemplateSections(document, file);
  cfg_->SetSensorChangeNotify(true);
  cfg_->ValidateAll();
  if (applied) file.ShowMessage(TemplateFile::kLoadedText, Prompt::Icon::kInformation);
}

bool CDlgGX920::ApplyTemplateSections(const tinyxml2::XMLDocument& document, TemplateFile& file) {
  const auto fail = [&file](int textId) {
    file.ShowMessage(textId, Prompt::Icon::kError);
    return false;
  };
  // Each load decodes its own file: a summary only where the file has its rows.
  const bool summaryRows = Gx920TemplateTable::HasSummaryRows(product_->GetInstrumentId());
  const std::optional<SensorSummaryRecord> summary =
      summaryRows ? TemplateRecordDecoder::DecodeSensorSummary(document) : std::nullopt;
  const auto sensors = TemplateRecordDecoder::DecodeSensors(document, false, Gx920TemplateTable::SensorDecoding());
  const auto gases = TemplateRecordDecoder::DecodeUserGases(document);

  Gx920TemplateContext context{*this, *cfg_, *product_};
  if (!Gx920TemplateTable::Settings().ApplySection(document, {"private", kSensorSettingsText}, context)) {
    return fail(kSensorSettingsText);
  }
  for (const TemplateSectionRule& rule : kPublicRules) {
    if (!Gx920TemplateTable::Settings().ApplySection(document, rule, context)) return fail(rule.failText);
  }
  if (summaryRows) {
    if (!summary || summary->rowCount != cfg_->GetSensorCount()) return fail(kSummaryText);
    cfg_->ApplyTemplateSummary(*summary);
  }
  if (!sensors) return fail(kSensorSettingsText);
  for (const TemplateSensorRecord& sensor : *sensors) cfg_->ApplyTemplateSensor(sensor, IsUserGasEnabled());
  // Tabs take the summary's names only where there is a Summary tab (the page decides).
  std::vector<std::string> captions;
  for (int row = 0; summary && row < summary->rowCount; ++row) {
    captions.emplace_back(summary->rows[static_cast<std::size_t>(row)].name.data());
  }
  cfg_->SetSensorTabCaptions(captions);
  if (!ApplyTemplateUserGases(*cfg_, gases)) return fail(kUserGasSettingsText);
  return true;
}

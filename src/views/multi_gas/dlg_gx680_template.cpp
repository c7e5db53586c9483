// The photo-ionisation view's configuration template: the pages written through the family's
// item table, and a template of the same instrument id loaded back section by section. A private
// item that does not fit the instrument is shown and the load goes on; a missing section ends it
// with its errors, and what came before it stays applied.
#include <tinyxml2.h>

#include <optional>
#include <vector>

#include "model/pid/pid_gas.h"
#include "utils/kivrel/gas_predicates.h"
#include "utils/kivrel/template_record_decoder.h"
#include "views/multi_gas/dlg_gx680.h"
#include "views/multi_gas/dlg_gx680_cfg.h"
#include "views/multi_gas/gx680_template_table.h"
#include "views/pages/user_gas_page.h"
#include "views/template_file.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kNotForThisModelText = 294;
constexpr int kParseFailedText = 246;

constexpr const char* kPublicSections[] = {"public/general", "public/hardware", "public/alarm", "public/measurement",
                                           "public/sensor"};

}  // namespace

std::optional<std::vector<CustomGasRecord>> CDlgGX680::DecodeTemplateUserGases(const tinyxml2::XMLDocument& document) {
  const tinyxml2::XMLElement* gases = TemplateItems::FindInRoot(document, "user_gas");
  if (gases == nullptr) return std::nullopt;
  std::vector<CustomGasRecord> added;
  for (const tinyxml2::XMLElement* element = gases->FirstChildElement("user_gas_item"); element != nullptr;
       element = element->NextSiblingElement("user_gas_item")) {
    CustomGasRecord gas{};
    for (const TemplateItem& item : TemplateItems::Read(element)) {
      if (!TemplateRecordDecoder::UserGasTable().ApplyItem("", item, gas, TemplateUnknownKey::kIgnore)) {
        return std::nullopt;
      }
      // A gas is complete at its span, with the fields read so far; each span adds it again.
      if (item.key == "span") added.push_back(gas);
    }
  }
  return added;
}

void CDlgGX680::SaveTemplate() {
  // The template holds a user gas value still being typed; a rejected one keeps it from saving.
  if (UserGas() != nullptr && !UserGas()->CommitOpenCell()) return;
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file) return;
  const auto text = [this](int id) {
    const auto* edit = cfg_->findChild<QWidget*>(QString::number(id));
    return edit != nullptr ? edit->property("text").toString() : QString();
  };
  if (!file->AllFilled({text(1043), text(1038), text(1012), text(1015), text(1197), text(1213), text(1210)})) return;
  tinyxml2::XMLDocument document;
  BuildTemplate(document);
  file->Save(product_->GetInstrumentId(), document);
}

void CDlgGX680::BuildTemplate(tinyxml2::XMLDocument& document) {
  Gx680TemplateContext context{*this, *cfg_, *product_};
  tinyxml2::XMLElement* root = TemplateItems::NewDocument(document);
  Gx680TemplateTable::Settings().Write(root, context);
  if (!cfg_->IsGasSelectionEnabled() || !product_->IsCustomGasRead() || UserGas() == nullptr) return;
  tinyxml2::XMLElement* gases = root->InsertNewChildElement("user_gas");
  for (int i = 0; i < UserGas()->GetUserGasCount(); ++i) {
    CustomGasRecord gas{};
    if (!UserGas()->GetUserGas(i, gas)) continue;
    gas.gasId = static_cast<std::uint16_t>(i + 1);
    tinyxml2::XMLElement* item = gases->InsertNewChildElement("user_gas_item");
    for (const char* key : Gx680TemplateTable::kUserGasKeys) {
      const auto* row = TemplateRecordDecoder::UserGasTable().Find("", key);
      if (row != nullptr && row->writer != nullptr) TemplateItems::Add(item, key, row->writer(gas));
    }
  }
}

void CDlgGX680::LoadTemplate() {
  SetUserGasEnabled(false);
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product_ != nullptr);
  if (!file) return;
  TemplateFile& opened = *file;
  opened.Load(TemplateItems::SameInstrumentId(product_->GetInstrumentId(), kNotForThisModelText),
              [this, &opened](const tinyxml2::XMLDocument& document) { return ApplyTemplate(document, opened); },
              [this] { cfg_->ValidateAll(); });
}

TemplateFile::Walk CDlgGX680::ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file) {
  // A file without its root or private part is no template of this program.
  if (TemplateItems::FindInRoot(document, "") == nullptr || TemplateItems::FindInRoot(document, "private") == nullptr) {
    file.ShowMessage(kParseFailedText, Prompt::Icon::kError);
    return TemplateFile::Walk::kIncomplete;
  }
  // Decoded before any page changes.
  const std::optional<std::vector<CustomGasRecord>> userGases = DecodeTemplateUserGases(document);
  Gx680TemplateContext context{*this, *cfg_, *product_};
  for (const TemplateItem& item : TemplateItems::Read(TemplateItems::FindInRoot(document, "private"))) {
    if (!ApplyTemplateItem(item, context) && Host() != nullptr) {
      Host()->GetPrompt().ShowMessage(this, UiText(Gx680TemplateTable::kNotForThisDeviceText), Prompt::Icon::kNone,
                                      Prompt::Buttons::kOk);
    }
  }
  for (const char* section : kPublicSections) {
    const tinyxml2::XMLElement* element = TemplateItems::FindInRoot(document, section);
    if (element == nullptr) return TemplateFile::Walk::kIncomplete;
    for (const TemplateItem& item : TemplateItems::Read(element)) ApplyTemplateItem(item, context);
  }
  if (!IsUserGasEnabled()) return TemplateFile::Walk::kComplete;
  // The instrument's own files carry no user gases while the gases are not selectable.
  if (!userGases) return context.gasEnable == 0 ? TemplateFile::Walk::kComplete : TemplateFile::Walk::kIncomplete;
  ApplyTemplateUserGases(*userGases);
  return TemplateFile::Walk::kComplete;
}

// Any key of the table applies in any section the load reads.
bool CDlgGX680::ApplyTemplateItem(const TemplateItem& item, Gx680TemplateContext& context) {
  const auto* row = Gx680TemplateTable::Settings().FindAnywhere(item.key);
  if (row == nullptr) {
    TemplateItems::LogUndefined(item.key, item.value);
    return true;
  }
  return row->loader == nullptr || row->loader(context, item.value);
}

void CDlgGX680::ApplyTemplateUserGases(const std::vector<CustomGasRecord>& gases) {
  if (UserGas() != nullptr) UserGas()->Clear();
  cfg_->ClearUserGases();
  cfg_->ClearGasCombos();
  const int lamp = LampOf(cfg_->GetInstrumentId());
  for (const CustomGasRecord& gas : gases) {
    if (GasPredicates::GasHasLampFactor(gas, lamp)) cfg_->AddUserGas(gas);
    if (UserGas() != nullptr) UserGas()->SetUserGas(gas);
  }
  cfg_->AppendUserGasNames();
  cfg_->SelectGasesFromIds(cfg_->GetInstrumentId());
  cfg_->SelectCalibrationGas(cfg_->GetTemplateCalibrationGasId(), true);
  cfg_->SelectMeasurementGas(cfg_->GetTemplateMeasurementGasId(), true);
}

// What the multi-gas views' configuration templates do alike: the sensor check and the user
// gases written and loaded.
#include <tinyxml2.h>

#include <algorithm>

#include "model/product/product.h"
#include "utils/kivrel/template_record_decoder.h"
#include "views/multi_gas/multi_gas_view_host.h"
#include "views/pages/user_gas_page.h"
#include "views/template_file.h"

bool CMultiGasViewHost::TemplateHasSensorsOf(const tinyxml2::XMLDocument& document, const CMultiGasCfgPage& cfg) {
  const auto identities = TemplateRecordDecoder::ReadSensorIdentities(document);
  if (!identities || static_cast<int>(identities->size()) != cfg.GetSensorCount()) return false;
  return std::all_of(identities->begin(), identities->end(), [&cfg](const auto& sensor) {
    return cfg.HasSensor(sensor.sensorId, sensor.sensorType, sensor.channel);
  });
}

void CMultiGasViewHost::WriteTemplateUserGases(tinyxml2::XMLElement* root) const {
  if (userGas_ == nullptr) return;
  tinyxml2::XMLElement* gases = root->InsertNewChildElement("user_gas");
  for (int i = 0; i < userGas_->GetUserGasCount(); ++i) {
    CustomGasRecord gas{};
    if (!userGas_->GetUserGas(i, gas)) continue;
    gas.gasId = static_cast<std::uint16_t>(i + 1);
    TemplateRecordDecoder::UserGasTable().Write(gases->InsertNewChildElement("user_gas_item"), gas);
  }
}

bool CMultiGasViewHost::ApplyTemplateUserGases(CMultiGasCfgPage& cfg,
                                               const std::optional<std::vector<CustomGasRecord>>& gases) {
  if (!userGasEnabled_) return true;
  if (!gases) return false;
  if (userGas_ != nullptr) userGas_->Clear();
  cfg.ClearUserGases();
  for (std::size_t n = 0; n < gases->size(); ++n) {
    const CustomGasRecord& gas = (*gases)[n];
    cfg.AddUserGas(gas);
    if (userGas_ != nullptr) userGas_->SetUserGasAt(static_cast<int>(n), gas);
  }
  cfg.RefreshSensorGasLists(true);
  return true;
}

void CMultiGasViewHost::SaveTemplateOf(const QWidget& cfg, const Product* product,
                                       const std::function<void(tinyxml2::XMLDocument&)>& build) {
  // The template holds a user gas value still being typed; a rejected one keeps it from saving.
  if (userGas_ != nullptr && !userGas_->CommitOpenCell()) return;
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product != nullptr);
  if (!file) return;
  const auto text = [&cfg](int id) {
    const auto* edit = cfg.findChild<QWidget*>(QString::number(id));
    return edit != nullptr ? edit->property("text").toString() : QString();
  };
  // Only the identity, clock and password must be there; the rest is checked on load.
  if (!file->AllFilled({text(1043), text(1226), text(1038), text(1012), text(1015), text(1197), text(1213),
                        text(1049)})) {
    return;
  }
  tinyxml2::XMLDocument document;
  build(document);
  file->Save(product->GetInstrumentId(), document);
}

void CMultiGasViewHost::LoadTemplateOf(const Product* product, int notForThisText,
                                       const std::function<void(const tinyxml2::XMLDocument&, TemplateFile&)>& apply) {
  SetUserGasEnabled(false);
  std::optional<TemplateFile> file = TemplateFile::Start(Host(), this, product != nullptr);
  if (!file) return;
  tinyxml2::XMLDocument document;
  // Parse failures and refusals have shown their text; nothing of the pages changed.
  const auto opened = file->Open(TemplateItems::SameInstrumentId(product->GetInstrumentId(), notForThisText), document);
  if (opened == TemplateFile::Opened::kLoaded) apply(document, *file);
}

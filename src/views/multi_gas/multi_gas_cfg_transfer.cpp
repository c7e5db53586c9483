// What the multi-gas views copy from the configuration page into the model the same way.
#include "model/product/product.h"
#include "platform/legacy_code_page.h"
#include "views/multi_gas/multi_gas_cfg_page.h"

void CMultiGasCfgPage::CopyClockTo(Product& product) const {
  if (GetSyncTime()) {
    product.SetUsePcTime(true);
    SetDeviceTimeToNow();
    return;
  }
  product.SetUsePcTime(false);
  product.SetRtcValue(Clock().ToRecord());
}

std::string CMultiGasCfgPage::GetPasswordBytes() const {
  return LegacyCodePage::Configured().FromUtf8(GetPassword().toStdString());
}

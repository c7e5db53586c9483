#include "report/certificate_settings.h"

#include "utils/kivrel/settings_store.h"

std::string StoreCertificateSettings::Manufacturer(int index) const {
  std::string text;
  store_.GetManufacturer(text, index);
  return text;
}

int StoreCertificateSettings::MonitorKitComplete() const { return store_.GetMonitorKitComplete(); }

std::string StoreCertificateSettings::NoMissingParts() const {
  std::string text;
  store_.GetNoMissingParts(text);
  return text;
}

/*
 * Supplies the certificate's settings values from the settings store. The text getters pass a
 * pointer to a store getter and an index through one helper, which converts the answer to the
 * legacy code page, while the kit flag is an int and passes through unconverted.
 */
#include "report/certificate_settings.h"

#include "platform/legacy_code_page.h"
#include "utils/kivrel/settings_store.h"

namespace {

// The store answers in UTF-8; a certificate's texts are in the legacy code page, as its report.
std::string Legacy(const std::string& utf8) { return LegacyCodePage::Configured().FromUtf8(utf8); }

// The getter's bool is not looked at: text starts empty, so a getter that leaves it untouched
// yields an empty cell.
std::string Indexed(const SettingsStore& store, bool (SettingsStore::*getter)(std::string&, int) const, int index) {
  std::string text;
  (store.*getter)(text, index);
  return Legacy(text);
}

}  // namespace

std::string StoreCertificateSettings::Manufacturer(int index) const {
  return Indexed(store_, &SettingsStore::GetManufacturer, index);
}

std::string StoreCertificateSettings::CalibrationGas(int index) const {
  return Indexed(store_, &SettingsStore::GetCalibrationGas, index);
}

std::string StoreCertificateSettings::ExpireDate(int index) const {
  return Indexed(store_, &SettingsStore::GetExpireDateN, index);
}

std::string StoreCertificateSettings::Lot(int index) const { return Indexed(store_, &SettingsStore::GetLotN, index); }

int StoreCertificateSettings::MonitorKitComplete() const { return store_.GetMonitorKitComplete(); }

// Not indexed, so it cannot go through Indexed and converts its text here.
std::string StoreCertificateSettings::NoMissingParts() const {
  std::string text;
  store_.GetNoMissingParts(text);
  return Legacy(text);
}

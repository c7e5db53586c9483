#pragma once

#include <string>

class SettingsStore;

// The settings values a certificate shows besides its report, as texts of the legacy code page
// (the report's).
class CertificateSettings {
 public:
  virtual ~CertificateSettings() = default;
  // The manufacturer of gas bottle index (0 or 1); empty when never stored.
  virtual std::string Manufacturer(int index) const = 0;
  // 0 "Yes", 1 "No", anything else an empty cell.
  virtual int MonitorKitComplete() const = 0;
  virtual std::string NoMissingParts() const = 0;
  // The gas bottle of index i as last printed.
  virtual std::string CalibrationGas(int index) const = 0;
  virtual std::string ExpireDate(int index) const = 0;
  virtual std::string Lot(int index) const = 0;
};

// The values kept in the settings store.
class StoreCertificateSettings final : public CertificateSettings {
 public:
  explicit StoreCertificateSettings(const SettingsStore& store) : store_(store) {}
  std::string Manufacturer(int index) const override;
  int MonitorKitComplete() const override;
  std::string NoMissingParts() const override;
  std::string CalibrationGas(int index) const override;
  std::string ExpireDate(int index) const override;
  std::string Lot(int index) const override;

 private:
  const SettingsStore& store_;
};

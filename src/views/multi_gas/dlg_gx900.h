#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/multi_gas/template_sensor_record.h"
#include "model/product/custom_gas_record.h"
#include "utils/kivrel/sensor_summary_record.h"

#include "views/multi_gas/multi_gas_view_host.h"

class CDlgGX900Cfg;
class CDlgGX900H;
class MultiGas;
struct MultiGasSensorRecord;
class TemplateFile;
struct TemplateSectionRule;

namespace tinyxml2 {
class XMLDocument;
}  // namespace tinyxml2

// The view of the pumped multi-gas detectors of family 11: the configuration page, the
// instrument user names (four-gas models), the user gases (a PID or LEL sensor with custom gases
// read), the datalog, the bump test and calibration events (when events are read) and the live
// readings. After a Read it fills the pages from the model; before a Write it checks them and
// copies them into the model.
class CDlgGX900 : public CMultiGasViewHost {
 public:
  // What the view takes from the settings files; tests give their own.
  struct Settings {
    bool readEventFlag = false;
    bool rtdEnable = false;
    bool factoryMode = false;
    static Settings FromStore();
  };
  static constexpr std::uint32_t kErrorCode = 10000003;
  // Version thresholds of the language lists of an instrument that reports fewer than two.
  static const std::array<const char*, 3> kLanguageVersions;
  static constexpr const char* kLelAsMethaneVersion = "0.0.7.0";

  explicit CDlgGX900(QWidget* parent = nullptr);
  CDlgGX900(QWidget* parent, Settings settings);
  ~CDlgGX900() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* owner, Product* device) override;
  void DetachProduct() override;
  MultiGas* GetMultiGas() const { return product_; }
  void ClearConfigPages() override;
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  // The configuration template: the pages saved to a file, and a file of this instrument id
  // loaded into the pages (the instrument is written by the next Write).
  void SaveTemplate() override;
  void LoadTemplate() override;
  void RefreshDatalogPage() override;
  void RefreshBumpCalPage() override;
  // The wireless state of the instrument; true without one.
  bool GetWirelessState() const;

  // ---- tabs ----
  int GetTabCount() const;
  void InsertTabs() override;
  void UpdateTabs() override;
  bool IsTandrelUserModel() const;
  // One of the first count records is an installed PID or LEL sensor.
  static bool HasUserGasSensor(const MultiGasSensorRecord* records, int count);
  // The instrument keeps user gases: they were read and a PID or LEL sensor is installed.
  static bool HasUserGases(const MultiGas& product);
  // The language ids the instrument offers: its own list of two or more, else by firmware.
  static std::vector<std::uint8_t> LanguagesFor(const std::vector<std::uint8_t>& reported, const std::string& version);

  void OnUserGasListChanged() override;

  CDlgGX900Cfg* Config() const { return cfg_; }
  CDlgGX900H* Users() const { return users_; }
  const Settings& GetSettings() const { return settings_; }

 protected:
  bool HasProduct() const override { return product_ != nullptr; }
  bool HasLiveReadingsTab() const override;
  void OnDeviceAccess(bool begin) override;

 private:
  void ConnectPagesToHost();
  bool HasUserGasTab() const;
  // RefreshFromProduct in its groups, in order.
  void RefreshUser();
  void RefreshIdentity(bool factoryMode);
  void RefreshGeneral();
  void RefreshDisplayAndAlarm();
  void RefreshUserGases();
  void RefreshSensors(bool factoryMode);
  // ApplyToProduct in its groups, in order.
  void ApplyUser();
  bool ApplyFactoryIdentity(std::string& statusText);
  void ApplyGeneral();
  void ApplyFeaturesAndNames();
  // The template's repeated elements, decoded before any page changes.
  struct TemplateRecords {
    std::optional<SensorSummaryRecord> summary;
    std::optional<std::vector<TemplateSensorRecord>> sensors;
    std::optional<std::vector<CustomGasRecord>> userGases;
  };
  void BuildTemplate(tinyxml2::XMLDocument& document);
  void ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file);
  // The load's sections in order; false stops the load with the section's text.
  bool ApplyTemplateSections(const tinyxml2::XMLDocument& document, const TemplateRecords& records, TemplateFile& file);
  bool ApplyTemplatePrivate(const tinyxml2::XMLDocument& document);
  bool ApplyTemplatePublic(const tinyxml2::XMLDocument& document, const TemplateSectionRule& rule);
  bool ApplyTemplateSensorSummary(const TemplateRecords& records);
  bool ApplyTemplateSensors(const TemplateRecords& records);

  Settings settings_;
  MultiGas* product_ = nullptr;
  // The station a docked instrument sits in; the user-gas page saves through it.
  Product* owner_ = nullptr;
  CDlgGX900Cfg* cfg_ = nullptr;
  CDlgGX900H* users_ = nullptr;
};

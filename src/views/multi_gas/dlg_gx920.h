#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/multi_gas/multi_gas_view_host.h"

class CDlgGX920Cfg;
class MulDiffuGas;
class TemplateFile;
struct MultiGasSensorRecord;
namespace tinyxml2 {
class XMLDocument;
}

// The view of the diffusion multi-gas detectors: one instance for family 14 and one for family
// 22, told apart only by the instrument they are given. Tabs: the configuration page, the user
// gases (a PID or LEL sensor with custom gases read), the datalog (family 22, or family 14 in
// the intra mode) and the bump test and calibration events. After a Read it fills the pages
// from the model; before a Write it checks them and copies them into the model.
class CDlgGX920 : public CMultiGasViewHost {
 public:
  // What the view takes from the settings files; tests give their own.
  struct Settings {
    bool gx920IntraMode = false;
    bool factoryMode = false;
    static Settings FromStore();
  };
  static constexpr std::uint32_t kErrorCode = 10000003;
  static constexpr const char* kLelAsMethaneVersion = "0.0.7.0";
  static constexpr std::uint32_t kFeatureStartupBits = 0x03;

  explicit CDlgGX920(QWidget* parent = nullptr, const char* name = "CDlgGX920");
  CDlgGX920(QWidget* parent, const char* name, Settings settings);
  ~CDlgGX920() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* owner, Product* device) override;
  void DetachProduct() override;
  MulDiffuGas* GetMulDiffuGas() const { return product_; }
  // The configuration and log pages; the live readings have no tab here.
  void ClearView() override;
  void ClearConfigPages() override;
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  // The configuration template: the pages saved to a file, and a file of this instrument id
  // loaded into the pages (the instrument is written by the next Write).
  void SaveTemplate() override;
  void LoadTemplate() override;
  void RefreshDatalogPage() override;
  void RefreshBumpCalPage() override;
  // The user-gas buttons stay off the link only when the user gases were read.
  void BeginDeviceAccess() override;
  bool EndDeviceAccess() override;

  // ---- tabs ----
  void InsertTabs() override;
  // An installed PID or LEL sensor.
  bool HasUserGasSensor() const;
  // The instrument keeps user gases: they were read and a PID or LEL sensor is installed.
  static bool HasUserGases(const MulDiffuGas& product);
  std::vector<int> GetSensorDisplayUnits() const;
  // Sets or clears feature bit 0x10 of the instrument.
  void SetProductFlag(bool on);

  void OnUserGasListChanged() override;

  CDlgGX920Cfg* Config() const { return cfg_; }
  const Settings& GetSettings() const { return settings_; }
  void SetSettings(const Settings& settings) { settings_ = settings; }

 protected:
  bool HasProduct() const override { return product_ != nullptr; }
  bool HasLiveReadingsTab() const override { return false; }

 private:
  void ConnectPagesToHost();
  int Family() const;
  bool HasUserGasTab() const;
  bool UsersShown() const;
  // RefreshFromProduct in its groups, in order.
  void RefreshUser();
  void RefreshIdentity();
  void RefreshGeneral();
  void RefreshDisplayAndAlarm();
  void RefreshUserGases();
  void RefreshSensors();
  // ApplyToProduct in its groups, in order.
  void ApplyUser();
  void ApplyClock();
  void ApplyGeneral();
  void ApplyIntervalAndFormats();
  std::uint32_t FeatureWord() const;
  void BuildTemplate(tinyxml2::XMLDocument& document);
  void ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file);
  // The load's sections in order; false stops the load with the section's text.
  bool ApplyTemplateSections(const tinyxml2::XMLDocument& document, TemplateFile& file);

  Settings settings_;
  MulDiffuGas* product_ = nullptr;
  Product* owner_ = nullptr;
  CDlgGX920Cfg* cfg_ = nullptr;
};

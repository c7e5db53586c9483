#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/product/custom_gas_record.h"
#include "views/template_file.h"

#include "views/multi_gas/multi_gas_view_host.h"

class CDlgGX680Cfg;
class PidGas;
struct Gx680TemplateContext;
struct TemplateItem;

// The view of the photo-ionisation (VOC) detectors of family 10: the configuration page, the
// user gases (when the instrument's custom gases were read and its mode lets it use them), the
// datalog, the sampling records, the bump test and calibration events and the live readings.
// After a Read it fills the pages from the model; before a Write it checks them and copies them
// into the model.
class CDlgGX680 : public CMultiGasViewHost {
 public:
  // What the view takes from the settings files; tests give their own.
  struct Settings {
    bool readEventFlag = false;
    static Settings FromStore();
  };
  static constexpr std::uint32_t kErrorCode = 10000002;
  // The GX685 keeps no sampling records.
  static constexpr std::uint32_t kNoSamplingModel = 0xA0005;

  explicit CDlgGX680(QWidget* parent = nullptr);
  CDlgGX680(QWidget* parent, Settings settings);
  ~CDlgGX680() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* owner, Product* device) override;
  void DetachProduct() override;
  PidGas* GetPidGas() const { return product_; }
  void ClearConfigPages() override;
  // The events and bump pages only with the read-event setting.
  void ClearLogPages() override;
  void ClearUserGasLists(int sensorPages) override;
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  void RefreshDatalogPage() override;
  void RefreshEventsPage() override;
  void RefreshBumpCalPage() override;
  void SaveTemplate() override;
  void LoadTemplate() override;
  void BuildTemplate(tinyxml2::XMLDocument& document);
  // The template's user gases as the load adds them: each `span` item adds its gas with the
  // fields read so far. None without the section or when a gas does not fit its record.
  static std::optional<std::vector<CustomGasRecord>> DecodeTemplateUserGases(const tinyxml2::XMLDocument& document);

  // ---- tabs ----
  void InsertTabs() override;
  // The user-gas page saved the user gases: the gas lists are rebuilt for the lamp.
  void OnUserGasListChanged() override;

  // The user gases' lamp: 1 for the 9.8 eV lamp, 2 for the 10.6 eV one.
  static int LampOf(std::uint32_t instrumentId);
  // Benzene (1) or butadiene (2) mode of a 9.8 eV instrument: fixed gases, no user gases.
  bool IsFixedGasMode() const;

  CDlgGX680Cfg* Config() const { return cfg_; }
  const Settings& GetSettings() const { return settings_; }

 protected:
  bool HasProduct() const override { return product_ != nullptr; }
  bool HasLiveReadingsTab() const override;

 private:
  void ConnectPagesToHost();
  bool HasUserGasTab() const;
  void OnGasChosen(std::uint32_t gas, std::uint32_t instrumentId);
  // RefreshFromProduct in its groups, in order.
  void RefreshIdentity();
  void RefreshSettings();
  void RefreshGases();
  void RefreshFixedGases(int mode);
  void RefreshSelectableGases(int mode);
  void RefreshSensor();
  void RefreshIntervals();
  // The user gases the instrument's lamp can measure, into the page and its combos.
  int AddLampUserGases();
  // ApplyToProduct in its groups, in order.
  void ApplyClock();
  void ApplySettings();
  void ApplyAlarms();
  bool ApplySensor(std::string& statusText);
  std::uint32_t GasIdsToWrite() const;
  // The template load's walk.
  TemplateFile::Walk ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file);
  bool ApplyTemplateItem(const TemplateItem& item, Gx680TemplateContext& context);
  void ApplyTemplateUserGases(const std::vector<CustomGasRecord>& gases);

  Settings settings_;
  PidGas* product_ = nullptr;
  CDlgGX680Cfg* cfg_ = nullptr;
};

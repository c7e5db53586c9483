#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/multi_gas/template_sensor_record.h"
#include "model/product/custom_gas_record.h"

#include "views/multi_gas/multi_gas_view_host.h"

class CDlgRQ130Cfg;
class MultiGas;
class TemplateFile;
struct MultiGasSensorRecord;

namespace tinyxml2 {
class XMLDocument;
}  // namespace tinyxml2

// The view of the compact multi-gas detectors of family 8: the configuration page, the user
// gases (ids 0x130001 and 0x130002 with a PID or LEL sensor), the datalog and the live readings.
// After a Read it fills the pages from the model; before a Write it checks them and copies them
// into the model.
class CDlgRQ130 : public CMultiGasViewHost {
 public:
  // What the view takes from the settings files; tests give their own.
  struct Settings {
    bool readEventFlag = false;
    bool factoryMode = false;
    static Settings FromStore();
  };
  static constexpr std::uint32_t kErrorCode = 10000003;
  // The feature bits the page edits; the others stay as the instrument has them.
  static constexpr std::uint32_t kPageFeatureBits = 0x01 | 0x02 | 0x80;

  explicit CDlgRQ130(QWidget* parent = nullptr);
  CDlgRQ130(QWidget* parent, Settings settings);
  ~CDlgRQ130() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* owner, Product* device) override;
  void DetachProduct() override;
  MultiGas* GetMultiGas() const { return product_; }
  void ClearConfigPages() override;
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  void RefreshDatalogPage() override;
  // The configuration template: the pages saved to a file, and a file of this instrument id
  // loaded into the pages (the instrument is written by the next Write).
  void SaveTemplate() override;
  void LoadTemplate() override;
  // The instrument keeps user gases in its templates: they were read and it passes the
  // user-gas test.
  bool HasTemplateUserGases() const;

  // ---- tabs ----
  int GetTabCount() const;
  void InsertTabs() override;
  void UpdateTabs() override;
  bool IsFourGasProduct() const;
  // The instrument has a PID or LEL sensor and is one of the two ids (bits 12-15 aside) that
  // keep user gases.
  bool HasUserGasTest() const;
  static bool IsUserGasInstrument(std::uint32_t instrumentId);

  // The configuration page asks to set (non-zero) or clear the 3-point calibration feature bit.
  void OnSetProductFlag(int flag);
  void OnUserGasListChanged() override;
  // The sensor pages' gas choices stay on this page: the user-gas page keeps no sensor
  // selections for this family.
  void OnSensorGasChosen(int /*pageIndex*/, bool /*measurementGas*/, std::uint16_t /*gasId*/,
                         std::uint32_t /*sensorId*/) override {}

  CDlgRQ130Cfg* Config() const { return cfg_; }
  const Settings& GetSettings() const { return settings_; }

 protected:
  bool HasProduct() const override { return product_ != nullptr; }
  bool HasLiveReadingsTab() const override;

 private:
  void ConnectPagesToHost();
  // The custom gases were read and a PID or LEL sensor is installed.
  bool UsesUserGasPage() const;
  // RefreshFromProduct in its groups, in order.
  void RefreshIdentity();
  void RefreshGeneral();
  void RefreshDisplayAndAlarm();
  void RefreshUserGases();
  void RefreshSensors();
  // ApplyToProduct after the clock: every setting but the sensors.
  void ApplyGeneral();

  // The template's repeated elements, decoded before any page changes.
  struct TemplateRecords {
    std::optional<std::vector<TemplateSensorRecord>> sensors;
    std::optional<std::vector<CustomGasRecord>> userGases;
  };
  void BuildTemplate(tinyxml2::XMLDocument& document);
  void ApplyTemplate(const tinyxml2::XMLDocument& document, TemplateFile& file);
  // The load's sections in order; false stops the load with the section's text.
  bool ApplyTemplateSections(const tinyxml2::XMLDocument& document, const TemplateRecords& records, TemplateFile& file);
  bool ApplyTemplatePrivate(const tinyxml2::XMLDocument& document);
  bool ApplyTemplatePublic(const tinyxml2::XMLDocument& document, const char* section);
  bool ApplyTemplateSensors(const TemplateRecords& records);

  Settings settings_;
  MultiGas* product_ = nullptr;
  CDlgRQ130Cfg* cfg_ = nullptr;
};

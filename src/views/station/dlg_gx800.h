#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "protocol/gas_lib.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "views/template_file.h"

class CDlgDeviceDatalog;
class CDlgGX800Cfg;
class CDlgGX920T4Cfg;
class CalStation;
class QStackedWidget;
class QTabWidget;
class StationCfgForm;
namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The view of a docking or calibration station: tab 0 "Configurations" shows the station
// configuration page (families 5, 7, 12, 15) or the T4 station page (family 16), tab 1
// "Datalog" the datalog page, which a family-16 station does not have. The view owns the gas
// library its pages name gases through.
class CDlgGX800 : public DeviceView {
  Q_OBJECT

 public:
  static constexpr int kTabId = 1141;
  static constexpr int kConfigTab = 0;
  static constexpr int kDatalogTab = 1;
  static constexpr int kLogFileFamily = 16;
  // The error code of a Write that cannot start: no station.
  static constexpr std::uint32_t kNoStationCode = 10000000;

  explicit CDlgGX800(QWidget* parent = nullptr);
  ~CDlgGX800() override;

  void AttachProduct(Product* station, Product* device) override;
  void DetachProduct() override {
    station_ = nullptr;
    stationFamily_ = -1;
  }
  Product* GetProduct() const override;
  void ResetProducts() override;
  void ClearView() override;
  void ClearConfigPages() override;
  void RefreshPages() override;
  bool ApplyToProduct(std::string& statusText) override;
  void ShowStationDatalog() override;
  void ShowStationReports(const std::string& folder) override;
  void SetReportsReady(bool ready) override;
  // After a download or a clear of the log: the Datalog tab, ready to browse.
  void EndLogOperation() override;
  void SaveTemplate() override;
  void LoadTemplate() override;

  // ---- the template's items (index is always 0) ----
  void ApplyTemplateItem(const std::string& name, const std::string& value, int index);
  void ReadTemplateSections(const tinyxml2::XMLElement* publicList);
  void ReadChannelGroup(const std::string& name, const std::string& value, int inlet);
  void ReadGasGroup(const std::string& name, const std::string& value, int inlet);

  // "Now" of the pages' clocks and of the bottle expiry check; the system clock by default.
  void SetClock(CommonUtils::Clock clock);

  void ClearDatalogPage();
  void OnTabChanged(int tab);

  CDlgGX800Cfg* StationPage() const { return cfg_; }
  CDlgGX920T4Cfg* T4Page() const { return t4_; }
  CDlgDeviceDatalog* DatalogPage() const { return datalog_; }
  QTabWidget* Tabs() const { return tabs_; }
  const GasLib& GasLibrary() const { return gasLibrary_; }

 private:
  bool IsLogFileStation() const;
  void ConnectPagesToHost();
  // The four-inlet page for family 16, else the station page.
  StationCfgForm& ShownPage() const;
  void AppendPrivateItems(tinyxml2::XMLElement* list) const;
  // False when the grid refused an inlet (it said why).
  bool AppendPublicItems(tinyxml2::XMLElement* list);
  void AppendT4Channel(tinyxml2::XMLElement* list, int inlet) const;
  void AppendStationChannel(tinyxml2::XMLElement* list, int inlet) const;
  TemplateFile::Walk WalkTemplate(const tinyxml2::XMLDocument& document);
  // Checks the station page's values and its inlets against the station's channels before
  // anything is copied; false with the reason in statusText (empty when a box said it).
  bool ApplyStationPage(std::string& statusText);
  bool ApplyT4Page(std::string& statusText);

  QTabWidget* tabs_;
  QStackedWidget* configs_;
  CDlgGX800Cfg* cfg_;
  CDlgGX920T4Cfg* t4_;
  CDlgDeviceDatalog* datalog_;
  CalStation* station_ = nullptr;
  // The station's family as attached: a tab change during an operation must not read the record
  // its worker rewrites.
  int stationFamily_ = -1;
  GasLib gasLibrary_;
  CommonUtils::Clock clock_;
};

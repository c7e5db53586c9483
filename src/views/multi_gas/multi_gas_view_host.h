#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/product/custom_gas_record.h"

#include "protocol/gas_lib.h"
#include "views/device_view.h"
#include "views/multi_gas/multi_gas_cfg_page.h"

class BumpCalPage;
class DatalogPage;
class EventsPage;
class LiveReadingsPage;
class QStackedWidget;
class QTabBar;
class TemplateFile;
class UserGasPage;

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// The host view shared by the multi-gas and photo-ionisation families: a tab bar over a page
// area, one page per page type. A family decides which tabs exist (InsertTabs, UpdateTabs);
// the base translates tabs to pages only through the page-type list, routes what the pages tell
// each other and runs the operations the main window asks of every host. A page the program
// does not have (its kind is not registered) gets no tab, and nothing is called on it.
class CMultiGasViewHost : public DeviceView, public MultiGasCfgHost {
 public:
  // Page types, independent of the tab positions.
  static constexpr int kConfigPage = 0;
  static constexpr int kUsersPage = 1;
  static constexpr int kUserGasPage = 2;
  static constexpr int kDatalogPage = 3;
  static constexpr int kEventsPage = 4;
  static constexpr int kBumpCalPage = 5;
  static constexpr int kLiveReadingsPage = 7;
  static constexpr int kTabBarId = 1141;

  explicit CMultiGasViewHost(QWidget* parent = nullptr);
  ~CMultiGasViewHost() override;

  // ---- tabs and pages ----
  // Rebuilds the tab list for the attached instrument.
  virtual void InsertTabs() = 0;
  // Adds or removes the live-readings tab after InsertTabs.
  virtual void UpdateTabs() {}
  // Index of the first tab of the type; the tab count when there is none.
  int FindTabIndex(int type) const;
  // Type of the tab at index; 0 without a product or outside the list.
  int GetPageTypeAt(int index) const;
  // Shows the page of the type (none for a type without a page) and selects its tab when there
  // is one; a tab selected here tells the main window nothing.
  void ShowPage(int type) override;
  // The type of the page on show; -1 when none is.
  int ShownPageType() const;
  const std::vector<int>& PageTypes() const { return pageTypes_; }
  QTabBar* TabBar() const { return tabBar_; }
  QWidget* PageOf(int type) const;

  // What the window attached, kept for its button and firmware checks even when it is no model
  // of the family (the pages then stay empty).
  Product* GetProduct() const override { return device_; }

  // ---- clearing ----
  // The configuration, log and live-readings pages.
  void ClearView() override;
  // The datalog, events and bump pages the view has.
  virtual void ClearLogPages();
  // The live readings back to their defaults.
  void ClearRealtimePage();

  // ---- data pages the main window drives ----
  void SetDatalogOption(int state) override;
  int GetDatalogOption() const override;
  void FillDatalogTree(int filter) override;
  void EnableRealtimeControls(bool enable) override;
  void SetDatalogBrowsingEnabled(bool enabled) override;
  void BeginDatalogDownload() override;
  void BeginDatalogClear() override;
  void ShowDatalogWhileParsing() override;
  void EndLogOperation() override;
  void BeginDeviceAccess() override;
  bool EndDeviceAccess() override;

  GasLib* GetGasLibrary() { return &gasLibrary_; }
  // The gas library of the instrument's version; the default one when the version was not read.
  GasLib* SelectGasLibrary(bool versionRead, std::uint8_t version);
  bool IsUserGasEnabled() const { return userGasEnabled_; }
  void SetUserGasEnabled(bool on) { userGasEnabled_ = on; }

  // ---- user gases ----
  // The model's first count user gases.
  template <class Model>
  static std::vector<CustomGasRecord> UserGasesOf(const Model& model, std::size_t count) {
    std::vector<CustomGasRecord> gases;
    for (std::size_t i = 0; i < count; ++i) gases.push_back(model.GetCustomGas(i));
    return gases;
  }
  // After a Read: the configuration page lists the gases numbered 1 to n, as the sensor pages
  // offer them, and the user-gas page is cleared, attached and filled again; no gases turn the
  // user-gas flag off and leave the pages as they are.
  void RefreshUserGasLists(CMultiGasCfgPage& cfg, const std::vector<CustomGasRecord>& gases,
                           const std::function<void(UserGasPage&)>& attach);
  // After the user-gas page saved the gases: the configuration page lists them with their own ids.
  static void RelistUserGases(CMultiGasCfgPage& cfg, const std::vector<CustomGasRecord>& gases);

  // ---- what the configuration page passes on ----
  void OnSensorGasChosen(int pageIndex, bool measurementGas, std::uint16_t gasId, std::uint32_t sensorId) override;
  void OnSensorUnitChanged(int pageIndex, int unitCode) override;
  // The user-gas page saved the user gases to the instrument.
  virtual void OnUserGasListChanged() {}

  // ---- before a Write ----
  // The status text of a Write without a model of the family attached, with its error code.
  static std::string NoProductStatus(std::uint32_t errorCode);
  // The status text of a Write refused by a field of the page.
  static std::string CheckInputStatus();
  // Whether the pages may be copied into the model: a model of the family is attached and
  // validate() accepts the page; otherwise false with the status text that says which.
  static bool ReadyToApply(bool attached, std::uint32_t errorCode, const std::function<bool()>& validate,
                           std::string& statusText);

  // ---- configuration templates ----
  // What a template load says when a part of it fails.
  static constexpr int kSensorsDifferText = 339;
  static constexpr int kUserGasEnableText = 340;
  static constexpr int kDeviceSettingText = 341;
  static constexpr int kSummaryText = 342;
  static constexpr int kSensorSettingsText = 343;
  static constexpr int kUserGasSettingsText = 344;
  // The template lists exactly the sensors of the page's sensor pages (id, type and channel).
  static bool TemplateHasSensorsOf(const tinyxml2::XMLDocument& document, const CMultiGasCfgPage& cfg);
  // The user-gas page's gases, numbered 1 to n, as `user_gas_item`s of a new `user_gas` below
  // root.
  void WriteTemplateUserGases(tinyxml2::XMLElement* root) const;
  // A template's user gases become the lists of the configuration page and the user-gas page,
  // even when it holds none; without the user-gas flag the lists stay. False when the flag is
  // set and the template's gases could not be read.
  bool ApplyTemplateUserGases(CMultiGasCfgPage& cfg, const std::optional<std::vector<CustomGasRecord>>& gases);
  // Asks for a template file and saves what build writes, once the configuration page's identity,
  // clock and password fields are filled; nothing without a product.
  void SaveTemplateOf(const QWidget& cfg, const Product* product,
                      const std::function<void(tinyxml2::XMLDocument&)>& build);
  // Asks for a template file and hands it to apply once it parses and carries the product's
  // instrument id (another id is refused with notForThisText); the user-gas flag is off until
  // the template sets it. Nothing without a product.
  void LoadTemplateOf(const Product* product, int notForThisText,
                      const std::function<void(const tinyxml2::XMLDocument&, TemplateFile&)>& apply);

  UserGasPage* UserGas() const { return userGas_; }
  DatalogPage* Datalog() const { return datalog_; }
  EventsPage* Events() const { return events_; }
  BumpCalPage* BumpCal() const { return bumpCal_; }
  LiveReadingsPage* LiveReadings() const { return liveReadings_; }

 protected:
  // Enter and Escape in any page never reach a dialog around the view.
  void keyPressEvent(QKeyEvent* event) override;
  virtual bool HasProduct() const = 0;
  // True when the instrument may have a live-readings tab: leaving it then stops a running
  // reading and gives the main window its buttons back.
  virtual bool HasLiveReadingsTab() const = 0;
  // Pages of the family's own that talk to the instrument (brackets of every worker operation).
  virtual void OnDeviceAccess(bool /*begin*/) {}

  // The family's pages, in creation order; a null page is left out. A scrolled page shows in a
  // scroll area when the window is smaller than the page.
  void AddPage(int type, QWidget* page, bool scrolled = false);
  // The shared data pages that this program has; events and the bump and calibration page only
  // for the families that have them.
  void CreateDataPages(bool withEvents, bool withBumpCal = true);

  void SetDevice(Product* device) { device_ = device; }
  // A text the multi-gas models keep (Latin-1) as the pages show it; none gives an empty text.
  static QString Latin1Text(const char* text) { return QString::fromLatin1(text != nullptr ? text : ""); }

  void ClearTabs();
  // The tab of the type with the caption's text id, at the end or at index; nothing for a type
  // without a page.
  void AppendTab(int textId, int type);
  void InsertTab(int index, int textId, int type);
  void RemoveLastTab();
  // The live-readings tab after InsertTabs: removed while the instrument has switched its live
  // data off, else inserted at index wanted when missing and the tabs do not pass that count.
  // Never two.
  void UpdateLiveReadingsTab(int wanted, bool liveDataOff);

 private:
  void OnTabChanged(int index);
  void TabsChanged();
  bool DatalogIdle() const;

  QTabBar* tabBar_ = nullptr;
  QStackedWidget* pageArea_ = nullptr;
  QWidget* noPage_ = nullptr;
  std::map<int, QWidget*> pages_;
  std::map<int, QWidget*> shown_;  // the page or the scroll area around it
  std::vector<int> pageTypes_;
  Product* device_ = nullptr;
  int shownTab_ = -1;
  GasLib gasLibrary_;
  bool userGasEnabled_ = false;

  UserGasPage* userGas_ = nullptr;
  DatalogPage* datalog_ = nullptr;
  EventsPage* events_ = nullptr;
  BumpCalPage* bumpCal_ = nullptr;
  LiveReadingsPage* liveReadings_ = nullptr;
};

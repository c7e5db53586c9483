#pragma once

#include <functional>
#include <string>

#include "protocol/gas_lib.h"
#include "views/device_view.h"
#include "views/template_file.h"

class CDlgGX670Cfg;
class HchoGas;
class QTabWidget;

// The main window's view of the formaldehyde detectors: one tab, "Configurations", holding the
// configuration page. It fills the page from the model after a read, copies it back before a
// write, and passes the log-page requests of the main window on to the page.
class CDlgGX670 : public DeviceView {
 public:
  static constexpr int kTabId = 1139;
  static constexpr std::uint32_t kNoProductError = 10000002;
  using Clock = std::function<QDateTime()>;

  explicit CDlgGX670(QWidget* parent = nullptr);
  ~CDlgGX670() override;

  // ---- what the main window asks ----
  void AttachProduct(Product* station, Product* device) override;
  void DetachProduct() override;
  Product* GetProduct() const override;
  void ClearView() override;
  void ClearConfigPages() override;
  void RefreshFromProduct() override;
  bool ApplyToProduct(std::string& statusText) override;
  void ShowPage(int pageType) override;
  void RefreshDatalogPage() override;
  void RefreshEventsPage() override;
  void FillDatalogTree(int filter) override;
  void SetDatalogOption(int state) override;
  int GetDatalogOption() const override;
  void BeginDatalogDownload() override;
  void ShowDatalogWhileParsing() override;
  void EndLogOperation() override;
  void SetDatalogBrowsingEnabled(bool enabled) override;
  // The page as a configuration template of this very instrument, and such a template into the
  // page (the next Write takes it to the instrument).
  void SaveTemplate() override;
  void LoadTemplate() override;
  // One item of a template; names outside the page's settings change nothing. Always true.
  bool ApplyTemplateItem(const char* name, const char* value);

  // The layout's least size, and at least the view's dialog template in the current font.
  QSize minimumSizeHint() const override;

  GasLib* GetGasLibrary() { return &gasLibrary_; }
  CDlgGX670Cfg* Page() const { return page_; }
  QTabWidget* Tabs() const { return tabs_; }
  // Tests fix the PC's time that a synchronised clock shows.
  void SetClock(Clock clock);

 private:
  void InsertTabs();
  void RefreshIdentity();
  void RefreshSettings();
  void ApplyClock();
  void ApplySettings();
  void BuildTemplate(tinyxml2::XMLDocument& document) const;
  TemplateFile::Walk WalkTemplate(const tinyxml2::XMLDocument& document);

  GasLib gasLibrary_;
  HchoGas* product_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  CDlgGX670Cfg* page_ = nullptr;
};

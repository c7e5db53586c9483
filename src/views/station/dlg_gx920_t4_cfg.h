#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "views/station/station_cfg_form.h"

class CDlgGasChannel;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTimer;

// The configuration page of the family-16 docking station. It shows the station's identity,
// clock, hibernate timeout, location, maximum purge and bump times, function switches and gas
// channels (read-only: a scrolling hint says the templates are set through the station's USB
// disk), and keeps the gas-inlet part of a configuration template in two gas-channel pages until
// a station is loaded; the read-only channel grid then stands in their place.
class CDlgGX920T4Cfg : public StationCfgForm {
  Q_OBJECT

 public:
  static constexpr int kInletPages = 2;
  static constexpr int kDockType = 4;
  static constexpr std::chrono::milliseconds kHintPeriod{60};
  // Pixels the hint moves left per tick.
  static constexpr int kHintStep = 5;

  explicit CDlgGX920T4Cfg(QWidget* parent = nullptr);
  ~CDlgGX920T4Cfg() override;

  // The inlet pages take the host's prompt and the clock too.
  void SetViewHost(ViewHost* host) override;
  void SetClock(CommonUtils::Clock clock) override;

  void LoadFromProduct();
  // The identity and settings emptied and the clock reset; purge and bump times, switches,
  // inlet pages and grid stay.
  void ClearPage();
  // Hibernate timeout, location, maximum bump and purge times, loud; false at the first that
  // fails.
  bool ValidateAll();
  bool ValidateMaxBumpTime(bool quiet);
  bool ValidateMaxPurgeTime(bool quiet);

  // ---- the fields a Write sends ----
  QString GetMaxPurgeTimeText() const;
  QString GetMaxBumpTimeText() const;
  std::uint8_t GetFunctionSwitches() const;

  // ---- template values of an inlet page (0 or 1; another index is refused with a log line,
  // an empty text or 0 returned) ----
  std::string GetInletBottleLot(int inlet);
  std::string GetInletSoakTimeText(int inlet);
  std::string GetInletExpirationText(int inlet);
  int GetInletGasCount(int inlet);
  std::uint16_t GetInletGasId(int inlet, int gas);
  std::uint32_t GetInletGasConcentration(int inlet, int gas);
  std::uint8_t GetInletGasUnit(int inlet, int gas);
  std::uint8_t GetInletGasDecimals(int inlet, int gas);
  void SetInletChannel(int inlet, int channel);
  // UTF-8; more than 15 characters are cut with a log line.
  void SetInletBottleLot(int inlet, std::string_view lot);
  void SetInletSoakTime(int inlet, int seconds);
  void SetInletExpiration(int inlet, std::string_view text);
  void BeginInletGas(int inlet, int gas);
  // Hexadecimal, low 16 bits; an empty text is 0.
  void SetInletGasId(int inlet, std::string_view text);
  void SetInletGasConcentration(int inlet, std::string_view text);
  void SetInletGasUnit(int inlet, std::string_view text);
  // Writes the staged gas into its row.
  void SetInletGasDecimals(int inlet, std::string_view text);

  CDlgGasChannel* InletPage(int inlet) const;
  QTabWidget* InletTabs() const { return inletTabs_; }

  // ---- the scrolling hint, one timer tick at a time ----
  void OnHintTimer();
  int HintX() const { return hintX_; }
  QString HintText() const { return hintText_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QGroupBox* BuildFunctionGroup();
  void RecreateInletGrid();
  // The inlet page of a template's index; null, with a log line, for an index the page lacks.
  CDlgGasChannel* TemplatePage(int inlet, const char* what) const;
  // The inlet page's record, read anew (LoadChannel), and the gas within it.
  const InletGasEntry* TemplateGas(int inlet, int gas, const char* what);

  CColorEdit* bumpTime_ = nullptr;
  CColorEdit* purgeTime_ = nullptr;
  std::array<QCheckBox*, 4> functions_{};
  QTabWidget* inletTabs_ = nullptr;
  std::array<CDlgGasChannel*, kInletPages> inletPages_{};
  QStackedWidget* inletArea_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QTimer* hintTimer_ = nullptr;
  QString hintText_;
  int hintX_ = 0;
  bool hintStarted_ = false;
  GasInletRecord scratch_;
};

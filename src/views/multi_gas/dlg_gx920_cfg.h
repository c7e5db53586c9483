#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "views/multi_gas/multi_gas_cfg_page.h"

// The configuration page of the diffusion multi-gas view (families 14 and 22): up to four
// sensor pages, the summary for the models that have one, users of product model 14 with
// names of 8 characters, and no wireless, pump, auto-flip, man-down, inert O2 or password
// mode controls. What it shows follows the instrument id given with SetProductId.
class CDlgGX920Cfg : public CMultiGasCfgPage {
 public:
  static constexpr int kSensorPages = 4;
  static constexpr int kFamily14 = 14;
  static constexpr int kFamily22 = 22;
  static constexpr std::uint8_t kNoLanguage = 255;

  static Traits GX920Traits();
  // Family-14 models whose id, bits 12-15 cleared, is one of the summary ids. Fill, tab
  // positions and renames all go by this.
  static bool HasSummaryTab(std::uint32_t instrumentId);

  explicit CDlgGX920Cfg(QWidget* parent = nullptr);

  void SetProductId(std::uint32_t id);
  std::uint32_t GetProductId() const { return productId_; }
  int GetFamily() const { return family_; }

  // ---- device users ----
  void SetDeviceUsersEnabled(bool on) {
    usersEnabled_ = on;
    SetUsersWithIds(on);
  }
  bool AreDeviceUsersEnabled() const { return usersEnabled_; }
  void SetInstrumentUser(const UserRecord& record) { SetInstrumentUserWithId(record); }
  // The selected user's name, at most 8 characters.
  std::string GetDeviceUserName() { return CMultiGasCfgPage::GetDeviceUserName(true); }

  // ---- rows the instrument decides ----
  // kNoLanguage hides the language row (fewer than two languages).
  void SetLanguages(std::uint8_t current, const std::vector<std::uint8_t>& ids);
  bool IsLanguageRowShown() const;
  // Family 22 has no alarm mode: its radios are hidden and the mode is not shown.
  void SetAlarmLatched(std::uint8_t mode);
  void UpdateStartupOptionsVisibility();
  void UpdatePolicyGroupVisibility();
  void ShowUnitAndTimeFormatGroup(bool show);
  void ShowIntraModeGroups(bool show);
  void SetSensors(const MultiGasSensorRecord* records, std::uint16_t count);

  // Feature bit 0x10: the page passes the request on to its view.
  void SetProductFlagHandler(std::function<void(bool)> handler) { productFlag_ = std::move(handler); }
  void OnForwardProductFlag(int value);

  // Password, heartbeat interval, datalog interval (while shown), the summary (with its tab) and
  // the sensor pages up to the family's count, strictly; every check runs.
  bool ValidateAll() override;

 private:
  void ShowControls(std::initializer_list<int> ids, bool show);
  void EnableControls(std::initializer_list<int> ids, bool enable);

  std::uint32_t productId_ = 0;
  int family_ = 0;
  bool usersEnabled_ = false;
  std::function<void(bool)> productFlag_;
};

#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Which of the main window's controls a user may press, decided in one place from the button
// state (the current-operation code), a mode, the busy counter and the selected device.

enum class ShellControl { kTree, kSearch, kRead, kWrite, kLoad, kSave, kFirmware, kDownload, kClear, kCount };

// What one control should become; an empty field leaves that property as it is.
struct ControlChange {
  std::optional<bool> enabled;
  std::optional<bool> shown;
  std::optional<int> captionId;
  std::optional<int> tooltipId;

  bool operator==(const ControlChange&) const = default;
};

struct ButtonPlan {
  std::array<ControlChange, static_cast<int>(ShellControl::kCount)> controls;

  ControlChange& operator[](ShellControl c) { return controls[static_cast<int>(c)]; }
  const ControlChange& operator[](ShellControl c) const { return controls[static_cast<int>(c)]; }
};

// Facts about the multi-gas instrument attached to the multi-gas view.
struct MultiGasFacts {
  std::uint32_t instrumentId = 0;
  bool canUpgradeFirmware = false;
  bool capabilityFlagA = false;
};

struct ButtonContext {
  int busyCounter = 0;
  // A device item is selected and decodes (not the root, not an unknown code).
  bool hasDevice = false;
  std::uint32_t viewCode = 0;
  int parentStationFamily = 0;
  // SysPara flags.
  bool gx600Serial = false;
  bool gx920IntraMode = false;
  bool gx900RecordFlag = false;
  // Instrument id of the product attached to the PID view, when one is.
  std::optional<std::uint32_t> pidInstrumentId;
  // The product attached to the multi-gas view, when one is.
  std::optional<MultiGasFacts> multiGas;
};

// Button texts (string ids).
namespace ButtonText {
inline constexpr int kDownloadLog = 143;
inline constexpr int kDownloadLogAndEvent = 146;
inline constexpr int kPauseDownload = 150;
inline constexpr int kStopDownload = 151;
inline constexpr int kDownloadLog485 = 485;
inline constexpr int kClearLog = 486;
inline constexpr int kResumeDownload = 490;
inline constexpr int kTipUpgrade = 115;
inline constexpr int kTipDownload = 117;
inline constexpr int kTipCancelDownload = 118;
inline constexpr int kTipClear = 119;
inline constexpr int kTipPause = 120;
inline constexpr int kTipContinue = 121;
inline constexpr int kTipCannotUpgrade = 683;
}  // namespace ButtonText

// The About button is not part of the plan: it stays usable whatever runs.
ButtonPlan PlanButtons(int state, int mode, const ButtonContext& context);

/*
 * Works out which of the main window's controls to enable, show or relabel, without touching a
 * widget or keeping anything between calls. PlanButtons starts from an empty plan, which changes
 * nothing, and passes it by reference through the helpers. Later writes override earlier ones, so
 * the general settings must come before the device tables. State 6 has its own path through
 * DownloadState, which works by busy counter and mode; the other states that use the device go
 * through DeviceTableA.
 */
#include "vornedlg/button_states.h"

#include <initializer_list>

#include "vornedlg/item_data.h"

namespace {

using C = ShellControl;
using namespace ViewCode;
using namespace ButtonText;

// Sets the enabled field alone; visibility, caption and tooltip keep whatever the plan already
// holds.
void Enable(ButtonPlan& plan, std::initializer_list<C> controls, bool on) {
  for (C c : controls) plan[c].enabled = on;
}

void EnableShow(ButtonPlan& plan, C c, bool on, bool shown) {
  plan[c].enabled = on;
  plan[c].shown = shown;
}

constexpr std::initializer_list<C> kBasic = {C::kTree, C::kSearch, C::kRead, C::kWrite, C::kLoad, C::kSave};

bool InStation12Or13(const ButtonContext& ctx) {
  return ctx.parentStationFamily == 12 || ctx.parentStationFamily == 13;
}

// Refines the Firmware setting that DeviceTableA made just before. In a station of family 12 or 13
// the button is disabled but its visibility is left alone, and without an attached product it is
// enabled and nothing more. The instrument id is tested before gx900RecordFlag, so for the two
// listed ids the flag has no effect.
void MultiGasFirmware(ButtonPlan& plan, const ButtonContext& ctx) {
  ControlChange& fw = plan[C::kFirmware];
  if (InStation12Or13(ctx)) {
    fw.enabled = false;
    return;
  }
  fw.enabled = true;
  if (!ctx.multiGas) return;
  const MultiGasFacts& mg = *ctx.multiGas;
  if (mg.instrumentId == 0x40EFE || mg.instrumentId == 0x41EFE) {
    // One capability drives both fields, so an instrument that cannot be upgraded has the button
    // hidden as well as disabled.
    fw.enabled = fw.shown = mg.canUpgradeFirmware;
  } else if (ctx.gx900RecordFlag) {
    fw.enabled = fw.shown = mg.capabilityFlagA;
    if (!mg.capabilityFlagA) fw.tooltipId = kTipCannotUpgrade;
  } else {
    fw.shown = true;
    fw.tooltipId = kTipUpgrade;
  }
}

// States 1, 3, 4, 5 and 7: by the selected device's view family code.
void DeviceTableA(ButtonPlan& plan, const ButtonContext& ctx) {
  const std::uint32_t code = ctx.viewCode;
  plan[C::kFirmware].enabled = true;
  if (code == kStation7) {
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, false, false);
  } else if (code == kStation5 || code == kStation5Alt || code == kStation12 || code == kStation15 ||
             code == kFormaldehyde || code == kMultiGas8) {
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, true, true);
  } else if (code == kStation16 || code == kStation13 || code == kSingleGas17) {
    EnableShow(plan, C::kDownload, false, false);
    EnableShow(plan, C::kClear, false, false);
    // Takes back part of what PlanButtons enabled through kBasic; Read and Write stay enabled for
    // this code.
    if (code == kStation16) Enable(plan, {C::kLoad, C::kSave}, false);
  } else if (IsSingleGasCode(code)) {
    const bool docked = ctx.parentStationFamily == 5 || ctx.parentStationFamily == 7;
    // Parent family 5 gives Firmware enabled and Download shown. Undocked with gx600Serial set,
    // Firmware is still enabled but Download is hidden.
    plan[C::kFirmware].enabled = docked || ctx.gx600Serial;
    // A docked detector is switched off through its station: its Power Off stays.
    EnableShow(plan, C::kDownload, docked, docked);
    EnableShow(plan, C::kClear, false, false);
  } else if (code == kMultiGas) {
    MultiGasFirmware(plan, ctx);
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, true, true);
  } else if (code == kDiffusionMultiGas || code == kFamily22) {
    plan[C::kDownload].captionId = kDownloadLogAndEvent;
    EnableShow(plan, C::kDownload, true, true);
    // For kDiffusionMultiGas the button stays visible but is disabled unless gx920IntraMode is
    // set; kFamily22 has it enabled either way.
    EnableShow(plan, C::kClear, code == kFamily22 || ctx.gx920IntraMode, true);
  } else if (code == kPid) {
    // Only a known id equal to 0xA0005 disables the button; with no product attached it stays
    // enabled.
    plan[C::kFirmware].enabled = !(ctx.pidInstrumentId && *ctx.pidInstrumentId == 0xA0005);
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, true, true);
  } else if (code == kGateway || code == kFixed) {
    EnableShow(plan, C::kDownload, false, false);
    EnableShow(plan, C::kClear, false, false);
    Enable(plan, {C::kRead, C::kWrite, C::kLoad, C::kSave}, false);
  } else {
    // An unmatched code withdraws the enabling made at the top. The empty field leaves Firmware as
    // it is, which is not the same as disabling it.
    plan[C::kFirmware].enabled.reset();
  }
}

// State 6 with nothing running: the end of a download.
void DeviceTableB(ButtonPlan& plan, const ButtonContext& ctx) {
  const std::uint32_t code = ctx.viewCode;
  plan[C::kFirmware].enabled = !(code == kMultiGas && InStation12Or13(ctx));
  // While a download runs, these two buttons carry the pause, resume and stop captions, so both
  // are given their resting captions again.
  plan[C::kDownload].captionId = code == kFamily22 ? kDownloadLogAndEvent : kDownloadLog;
  plan[C::kClear].captionId = kClearLog;
  if (code != kPid && code != kFormaldehyde && code != kMultiGas8) plan[C::kClear].tooltipId = kTipClear;

  // A code that matches no branch here still gets the captions above, but Download and Clear keep
  // their enabled state and visibility.
  if (code == kStation7) {
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, false, false);
  } else if (code == kStation5 || code == kStation5Alt || code == kStation12 || code == kStation15 ||
             code == kMultiGas || code == kFamily22 || code == kPid || code == kFormaldehyde ||
             code == kMultiGas8) {
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, true, true);
  } else if (code == kStation13 || code == kStation16) {
    EnableShow(plan, C::kDownload, false, false);
    EnableShow(plan, C::kClear, false, false);
  } else if (code == kDiffusionMultiGas) {
    EnableShow(plan, C::kDownload, true, true);
    EnableShow(plan, C::kClear, ctx.gx920IntraMode, true);
  }
}

// The busy counter is looked at before the mode: zero means the download is over, whatever the
// mode. A counter of -1 acts only with mode 1, and other non-zero values let the mode choose.
void DownloadState(ButtonPlan& plan, int mode, const ButtonContext& ctx) {
  if (ctx.busyCounter == 0) {
    Enable(plan, kBasic, true);
    if (ctx.hasDevice) DeviceTableB(plan, ctx);
    return;
  }
  // Must stand before the general test for -1 below, which would otherwise return with an empty
  // plan.
  if (mode == 1 && ctx.busyCounter == -1) {
    Enable(plan, kBasic, true);
    plan[C::kFirmware].enabled = true;
    // Assigning the whole struct sets all four fields in the order enabled, shown, caption,
    // tooltip; nullopt leaves that property of the control unchanged.
    plan[C::kDownload] = {false, std::nullopt, kDownloadLog485, kTipDownload};
    plan[C::kClear] = {true, std::nullopt, kClearLog, kTipClear};
    return;
  }
  if (ctx.busyCounter == -1) return;
  switch (mode) {
    case 1:
      Enable(plan, kBasic, false);
      plan[C::kFirmware].enabled = false;
      plan[C::kDownload] = {false, std::nullopt, kPauseDownload, std::nullopt};
      // A detector's datalog transfer can be stopped from its start.
      plan[C::kClear] = {IsSessionDownloadCode(ctx.viewCode), std::nullopt, kStopDownload, kTipCancelDownload};
      break;
    case 2:
      // Enabled is not set for Download here, so the button keeps the state it had when the pause
      // began.
      plan[C::kDownload].captionId = kResumeDownload;
      plan[C::kDownload].tooltipId = kTipContinue;
      plan[C::kClear].enabled = true;
      break;
    case 3:
      plan[C::kDownload] = {true, std::nullopt, kPauseDownload, kTipPause};
      plan[C::kClear].enabled = true;
      break;
    default:
      break;
  }
}

}  // namespace

// States outside -1 to 9 give an empty plan, so the window stays as it is. State -1 is handled
// before the busy counter is read and therefore disables every control even during an operation.
ButtonPlan PlanButtons(int state, int mode, const ButtonContext& ctx) {
  ButtonPlan plan;
  if (state < -1 || state > 9) return plan;
  if (state == -1) {
    for (auto& c : plan.controls) c.enabled = false;
    return plan;
  }
  // Comes before the busy test below, because pausing and stopping need button changes while the
  // counter is not zero.
  if (state == 6) {
    DownloadState(plan, mode, ctx);
    return plan;
  }
  // Every other state leaves the controls alone while an operation runs.
  if (ctx.busyCounter != 0) return plan;
  switch (state) {
    case 0:
      // Everything is switched off first and the exceptions switched on after; in the reverse
      // order the loop would undo them.
      for (auto& c : plan.controls) c.enabled = false;
      Enable(plan, {C::kTree, C::kSearch}, true);
      break;
    case 2:
      for (auto& c : plan.controls) c.enabled = false;
      Enable(plan, {C::kTree, C::kSearch, C::kRead}, true);
      break;
    case 8:
    case 9:
      // Unlike states 0 and 2, the remaining controls are left untouched, not disabled.
      Enable(plan, {C::kTree, C::kSearch}, true);
      break;
    default:  // 1, 3, 4, 5, 7
      Enable(plan, kBasic, true);
      if (ctx.hasDevice) DeviceTableA(plan, ctx);
      break;
  }
  return plan;
}

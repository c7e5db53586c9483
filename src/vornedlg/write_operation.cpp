/*
 * Writes the configuration edited in a view to the selected instrument. A click first checks the
 * access code and verifies the device, then starts a worker; the worker fetches the selection
 * again, has the family's view fill the product on the user-interface thread, writes it over the
 * fitting kind of link and reports success or failure with a text. The two handlers then stop the
 * timer and show the result. WriteOperation objects are short-lived wrappers around the window, so
 * anything that outlasts a call must hold the window, not the object.
 */
#include "vornedlg/write_operation.h"

#include <glog/logging.h>

#include "utils/kivrel/kvcommon.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/device_link_watch.h"
#include "vornedlg/device_verification.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/operation_start.h"
#include "vornedlg/prompt.h"
#include "vornedlg/read_operation.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

using namespace ViewCode;

constexpr std::uint32_t kSerialBaudRate = 9600;

namespace Text {
constexpr int kWriting = 649;
constexpr int kWritten = 579;
constexpr int kWriteFailed = 657;
constexpr int kLinkLostWrite = 1202;
constexpr int kCannotOpenSerial = 658;
constexpr int kCannotOpenStation = 659;
constexpr int kNoSubDevice = 660;
constexpr int kCannotOpenPort = 661;
constexpr int kNotSupported = 109;
constexpr int kNoAccessCode = 1901;
constexpr int kLinkInUse = 7881;
}  // namespace Text

// A station is written directly, not through a relay. A code that neither this list nor a later
// branch of RunWrite takes ends as kNotSupported.
bool IsWritableStationCode(std::uint32_t code) {
  return code == kStation5 || code == kStation5Alt || code == kStation7 || code == kStation16 ||
         code == kStation12 || code == kStation15;
}

}  // namespace

void CVorneDlg::OnBnClickedWrite() { WriteOperation(*this).OnBnClickedWrite(); }

void WriteOperation::OnBnClickedWrite() {
  CVorneDlg* dlg = &dlg_;
  SelectedDevice device;
  // The access code is checked here only for these two families, pid before formaldehyde. Any
  // other selection, or none, gives null and goes straight on to verification.
  Product* product = dlg_.GetSelectedDevice(device) ? (device.pid ? device.pid : device.formaldehyde) : nullptr;
  if (product != nullptr && dlg_.models_ != nullptr && !dlg_.models_->HasAccessCodeForWrite(*product)) {
    dlg_.OnStatusTextId(1, Text::kNoAccessCode);
    return;
  }
  // Captures the window and not this: the WriteOperation made for the click is a temporary and may
  // be gone when the verdict arrives.
  dlg_.VerifySelectedDeviceThen([dlg](std::uint8_t verdict) {
    if (verdict != Verification::kSameDevice) {
      dlg->OnStatusTextId(0, VerificationTextId(verdict));
      return;
    }
    // From here a close waits for the Write; the check before it changed nothing and is cut.
    dlg->HoldChangesInstrument();
    if (ReadOperation(*dlg).StartWorker(VorneTimer::kWrite, [dlg] { WriteOperation(*dlg).WriteSelectedDevice(); })) {
      dlg->OnStatusTextId(1, Text::kWriting);
    }
  });
}

// Callers hand over lambdas that fill the worker's locals and read those right after, so the call
// must have run by the time this returns.
void WriteOperation::OnUi(const std::function<void()>& call) { dlg_.bridge_.Call(call); }

void WriteOperation::Access(ViewSlot slot, bool begin) {
  OnUi([&] {
    if (begin) {
      dlg_.View(slot)->BeginDeviceAccess();
    } else {
      dlg_.View(slot)->EndDeviceAccess();
    }
  });
}

// The view reads its controls, and may ask or warn, so it runs on the user-interface thread.
bool WriteOperation::Apply(ViewSlot slot, std::string& text) {
  bool applied = false;
  OnUi([&] { applied = dlg_.View(slot)->ApplyToProduct(text); });
  return applied;
}

// Fetches the selection anew on the user-interface thread. With nothing selected RunWrite is
// skipped, the text stays empty and a failure is reported, for which OnWriteFailed shows its
// general text.
void WriteOperation::WriteSelectedDevice() {
  SelectedDevice device;
  bool result = false;
  OnUi([&] {
    result = dlg_.GetSelectedDevice(device);
    dlg_.UpdateButtons(-1, 1);
  });
  std::string text;
  {
    BusyScope busy;
    GetCommonUtils().SetCurrentOperation(3);
    if (result) {
      std::optional<DeviceLinkWatch> links;
      if (dlg_.models_ != nullptr) links.emplace(*dlg_.models_, device);
      result = RunWrite(device, text, links);
    }
  }
  if (result) {
    // The address of a local travels in lParam; the string must be copied before Send returns, as
    // both handlers do on entry.
    dlg_.Send(VorneMsg::kWriteSucceeded, 1, reinterpret_cast<std::intptr_t>(&text));
  } else {
    dlg_.Send(VorneMsg::kWriteFailed, 0, reinterpret_cast<std::intptr_t>(&text));
  }
}

// The branches share one pattern: let the view fill the product, refuse a null product, then write
// over a link that is opened and closed for it. When the view turns the write down, the result is
// false and the text is whatever the view left there.
bool WriteOperation::RunWrite(const SelectedDevice& device, std::string& text,
                              const std::optional<DeviceLinkWatch>& links) {
  // A link another operation holds was not written to at all: the text says so.
  const auto fail = [&](int textId) {
    // A refused claim overrides the reason given: a failed open that would read kCannotOpenPort
    // (661) becomes kLinkInUse (7881).
    text = UiText(CommonCom::ClaimRefused() ? Text::kLinkInUse : textId).toStdString();
    return false;
  };
  // A write during which a link failed is a failed write, and says so.
  const auto written = [&](bool ok) {
    const bool linkFailed = links && links->LinkFailed();
    // A write the model calls good still fails if the link failed meanwhile: text 1202 instead of
    // 579.
    ok = ok && !linkFailed;
    if (!ok) return fail(linkFailed ? Text::kLinkLostWrite : Text::kWriteFailed);
    text = UiText(Text::kWritten).toStdString();
    return ok;
  };
  if (dlg_.models_ == nullptr) {
    LOG(WARNING) << "No model operations; nothing can be written";
    return fail(Text::kCannotOpenPort);
  }
  ModelOperations& models = *dlg_.models_;
  const std::uint32_t code = device.viewCode;
  const bool docked = device.parentStationFamily != 0;
  // Runs the write on a link this operation opens and closes; openFailText when it does not open.
  const auto openWriteClose = [&](Product* product, int openFailText, const std::function<bool()>& write) {
    // A null product counts as a port that did not open, so write does not run and may dereference
    // the product.
    if (product == nullptr || !models.OpenPort(*product)) return fail(openFailText);
    const bool ok = write();
    models.ClosePort(*product);
    return written(ok);
  };
  const auto throughStation = [&](int openFailText, const std::function<bool()>& write) {
    if (device.station == nullptr) return fail(openFailText);
    const RelayOutcome outcome = RunThroughStation(models, *device.station, device.channel, RelayAccept::kNonZero, write);
    // Three outcomes: the station's link did not open (the caller's text), the relay did not
    // switch to the channel (660), or the write ran and its result counts.
    if (!outcome.opened) return fail(openFailText);
    if (!outcome.switched) return fail(Text::kNoSubDevice);
    return written(outcome.result);
  };
  // The view is marked busy from just before the model's write until the link is closed again.
  bool accessBegun = false;
  const auto accessWrite = [&](ViewSlot slot, Product& product) {
    // Takes the slot by value and the product by address, because the returned lambda runs after
    // this call's parameters are gone.
    return [&, slot, target = &product] {
      Access(slot, true);
      accessBegun = true;
      return models.WriteProductIdentity(*target);
    };
  };
  const auto endAccess = [&](ViewSlot slot, bool ok) {
    // When the link did not open or the relay did not switch, the write did not run and access was
    // not begun, so there is nothing to end.
    if (accessBegun) Access(slot, false);
    return ok;
  };

  if (IsWritableStationCode(code)) {
    // On refusal the view's own text is passed on as it is, even empty, without going through
    // fail.
    if (!Apply(ViewSlot::kGX800, text)) return false;
    if (device.station == nullptr) return fail(Text::kCannotOpenPort);
    return written(models.WriteProductIdentity(*device.station));  // opens and closes the link itself
  }
  if (IsSingleGasCode(code)) {
    if (!Apply(ViewSlot::kGX600, text)) return false;
    Product* instrument = device.singleGas;
    // A detector on its own line has no station to blame.
    const int openFailText = docked ? Text::kCannotOpenStation : Text::kCannotOpenPort;
    if (instrument == nullptr) return fail(openFailText);
    bool ok = false;
    if (docked) {
      ok = throughStation(openFailText, [&] { return models.WriteProductIdentity(*instrument); });
    } else {
      // Closed first, so that the rate is set before openWriteClose opens the port again.
      models.ClosePort(*instrument);
      models.SetBaudRate(*instrument, kSerialBaudRate);
      ok = openWriteClose(instrument, openFailText, [&] { return models.WriteProductIdentity(*instrument); });
    }
    // Done after a failed write as well as a good one, docked or not, but not when the instrument
    // is missing.
    models.ClearUnsupportedCommands(*instrument);
    return ok;
  }
  switch (code) {
    case kSingleGas17: {
      ViewSlot slot = ViewSlot::kGX600;
      OnUi([&] {
        const int subType = device.singleGas != nullptr && dlg_.directory_ != nullptr
                                ? dlg_.directory_->ModelSubType(*device.singleGas)
                                : 0;
        // Sub-type 2, for example, selects the GX610 view; 0, also used when the instrument or the
        // directory is missing, stays with GX600.
        if (subType == 1 || subType == 2) slot = ViewSlot::kGX610;
      });
      if (!Apply(slot, text)) return false;
      return openWriteClose(device.singleGas, Text::kCannotOpenSerial,
                            [&] { return models.WriteRtcAndSensorParameters(*device.singleGas); });
    }
    case kMultiGas8: {
      if (!Apply(ViewSlot::kRQ130, text)) return false;
      if (device.multiGas == nullptr || !models.OpenPort(*device.multiGas)) return fail(Text::kCannotOpenSerial);
      Access(ViewSlot::kRQ130, true);
      const bool ok = written(models.WriteProductIdentity(*device.multiGas));
      models.ClosePort(*device.multiGas);
      Access(ViewSlot::kRQ130, false);
      return ok;
    }
    case kMultiGas: {
      if (!Apply(ViewSlot::kGX900, text)) return false;
      // Without an instrument the text follows the line it would have used: 658 when docked, 661
      // on its own.
      if (device.multiGas == nullptr) return fail(docked ? Text::kCannotOpenSerial : Text::kCannotOpenPort);
      const auto write = accessWrite(ViewSlot::kGX900, *device.multiGas);
      const bool ok = docked ? throughStation(Text::kCannotOpenSerial, write)
                             : openWriteClose(device.multiGas, Text::kCannotOpenPort, write);
      return endAccess(ViewSlot::kGX900, ok);
    }
    case kDiffusionMultiGas: {
      if (!Apply(ViewSlot::kGX920, text)) return false;
      Product* instrument = device.diffusionMultiGas;
      if (instrument == nullptr) return fail(Text::kCannotOpenPort);
      // In a station the relay opens the link, so the switch of running mode below is skipped.
      if (docked) return throughStation(Text::kCannotOpenPort, [&] { return models.WriteProductIdentity(*instrument); });
      // The switch into the running mode that accepts the write opens the link.
      if (!models.SwitchRunningMode(*instrument)) return fail(Text::kCannotOpenPort);
      const bool ok = models.WriteProductIdentity(*instrument);
      models.ClosePort(*instrument);
      return written(ok);
    }
    case kFamily22: {
      if (!Apply(ViewSlot::kGX920Second, text)) return false;
      Product* instrument = device.family22;
      if (instrument == nullptr || !models.SwitchRunningMode(*instrument)) return fail(Text::kCannotOpenPort);
      Access(ViewSlot::kGX920Second, true);
      const bool ok = written(models.WriteProductIdentity(*instrument));
      models.ClosePort(*instrument);
      Access(ViewSlot::kGX920Second, false);
      return ok;
    }
    case kFormaldehyde: {
      if (!Apply(ViewSlot::kGX670, text)) return false;
      return openWriteClose(device.formaldehyde, Text::kCannotOpenPort,
                            [&] { return models.WriteProductIdentity(*device.formaldehyde); });
    }
    case kPid: {
      if (!Apply(ViewSlot::kGX680, text)) return false;
      // Checked here because accessWrite dereferences the pointer before openWriteClose can look
      // at it.
      if (device.pid == nullptr) return fail(Text::kCannotOpenPort);
      const bool ok = openWriteClose(device.pid, Text::kCannotOpenPort, accessWrite(ViewSlot::kGX680, *device.pid));
      return endAccess(ViewSlot::kGX680, ok);
    }
    default:
      // Nothing of this family can be written; saying so keeps the user from trusting a write
      // that never happened.
      return fail(Text::kNotSupported);
  }
}

std::intptr_t WriteOperation::OnWriteSucceeded(std::uintptr_t, std::intptr_t lParam) {
  const auto* source = reinterpret_cast<const std::string*>(lParam);
  const QString text = source != nullptr ? QString::fromStdString(*source) : QString();
  dlg_.StopOperationTimer(VorneTimer::kWrite);
  dlg_.EndOfOperationStatus(0);
  // Set after EndOfOperationStatus, so that nothing that call shows replaces the result.
  dlg_.SetStatusText(text);
  ReadOperation(dlg_).ShowReadResult();
  return 0;
}

std::intptr_t WriteOperation::OnWriteFailed(std::intptr_t lParam) {
  const auto* source = reinterpret_cast<const std::string*>(lParam);
  const QString text = source != nullptr ? QString::fromStdString(*source) : QString();
  dlg_.StopOperationTimer(VorneTimer::kWrite);
  dlg_.EndOfOperationStatus(0);
  // Also empty when no device was selected; either way no message box follows.
  if (text.isEmpty()) {
    // The view's own box said why; the status still tells that nothing was written.
    dlg_.SetStatusText(UiText(Text::kWriteFailed));
  } else {
    dlg_.SetStatusText(text);
    dlg_.prompt_->ShowMessage(&dlg_, text, Prompt::Icon::kInformation, Prompt::Buttons::kOk);
  }
  ReadOperation(dlg_).EndFailedFamily(true);
  dlg_.UpdateButtons(3, 1);
  return 0;
}

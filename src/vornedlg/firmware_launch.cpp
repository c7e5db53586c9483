#include "vornedlg/firmware_launch.h"

#include <glog/logging.h>

#include <QTreeWidget>

#include <algorithm>

#include "model/product/product.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/tool/common_com.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/device_search.h"
#include "vornedlg/link_reporter.h"
#include "vornedlg/device_verification.h"
#include "vornedlg/item_data.h"
#include "vornedlg/device_tree_items.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/prompt.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"

namespace {

using namespace ViewCode;

// Positions of the upgrade dialog's objects, as array indexes.
enum Position { kBase = 0, kSingleGasPos, kFormaldehydePos, kPidPos, kMultiGasPos, kDiffusionPos, kFixedPos, kGatewayPos };

constexpr int kGatewayFamily = 24;
constexpr int kFixedFamily = 26;

FirmwareUpgradeRequest Request(std::uint32_t productId, std::initializer_list<std::pair<Position, Product*>> objects) {
  FirmwareUpgradeRequest request;
  request.productId = productId;
  for (const auto& [position, object] : objects) request.products[position] = object;
  return request;
}

}  // namespace

// The upgrade switches a station's relay to the product id's low 16 bits: a docked instrument's
// item holds its ordinal there, so its station position takes their place.
FirmwareUpgradeRequest UpgradeRequestFor(const SelectedDevice& d, std::uint32_t productId) {
  if (d.parentStationFamily != 0) productId = (productId & 0xFFFF0000u) | (d.channel & 0xFFFFu);
  if (d.singleGas != nullptr) return Request(productId, {{kBase, d.station}, {kSingleGasPos, d.singleGas}});
  if (d.formaldehyde != nullptr) return Request(productId, {{kFormaldehydePos, d.formaldehyde}});
  if (d.pid != nullptr) return Request(productId, {{kPidPos, d.pid}});
  if (d.multiGas != nullptr) return Request(productId, {{kBase, d.station}, {kMultiGasPos, d.multiGas}});
  if (d.diffusionMultiGas != nullptr) return Request(productId, {{kBase, d.station}, {kDiffusionPos, d.diffusionMultiGas}});
  if (d.family22 != nullptr) return Request(productId, {{kDiffusionPos, d.family22}});
  if (d.fixed != nullptr) return Request(productId, {{kFixedPos, d.fixed}});
  if (d.gateway != nullptr) return Request(productId, {{kGatewayPos, d.gateway}});
  return Request(productId, {{kBase, d.station}});
}

namespace {

// The family's fixed product id and the objects, for an instrument in its boot loader.
std::optional<FirmwareUpgradeRequest> FixedBootLoaderRequest(const SelectedDevice& d) {
  const std::uint32_t code = d.viewCode;
  if (IsSingleGasCode(code) || code == kSingleGas17) {
    return Request(kSingleGas, {{kBase, d.station}, {kSingleGasPos, d.singleGas}});
  }
  switch (code) {
    case kStation5: case kStation7: case kStation16: case kStation12: case kStation15:
      return Request(kStation7, {{kBase, d.station}});
    case kGateway: return Request(kGateway, {{kGatewayPos, d.gateway}});
    case kMultiGas:
    case kMultiGas8: return Request(kMultiGas, {{kBase, d.station}, {kMultiGasPos, d.multiGas}});
    case kFixed: return Request(kFixed, {{kFixedPos, d.fixed}});
    case kPid: return Request(kPid, {{kPidPos, d.pid}});
    case kFormaldehyde: return Request(kFormaldehyde, {{kFormaldehydePos, d.formaldehyde}});
    case kDiffusionMultiGas: return Request(kDiffusionMultiGas, {{kBase, d.station}, {kDiffusionPos, d.diffusionMultiGas}});
    case kFamily22: return Request(kFamily22, {{kDiffusionPos, d.family22}});
    default: return std::nullopt;
  }
}

// The station and the docked instrument are both known, and the channel kept in the id's low
// 16 bits leaves the id naming the same family (0x10F00 would name a station, for one).
bool ReachesDockedChannel(const FirmwareUpgradeRequest& request, std::uint32_t channel) {
  const auto& p = request.products;
  const bool instrument = std::any_of(p.begin() + 1, p.end(), [](const Product* o) { return o != nullptr; });
  return p[kBase] != nullptr && instrument && channel <= 0xFFFF &&
         InstrumentIdToFamily(request.productId | channel) == InstrumentIdToFamily(request.productId);
}

}  // namespace

// The upgrade switches a station's relay to the product id's low 16 bits: a docked instrument's
// id carries its own channel there, as the item of a running one does, so that no other slot's
// instrument is written.
BootLoaderLaunch BootLoaderRequestFor(const SelectedDevice& d) {
  std::optional<FirmwareUpgradeRequest> request = FixedBootLoaderRequest(d);
  if (!request || d.parentStationFamily == 0) return {request};
  if (!ReachesDockedChannel(*request, d.channel)) {
    LOG(ERROR) << "the station channel of the docked instrument in its boot loader is not known: " << d.channel;
    return {std::nullopt, kTextDockedChannelUnknown};
  }
  request->productId |= d.channel;
  return {request};
}

// A docked instrument listed in its boot loader is asked at its position, as a Search asks it,
// before anything is sent to it: the relay reaches whoever sits there now.
BootLoaderAnswer AskWhatAnswers(ModelOperations& models, const SelectedDevice& d) {
  if (d.parentStationFamily == 0 || d.station == nullptr) return BootLoaderAnswer::kItsBootLoader;
  const RelayAccept accept = IsSingleGasCode(d.viewCode) ? RelayAccept::kExactlyOne : RelayAccept::kNonZero;
  const auto position = static_cast<std::uint16_t>(d.channel);
  std::optional<ModelOperations::DockedAnswer> answer;
  (void)RunThroughStation(models, *d.station, position, accept, [&] {
    answer = models.IdentifyDocked(*d.station, position);
    return answer.has_value();
  });
  if (!answer) return BootLoaderAnswer::kNothing;
  const DeviceItemPlan kind = DockedItemFor(d.parentStationFamily, answer->modelFamily, 0, false);
  if (kind.data != d.viewCode) return BootLoaderAnswer::kOtherKind;
  return answer->bootLoader ? BootLoaderAnswer::kItsBootLoader : BootLoaderAnswer::kApplication;
}

BootLoaderAnswer AnswerOnLink(std::optional<DeviceRecord> found, std::uint32_t link, std::uint32_t viewCode) {
  if (!found) return BootLoaderAnswer::kNothing;
  const bool bootLoader = found->bootloader != 0;
  const auto plan = DeviceItemFor(found->modelFamily, found->modelSubType, link, bootLoader);
  FreeRecordModels(*found);
  const auto kind = plan ? DecodeItemData(plan->data, DecodeFor::kDevice, plan->fullLink) : std::nullopt;
  if (!kind || kind->code != viewCode) return BootLoaderAnswer::kOtherKind;
  return bootLoader ? BootLoaderAnswer::kItsBootLoader : BootLoaderAnswer::kApplication;
}

int BootLoaderRefusalText(BootLoaderAnswer answer) {
  switch (answer) {
    case BootLoaderAnswer::kApplication: return kTextRunsItsApplication;
    case BootLoaderAnswer::kOtherKind: return kTextOtherInstrument;
    default: return kTextNothingAnswers;
  }
}

void CVorneDlg::OpenFirmwareUpgrade() { FirmwareLaunch(*this).OpenFirmwareUpgrade(); }
void CVorneDlg::OnBnClickedFirmwareUpgrade() { FirmwareLaunch(*this).OnBnClickedFirmwareUpgrade(); }

void FirmwareLaunch::Run(const FirmwareUpgradeRequest& request) {
  if (dlg_.firmware_ == nullptr) {
    LOG(WARNING) << "No firmware upgrade dialog";
    return;
  }
  dlg_.firmware_->RunModal(request);
}

void FirmwareLaunch::OnBnClickedFirmwareUpgrade() {
  CVorneDlg* dlg = &dlg_;
  dlg_.VerifySelectedDeviceThen([dlg](std::uint8_t verdict) { FirmwareLaunch(*dlg).LaunchVerified(verdict); });
}

void FirmwareLaunch::LaunchVerified(std::uint8_t verdict) {
  if (verdict != Verification::kSameDevice) dlg_.OnStatusTextId(0, VerificationTextId(verdict));
  SelectedDevice device;
  const bool selected = dlg_.GetSelectedDevice(device);
  if (!selected) {
    LOG(INFO) << "Failed to get selected device info.";
    dlg_.OnStatusTextId(0, 130);
  }
  if (verdict != Verification::kSameDevice || !selected) {
    // Gateways and fixed detectors are found again by a search; the others show their view.
    if (device.fixed != nullptr || device.gateway != nullptr) {
      dlg_.OnBnClickedSearch();
    } else {
      dlg_.ShowReadResult();
    }
    return;
  }

  const QTreeWidgetItem* item = dlg_.tree_->currentItem();
  std::uint32_t productId = (item != nullptr ? item->data(0, Qt::UserRole).toUInt() : 0) & ~kBootLoaderBit;
  if ((productId & 0xFFFF0000u) == kSingleGas17 && device.singleGas != nullptr && dlg_.directory_ != nullptr) {
    productId = dlg_.directory_->InstrumentId(*device.singleGas);
  }
  const FirmwareUpgradeRequest request = UpgradeRequestFor(device, productId);
  dlg_.OnStatusText(1, reinterpret_cast<std::intptr_t>(""));
  ++BusyCounter();
  dlg_.UpdateButtons(-1, 1);
  GetCommonUtils().SetCurrentOperation(7);
  Run(request);
  const int family = dlg_.firmware_ != nullptr ? dlg_.firmware_->GetProductFamily(productId) : 0;
  // The search does not reset the busy count, so the dialog's raise is lowered either way.
  --BusyCounter();
  if (family == kFixedFamily || family == kGatewayFamily) {
    dlg_.OnBnClickedSearch();  // which lists it as it now answers
    return;
  }
  CVorneDlg* dlg = &dlg_;
  dlg_.EndUpgrade(LeftIncomplete(), Upgraded(), [dlg] { dlg->ShowReadResult(); });
}

bool FirmwareLaunch::LeftIncomplete() const { return dlg_.firmware_ != nullptr && dlg_.firmware_->LeftIncomplete(); }
bool FirmwareLaunch::Upgraded() const { return dlg_.firmware_ != nullptr && dlg_.firmware_->Upgraded(); }

void FirmwareLaunch::OpenFirmwareUpgrade() {
  SelectedDevice device;
  const BootLoaderLaunch launch = dlg_.GetSelectedDevice(device) ? BootLoaderRequestFor(device) : BootLoaderLaunch{};
  if (launch.refusal != 0) dlg_.OnStatusTextId(0, launch.refusal);
  const auto& request = launch.request;
  if (!request) {
    LOG(INFO) << "no upgrade for the selected device in its boot loader";
    return dlg_.EndUpgrade(false);
  }
  const bool pid = device.viewCode == kPid && device.pid != nullptr;
  std::optional<LinkAsk> onLink = device.parentStationFamily == 0 ? dlg_.SelectedLinkAsk() : std::nullopt;
  if (dlg_.models_ != nullptr && (pid || device.parentStationFamily != 0 || onLink)) {
    return AskThenRun(device, *request, std::move(onLink));
  }
  Run(*request);
  dlg_.EndUpgrade(true, Upgraded());
}

// A port that hangs while it closes must not freeze the window, nor a docked position that does
// not answer: the close (the upgrade dialog opens the PID detector's link itself) and the ask
// run on a worker, within the hold of the press that asked for the upgrade, and so does the
// identification after the upgrade.
void FirmwareLaunch::AskThenRun(const SelectedDevice& device, const FirmwareUpgradeRequest& request,
                                std::optional<LinkAsk> onLink) {
  CVorneDlg* dlg = &dlg_;
  ModelOperations* models = dlg_.models_;
  const bool started = dlg->workers_.Start([dlg, models, device, request, onLink](std::stop_token stop) {
    if (device.pid != nullptr) models->ClosePort(*device.pid);
    BootLoaderAnswer answer = BootLoaderAnswer::kItsBootLoader;
    if (onLink) {
      // An instrument on a link of its own is asked on a probe of that link, as a Search asks it.
      answer = AnswerOnLink(CVorneDlg::IdentifyOnItsLink(*onLink, models, ProductsOf(device), stop), onLink->link,
                            device.viewCode);
    } else {
      answer = AskWhatAnswers(*models, device);
    }
    if (stop.stop_requested()) return;
    CommonCom::ReleaseClaims();  // the upgrade opens the link from the call
    dlg->bridge_.Call([&] {
      if (answer != BootLoaderAnswer::kItsBootLoader) return FirmwareLaunch(*dlg).Refuse(answer);
      FirmwareLaunch launch(*dlg);
      launch.Run(request);
      dlg->EndUpgrade(true, launch.Upgraded());
    });
  });
  if (!started) dlg_.EndUpgrade(false);
}

// Nothing was sent that changes the instrument; what answers there is listed by a Search.
void FirmwareLaunch::Refuse(BootLoaderAnswer answer) {
  const int textId = BootLoaderRefusalText(answer);
  LOG(WARNING) << "the boot loader upgrade was not started: " << UiText(textId).toStdString();
  dlg_.OnStatusTextId(0, textId);
  dlg_.EndUpgrade(false);
  const QString question = UiText(textId) + QStringLiteral("\n\n") + UiText(kTextSearchAgain);
  if (dlg_.GetPrompt().ShowMessage(&dlg_, question, Prompt::Icon::kWarning, Prompt::Buttons::kYesNo) ==
      Prompt::Answer::kYes) {
    dlg_.OnBnClickedSearch();
  }
}

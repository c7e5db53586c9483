// Download Log: the button (start, pause, resume, power off), the download worker and the
// datalog parse worker that takes over the older blocks.
#include <glog/logging.h>

#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "datalog/datalog_parser.h"
#include "model/product/product.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/datalog_parse_worker.h"
#include "vornedlg/device_link_watch.h"
#include "vornedlg/device_verification.h"
#include "vornedlg/download_control.h"
#include "vornedlg/download_operation.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kDownloadOperation = 6;
constexpr int kTextSelectDevice = 130;
constexpr int kTextPaused = 108;
constexpr int kTextDownloading = 149;
constexpr int kTextNoDatalog = 133;
constexpr int kTextNoDatalogBox = 589;
constexpr int kTextCountFailed = 590;
constexpr int kTextPowerOffDone = 588;
constexpr int kTextOpenFailed = 661;
constexpr int kTextPowerOffStarted = 662;
constexpr int kTextPowerOffFailed = 663;
constexpr int kTextLinkLost = 1206;
constexpr int kTextDatalogIncomplete = 7801;
constexpr int kTextBlocksRead = 7802;
constexpr int kTextDownloadStopped = 7840;
constexpr int kTextBlocksSkipped = 7841;
constexpr int kTextBlocksNotDecoded = 7842;

// Stations whose own test log (or log file names) the button downloads.
bool IsStationDownloadCode(std::uint32_t code) {
  using namespace ViewCode;
  return code == kStation5 || code == kStation12 || code == kStation15;
}

// Views whose device access a download holds for the whole worker.
bool HoldsDeviceAccess(std::uint32_t code) {
  using namespace ViewCode;
  return code == kMultiGas || code == kPid || code == kMultiGas8 || code == kFamily22;
}

bool IsDockedInstrument(const SelectedDevice& device) { return device.parentStationFamily != 0; }

// While the download's links hold, a block the instrument answers refused or empty is skipped as
// one that does not decode; only a block lost to the link ends the datalog.
LinkHolds WhileLinksHold(const DeviceLinkWatch* links) {
  if (links == nullptr) return {};
  return [links] { return !links->LinkFailed(); };
}

}  // namespace

// ---- the button ----

void CVorneDlg::OnBnClickedDownloadLog() {
  Press(VorneCtrl::kDownload, [this] { DownloadLogPressed(); });
}

void CVorneDlg::DownloadLogPressed() {
  SelectedDevice device;
  if (!GetSelectedDevice(device)) {
    LOG(INFO) << "Failed to get selected device info.";
    Dispatch(VorneMsg::kStatusTextId, 0, kTextSelectDevice);
    return;
  }
  const std::uint32_t code = device.viewCode;
  if (IsSingleGasCode(code) || code == ViewCode::kSingleGas17) {
    PowerOff(device);
    return;
  }
  // Nothing starts on an instrument that is no longer the one the tree item was made for.
  if (IsStationDownloadCode(code)) {
    VerifiedForLogOperationThen([this, device] {
      GetCommonUtils().SetCurrentOperation(kDownloadOperation);
      StartDownload(device);
    });
    return;
  }
  if (code == ViewCode::kStation7) {
    VerifiedForLogOperationThen([this, device] {
      if (ChooseDownloadFolder()) StartDownload(device);
    });
    return;
  }
  if (!IsSessionDownloadCode(code)) return;
  const int state = GetViewOperationState(code);
  if (state == 0 || state == 4) VerifiedForLogOperationThen([this, device] { StartDownload(device); });
}

bool CVorneDlg::PauseOrResumeHeldDownload() {
  if (download_ == nullptr || download_->IsEnded() || !IsSessionDownloadCode(download_->ViewCode())) return false;
  const std::uint32_t code = download_->ViewCode();
  const int state = GetViewOperationState(code);
  if (state == 1 || state == 3) {
    PauseDownload(code);
  } else if (state == 2) {
    ResumeDownload(code);
  } else {
    return false;
  }
  return true;
}

// The hold keeps every control off until the worker's start message offers the download's own.
void CVorneDlg::StartDownload(const SelectedDevice& device) {
  auto control = std::make_shared<DownloadControl>(device.viewCode, WhatDownloadReads(device));
  download_ = control;
  if (!workers_.Start([this, device, control](std::stop_token stop) { DownloadLogThread(stop, device, control); })) {
    download_.reset();  // the window is closing
  }
}

void CVorneDlg::PauseDownload(std::uint32_t code) {
  using namespace ViewCode;
  SetViewOperationState(code, 2);
  Dispatch(VorneMsg::kStatusTextId, 1, kTextPaused);
  const int current = GetCommonUtils().CurrentOperation();
  if (code == kMultiGas || code == kMultiGas8) UpdateButtons(current, 2);
  if (code != kMultiGas) {
    SetButtonCaption(VorneCtrl::kDownload, ButtonText::kResumeDownload);
    SetButtonTooltip(VorneCtrl::kDownload, ButtonText::kTipContinue);
  }
  if (code == kPid || code == kFormaldehyde) Button(VorneCtrl::kClear)->setEnabled(false);
}

// The worker switches a docked instrument's relay back as it goes on: the link is its own, and
// Resume may come before the request that Pause came in has returned.
void CVorneDlg::ResumeDownload(std::uint32_t code) {
  using namespace ViewCode;
  SetViewOperationState(code, 3);
  Dispatch(VorneMsg::kStatusTextId, 1, kTextDownloading);
  if (code == kMultiGas || code == kMultiGas8) {
    UpdateButtons(GetCommonUtils().CurrentOperation(), 3);
    return;
  }
  SetButtonCaption(VorneCtrl::kDownload, ButtonText::kPauseDownload);
  SetButtonTooltip(VorneCtrl::kDownload, ButtonText::kTipPause);
  if (code == kPid || code == kFormaldehyde) Button(VorneCtrl::kClear)->setEnabled(true);
}

// The instrument is asked on a worker; the operation's hold keeps the tree off meanwhile, so the
// item to remove is still the selected one when the answer comes.
void CVorneDlg::PowerOff(const SelectedDevice& device) {
  HoldChangesInstrument();
  Dispatch(VorneMsg::kStatusTextId, 1, kTextPowerOffStarted);
  DatalogDeviceProvider* provider = logDevices_;
  // A close meanwhile waits for the end to be shown; closed, the call is not run.
  workers_.Start([this, provider, device](std::stop_token) {
    using Result = DatalogDeviceProvider::PowerOffResult;
    const Result result = provider != nullptr ? provider->PowerOff(device) : Result::kFailed;
    bridge_.Call([&] { EndPowerOff(device, result == Result::kDone, result == Result::kOpenFailed); });
  });
}

void CVorneDlg::EndPowerOff(const SelectedDevice& device, bool done, bool openFailed) {
  const bool docked = device.viewCode != ViewCode::kSingleGas17 &&
                      (device.parentStationFamily == 5 || device.parentStationFamily == 7);
  if (openFailed) Dispatch(VorneMsg::kStatusTextId, 0, kTextOpenFailed);
  if (!done) {
    Dispatch(VorneMsg::kStatusTextId, 0, kTextPowerOffFailed);
    return;
  }
  {
    editingTree_ = true;
    delete tree_->currentItem();
    editingTree_ = false;
  }
  Dispatch(VorneMsg::kStatusTextId, 1, kTextPowerOffDone);
  if (docked) {
    QApplication::alert(tree_);
    OnBnClickedSearch();  // the station's docked instruments are searched again
  }
}

void CVorneDlg::SetViewOperationState(std::uint32_t code, int state) {
  if (const auto slot = ViewSlotForCode(code)) View(*slot)->SetDatalogOption(state);
  if (download_ != nullptr && download_->ViewCode() == code) download_->SetState(state);
}

// ---- timer 3 ----

void CVorneDlg::StartDownloadTimer(std::uint32_t total, std::uint32_t done) {
  OnUi([&] {
    if (done == 0 && total > 0) {
      downloadSessionTotal_ = total;
      SetDownloadTotal(total);
      elapsedSeconds_ = 0;
      StartOperationTimer(VorneTimer::kDownload);
    } else if (done == total) {
      StopDownloadTimer();
    }
  });
}

void CVorneDlg::ShowRecordsRead(std::uint32_t total, std::uint32_t done) {
  if (done == 0 || done >= total) {
    StartDownloadTimer(total, done);
    return;
  }
  OnUi([&] {
    downloadCountsRecords_ = true;
    progress_->setValue(static_cast<int>(std::uint64_t{done} * 100 / total));
  });
}

void CVorneDlg::StopDownloadTimer() {
  OnUi([this] {
    StopOperationTimer(VorneTimer::kDownload);
    downloadCountsRecords_ = false;
    downloadSessionTotal_ = 0;
    SetDownloadTotal(1);  // the progress estimate divides by it
    elapsedSeconds_ = 0;
  });
}

// ---- the download worker ----

void CVorneDlg::EndDownload(DownloadControl& control, unsigned message) {
  if (control.ClaimEnd()) Send(message);
}

namespace {

// The product whose link a session download talks over: a docked instrument's station.
Product* LinkedProduct(const SelectedDevice& device) {
  return IsDockedInstrument(device) ? device.station
         : device.multiGas          ? device.multiGas
         : device.diffusionMultiGas ? device.diffusionMultiGas
         : device.family22          ? device.family22
         : device.pid               ? device.pid
                                    : device.formaldehyde;
}

}  // namespace

void CVorneDlg::DownloadLogThread(std::stop_token stop, SelectedDevice device,
                                  std::shared_ptr<DownloadControl> control) {
  ++BusyCounter();
  Send(VorneMsg::kDownloadStarted, device.viewCode);
  const std::uint32_t code = device.viewCode;
  const auto slot = ViewSlotForCode(code);
  DeviceView* view = nullptr;
  if (slot) OnUi([&] { view = View(*slot); });  // the window's views are the interface thread's
  if (IsStationDownloadCode(code) || code == ViewCode::kStation7 || code == ViewCode::kStation16) {
    RunStationDownload(stop, device, *control, view);
    return;
  }
  std::shared_ptr<DatalogDownloadDevice> source = logDevices_ != nullptr ? logDevices_->DownloadDevice(device) : nullptr;
  if (source == nullptr || view == nullptr) {
    // No routine for this family: the operation still ends, or the busy counter stays raised.
    EndDownload(*control, VorneMsg::kDownloadFailed);
    return;
  }
  if (HoldsDeviceAccess(code)) OnUi([view] { view->BeginDeviceAccess(); });
  if (const Product* linked = LinkedProduct(device); linked != nullptr && linked->GetDeviceEntry()) {
    std::shared_ptr<DeviceEntry> entry = linked->GetDeviceEntry();
    control->SetLinkInterrupt([entry] { entry->exitEvent.Set(); }, [entry] { entry->exitEvent.Reset(); });
  }
  std::optional<ParseHandover> handover;
  std::shared_ptr<const void> waitHeld;
  {
    // One operation on the links: once one is lost or silent, nothing more waits on it.
    std::optional<DeviceLinkWatch> links;
    if (models_ != nullptr) links.emplace(*models_, device);
    handover = RunSessionDownload(stop, source, control, view, links ? &*links : nullptr);
    // A request the instrument left unanswered at the hand-over (a docked one's relay) is still
    // waited on by the parse worker.
    if (handover && links) waitHeld = links->HoldWait();
  }
  if (code == ViewCode::kMultiGas8 || (code == ViewCode::kMultiGas && IsDockedInstrument(device))) {
    OnUi([view] { view->EndDeviceAccess(); });
  }
  Product* linked = LinkedProduct(device);
  if (models_ != nullptr && linked != nullptr) models_->ClearThreadHandle(*linked);
  if (!handover) return;
  CommonCom::ReleaseClaims();  // the parse worker ends the session on the link
  if (!workers_.Start([this, device, source, control, handover = *handover, view,
                       waitHeld = std::move(waitHeld)](std::stop_token parseStop) mutable {
        DatalogParseThread(parseStop, device, source, control, handover, view, std::move(waitHeld));
      })) {
    source->CloseLink();  // the window is closing
  }
}

void CVorneDlg::NoDatalogNotice(const DatalogDownloadDevice& source) {
  if (source.Notice() == DatalogDownloadDevice::NoDatalogNotice::kStatus) {
    OnUi([this] { SetStatusText(UiText(kTextNoDatalog)); });
  } else {
    OnUi([this] {
      prompt_->ShowMessage(this, UiText(kTextNoDatalogBox), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
    });
  }
}

namespace {

// The note's text, then how much was read where that tells more than the text.
QString PartialDownloadNote(int textId, const DatalogTally& tally) {
  QString note = UiText(textId);
  if (tally.blockCount > 0 && tally.blocksRead < tally.blockCount) {
    note += ' ' + UiText(kTextBlocksRead) + ' ' + QString::number(tally.blocksRead) + '/' +
            QString::number(tally.blockCount) + '.';
  }
  if (tally.undecodable > 0) note += ' ' + UiText(kTextBlocksNotDecoded) + ' ' + QString::number(tally.undecodable) + '.';
  return note;
}

}  // namespace

void CVorneDlg::EndPartialDownload(DownloadControl& control, PartialEnd kind, const DatalogTally& tally) {
  LOG(WARNING) << "datalog download " << (kind == PartialEnd::kStopped ? "stopped" : "incomplete") << ": "
               << tally.blocksRead << " of " << tally.blockCount << " blocks read, " << tally.undecodable
               << " not decoded";
  const int text = kind == PartialEnd::kStopped ? kTextDownloadStopped
                   : kind == PartialEnd::kLost  ? kTextDatalogIncomplete
                                                : kTextBlocksSkipped;
  // A stop ends as the Stop button's end does; a datalog read in part as a failed download.
  EndDownloadWithNote(
      control, [text, tally] { return PartialDownloadNote(text, tally); },
      kind == PartialEnd::kStopped ? VorneMsg::kDownloadEnded : VorneMsg::kDownloadFailed);
}

void CVorneDlg::EndDownloadWithNote(DownloadControl& control, const std::function<QString()>& note, unsigned message) {
  StopDownloadTimer();
  if (!control.ClaimEnd()) return;
  OnUi([&] { downloadEndNote_ = note(); });
  Send(message);
}

void CVorneDlg::EndStoppedDownload(DatalogDownloadDevice& device, DownloadControl& control, DeviceLinkWatch* links,
                                   const DatalogTally& tally) {
  // Stop may have cut a transaction short: the link is made usable again, and a fresh link
  // operation lets the commands that put the instrument back go out before it closes.
  control.DisarmInterrupt();
  if (links != nullptr) links->Restart();
  device.CloseLink();
  EndPartialDownload(control, PartialEnd::kStopped, tally);
}

void CVorneDlg::EndWalkedDownload(DownloadControl& control, const DatalogTally& tally, bool lost) {
  if (lost) {
    EndPartialDownload(control, PartialEnd::kLost, tally);
  } else if (tally.undecodable > 0) {
    EndPartialDownload(control, PartialEnd::kUndecodable, tally);
  } else {
    EndDownload(control, VorneMsg::kDownloadEnded);
  }
}

// The end message comes before a notice, so that the notice is the status text left standing.
std::optional<ParseHandover> CVorneDlg::RunSessionDownload(std::stop_token stop,
                                                           const std::shared_ptr<DatalogDownloadDevice>& source,
                                                           const std::shared_ptr<DownloadControl>& control,
                                                           DeviceView* view, DeviceLinkWatch* links) {
  DatalogDownloadDevice& device = *source;
  // Stop ends a wait on the instrument at once; the link is usable again before the instrument
  // is put back (running mode, relay) over it.
  control->ArmInterrupt();
  // The instrument is put back and its link closed before the end step, which talks to it too.
  const auto close = [&] {
    control->DisarmInterrupt();
    device.CloseLink();
  };
  const auto endWith = [&](unsigned message) {
    close();
    EndDownload(*control, message);
    if (message == VorneMsg::kDownloadEnded) StopDownloadTimer();
  };
  const auto stopped = [&] { return control->StopAsked(stop); };
  DatalogTally tally;
  const auto endStopped = [&]() -> std::optional<ParseHandover> {
    EndStoppedDownload(device, *control, links, tally);
    return std::nullopt;
  };
  if (stopped()) {
    // Nothing was asked of the instrument yet.
    control->DisarmInterrupt();
    EndPartialDownload(*control, PartialEnd::kStopped, tally);
    return std::nullopt;
  }
  if (!device.OpenLink()) {
    if (stopped()) return endStopped();
    endWith(VorneMsg::kDownloadFailed);
    // A link that opened and then lost its instrument on the way to it (a station that stopped
    // answering while it switches its relay) is no refused relay nor a port that failed to open.
    const int text = links != nullptr && links->InstrumentLost() ? kTextLinkLost : device.OpenFailureText();
    if (text != 0) OnUi([this, text] { SetStatusText(UiText(text)); });
    return std::nullopt;
  }
  if (!device.ReadLogCount()) {
    if (stopped()) return endStopped();
    endWith(VorneMsg::kDownloadEnded);
    OnUi([this] {
      SetStatusText(UiText(kTextCountFailed));
      prompt_->ShowMessage(this, UiText(kTextCountFailed), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
    });
    return std::nullopt;
  }
  if (stopped()) return endStopped();
  switch (device.ReadEvents()) {
    case DatalogDownloadDevice::Events::kFailed:
      if (stopped()) return endStopped();
      endWith(VorneMsg::kDownloadFailed);
      return std::nullopt;
    case DatalogDownloadDevice::Events::kRead:
      OnUi([view] {
        view->RefreshEventsPage();
        view->RefreshBumpCalPage();
      });
      break;
    case DatalogDownloadDevice::Events::kNone: break;
  }
  if (stopped()) return endStopped();
  if (!device.HasDatalog()) {
    endWith(VorneMsg::kDownloadEnded);
    return std::nullopt;
  }
  const int blocks = device.PrepareDatalog();
  if (stopped()) return endStopped();
  if (blocks <= 0) {
    endWith(VorneMsg::kDownloadEnded);
    NoDatalogNotice(device);
    return std::nullopt;
  }
  DatalogParser parser(device.Tables());
  parser.SetGasLibrary(device.GasLibrary());
  // The datalog page reads the session list on the user-interface thread: it changes there.
  const SessionListThread onUi = [this](const std::function<void()>& change) { OnUi(change); };
  const SessionDownloadResult result = DownloadSessionBlocks(device, parser, blocks, device.ParseMode(),
                                                             device.BlockTries(blockTries_), *control, stop, onUi,
                                                             WhileLinksHold(links));
  tally = {blocks, result.blocksRead, result.undecodable};
  if (result.cancelled) {
    OnUi([view] { view->RefreshDatalogPage(); });
    return endStopped();
  }
  if (result.incomplete) {
    OnUi([view] { view->RefreshDatalogPage(); });
    close();
    EndWalkedDownload(*control, tally, true);
    return std::nullopt;
  }
  if (!result.anyDecoded && result.undecodable == 0) {
    endWith(VorneMsg::kDownloadEnded);
    NoDatalogNotice(device);
    return std::nullopt;
  }
  OnUi([view] { view->RefreshDatalogPage(); });
  if (result.stopIndex < 0) {
    close();
    EndWalkedDownload(*control, tally, false);
    return std::nullopt;
  }
  ParseHandover handover{result.stopIndex, result.savedGroup, device.GasLibrary(), blocks, result.blocksRead,
                         result.undecodable};
  OnUi([&] {
    stopIndex_ = handover.stopIndex;
    savedSessionGroup_ = handover.savedGroup;
  });
  Send(VorneMsg::kDownloadParsing);
  control->DisarmInterrupt();
  device.FinishDownload();
  return handover;
}

// ---- the parse worker ----

void CVorneDlg::DatalogParseThread(std::stop_token stop, SelectedDevice device,
                                   std::shared_ptr<DatalogDownloadDevice> source,
                                   std::shared_ptr<DownloadControl> control, ParseHandover handover,
                                   DeviceView* view, std::shared_ptr<const void> waitHeld) {
  // Until the end message is handled: the window's end step talks to the instrument too.
  std::optional<DeviceLinkWatch> links;
  if (models_ != nullptr) links.emplace(*models_, device);
  waitHeld.reset();
  source->ResumeLink();
  control->ArmInterrupt();
  DatalogParser parser(source->Tables());
  // Sessions join the list and the page's tree together, on the user-interface thread.
  const SessionListThread onUi = [this](const std::function<void()>& change) { OnUi(change); };
  const ParseEnd end = ContinueSessionBlocks(
      *source, parser, handover, *control, stop, [view](int index) { view->FillDatalogTree(index); },
      kParseCancelWait, onUi, WhileLinksHold(links ? &*links : nullptr));
  const DatalogTally tally{handover.blockCount, handover.blocksRead + end.blocksRead,
                           handover.undecodable + end.undecodable};
  if (!end.completed) {
    EndStoppedDownload(*source, *control, links ? &*links : nullptr, tally);
    return;
  }
  control->DisarmInterrupt();
  source->CloseLink();
  EndWalkedDownload(*control, tally, end.failedBlock >= 0);
}

// ---- 0x7F0 ----

std::intptr_t CVorneDlg::OnDownloadStarted(std::uint32_t code) {
  SetStatusText(UiText(kTextDownloading));
  progress_->setValue(0);
  progress_->show();
  UpdateButtons(-1, 1);
  GetCommonUtils().SetCurrentOperation(kDownloadOperation);
  operationTarget_ = code;
  SetViewOperationState(code, 1);
  if (const auto slot = ViewSlotForCode(code)) {
    DeviceView* view = View(*slot);
    if (code == ViewCode::kMultiGas || code == ViewCode::kPid || code == ViewCode::kMultiGas8) {
      view->EnableRealtimeControls(false);
    }
    view->BeginDatalogDownload();
  }
  GetCommonUtils().SetCurrentOperation(kDownloadOperation);
  UpdateButtons(kDownloadOperation, 1);
  return 0;
}

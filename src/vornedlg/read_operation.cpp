/*
 * Reads the selected instrument or station on a worker thread and shows the outcome in the main
 * window. A click starts ReadSelectedDevice, which copies the selection on the window's side,
 * picks the steps by view code in RunReadProcedure and sends started, succeeded or failed
 * messages. The window's side answers with OnReadStarted, OnReadSucceeded or OnReadFailed, which
 * set the status, the view and the buttons. ReadOperation objects are made anew for a task; what
 * must last, such as readStop_ and clearFace_, lives in CVorneDlg. Worker code touches views only
 * through OnUi.
 */
#include "vornedlg/read_operation.h"

#include <glog/logging.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <optional>
#include <vector>

#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/device_link_watch.h"
#include "vornedlg/item_data.h"
#include "vornedlg/link_stop.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/operation_start.h"
#include "vornedlg/prompt.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

using namespace ViewCode;

constexpr std::uint32_t kSerialBaudRate = 9600;

// Stations whose configuration Read, Write and the template buttons handle.
bool IsOperationStationCode(std::uint32_t code) {
  return code == kStation5 || code == kStation7 || code == kStation16 || code == kStation12 || code == kStation15;
}

constexpr int kTextReadFailed = 689;
constexpr int kTextLinkLostRead = 1201;
constexpr int kPowerOffCaption = 144;
constexpr int kPowerOffTip = 122;
constexpr int kGetEventsCaption = 145;
constexpr int kTipDownloadEvents = 859;
constexpr int kIncompleteAlarmEventsText = 1900;
constexpr int kStopReadCaption = 7804;
constexpr int kStopReadTip = 7805;
constexpr int kTextReadStopped = 7806;

// Stop ends the waits on every link the device's model objects use (a docked device's station
// and its own), but lets through the steps that put the instrument back (its running mode)
// before the link closes. Null `stop`: the objects forget it again.
void InterruptLinksOf(ModelOperations& models, const SelectedDevice& device, LinkStop* stop) {
  const std::vector<Product*> products = ProductsOf(device);
  if (stop == nullptr) {
    // The gates capture the plain stop pointer, so they must be emptied before the LinkStop goes
    // away with the read.
    for (Product* product : products) models.SetPutBackGate(*product, {}, {});
    return;
  }
  // products is copied because stop keeps this lambda after the function has returned; models is
  // held by reference and must outlive it.
  const auto interrupt = [&models, products](bool interrupted) {
    for (Product* product : products) models.InterruptLink(*product, interrupted);
  };
  stop->SetInterrupt([interrupt] { interrupt(true); }, [interrupt] { interrupt(false); });
  for (Product* product : products) {
    models.SetPutBackGate(*product, [stop] { stop->Disarm(); }, [stop] { stop->Arm(); });
  }
}

}  // namespace

// ---- the button and the worker ----

void CVorneDlg::OnBnClickedRead() { ReadOperation(*this).OnBnClickedRead(); }
void CVorneDlg::ShowReadResult() { ReadOperation(*this).ShowReadResult(); }

// Reads the selected device, or opens the firmware upgrade when it sits in its boot loader. Stop
// is offered only if the worker started; when StartWorker refuses, the window keeps its present
// buttons. The LinkStop is shared by the worker's lambda and the window, so WithdrawStop can drop
// the window's share while the worker still uses its own.
void ReadOperation::OnBnClickedRead() {
  bool inBootLoader = false;
  std::uint32_t code = 0, channel = 0;
  int parentFamily = 0;
  if (!dlg_.GetSelectedFamily(inBootLoader, code, parentFamily, channel)) {
    dlg_.OnStatusTextId(0, 130);
    return;
  }
  if (inBootLoader) {
    dlg_.UpdateButtons(-1, 1);
    dlg_.OpenFirmwareUpgrade();
    return;
  }
  CVorneDlg* dlg = &dlg_;
  auto stop = std::make_shared<LinkStop>();
  if (StartWorker(VorneTimer::kRead, [dlg, stop] { ReadOperation(*dlg).ReadSelectedDevice(*stop); })) {
    OfferStop(std::move(stop));
  }
}

// The worker reports its end through the window's queue, so that the button is set up before.
void ReadOperation::OfferStop(std::shared_ptr<LinkStop> stop) {
  dlg_.UpdateButtons(-1, 1);  // Stop is the only control the Read offers
  QPushButton* button = dlg_.Button(VorneCtrl::kClear);
  // Taken before the caption changes below: the Clear button is lent to Stop, and WithdrawStop
  // puts this face back.
  dlg_.clearFace_ = {button->text(), button->toolTip(), button->isVisible()};
  dlg_.readStop_ = std::move(stop);
  dlg_.SetButtonCaption(VorneCtrl::kClear, kStopReadCaption);
  dlg_.SetButtonTooltip(VorneCtrl::kClear, kStopReadTip);
  button->setVisible(true);
  button->setEnabled(true);
  dlg_.ShowHold();
}

void ReadOperation::WithdrawStop() {
  if (dlg_.readStop_ == nullptr) return;
  dlg_.readStop_.reset();
  QPushButton* button = dlg_.Button(VorneCtrl::kClear);
  button->setText(dlg_.clearFace_.caption);
  button->setToolTip(dlg_.clearFace_.tip);
  button->setVisible(dlg_.clearFace_.shown);
  button->setEnabled(false);
  dlg_.ShowHold();
}

// Asks the running read to end; false means there was none. readStop_ stays set until the worker's
// final message brings WithdrawStop, and the disabled button keeps a second click out meanwhile.
bool ReadOperation::StopRunningRead() {
  if (dlg_.readStop_ == nullptr) return false;
  dlg_.readStop_->Stop();
  dlg_.Button(VorneCtrl::kClear)->setEnabled(false);
  return true;
}

// Reads a fixed detector on a worker, then opens the firmware upgrade, or starts a new search if
// the read failed. No Stop is offered and no read message is sent; the window is told through
// OnUi. The lambda keeps a plain pointer, so the object must outlive the worker.
void ReadOperation::ReadFixedDetector(Product& fixed) {
  if (dlg_.models_ == nullptr) {
    LOG(WARNING) << "No model operations; the fixed detector cannot be read";
    return;
  }
  CVorneDlg* dlg = &dlg_;
  Product* object = &fixed;
  StartWorker(VorneTimer::kRead, [dlg, object] {
    ModelOperations& models = *dlg->models_;
    ReadOperation operation(*dlg);
    bool read = false;
    {
      BusyScope busy;
      read = operation.OpenReadClose(*object, [&] { return models.ReadConfiguration(*object, false); });
      models.ClearThreadHandle(*object);
    }
    CommonCom::ReleaseClaims();  // the upgrade's check starts on the link from the call
    operation.OnUi([dlg, read] {
      dlg->StopOperationTimer(VorneTimer::kRead);
      if (read) {
        dlg->OnBnClickedFirmwareUpgrade();
      } else {
        dlg->OnBnClickedSearch();
      }
    });
  });
}

// Runs body on a worker and starts the operation's timer. When Start refuses, false comes back
// before the elapsed seconds or the timer are touched, so an operation under way keeps its count.
// The stop token is dropped here; a read is ended through its LinkStop.
bool ReadOperation::StartWorker(int timerId, std::function<void()> body) {
  if (!dlg_.workers_.Start([body = std::move(body)](std::stop_token) { body(); })) return false;
  dlg_.elapsedSeconds_ = 0;
  dlg_.StartOperationTimer(timerId);
  return true;
}

// Callers pass lambdas that write to their local variables and read them right afterwards, so the
// call must be finished when this returns.
void ReadOperation::OnUi(const std::function<void()>& call) { dlg_.bridge_.Call(call); }

DeviceView* ReadOperation::View(ViewSlot slot) { return dlg_.View(slot); }

// Worker body of the Read button. It fetches the selection through the window, runs the procedure
// with Stop armed, and sends exactly one final message: stopped comes before success, and a lost
// link turns a successful result into a failure.
void ReadOperation::ReadSelectedDevice(LinkStop& stop) {
  stop_ = &stop;
  SelectedDevice device;
  bool selected = false;
  OnUi([&] { selected = dlg_.GetSelectedDevice(device); });
  if (!selected) {
    LOG(INFO) << "Failed to get selected device info.";
    // An empty device does not end the run: the procedure finds no object to read, and the failure
    // message still withdraws Stop and stops the timer.
    device = SelectedDevice{};
  }
  dlg_.Send(VorneMsg::kReadStarted);
  GetCommonUtils().SetCurrentOperation(1);
  bool result = false;
  bool linkFailed = false;
  {
    BusyScope busy;
    // Set up before the procedure opens a port and asked after it has ended, so a link lost on the
    // way counts even if the steps reported success.
    std::optional<DeviceLinkWatch> links;
    if (dlg_.models_ != nullptr) links.emplace(*dlg_.models_, device);
    Product* linkUsed = nullptr;
    if (dlg_.models_ != nullptr) InterruptLinksOf(*dlg_.models_, device, &stop);
    stop.Arm();
    result = RunReadProcedure(device, linkUsed);
    stop.Disarm();
    if (dlg_.models_ != nullptr) InterruptLinksOf(*dlg_.models_, device, nullptr);
    linkFailed = links && links->LinkFailed();
    result = result && !linkFailed;
    if (linkUsed != nullptr) dlg_.models_->ClearThreadHandle(*linkUsed);
  }
  // A stopped read may have lost any of its steps: it is never shown as read.
  if (stop.IsStopped()) {
    dlg_.Send(VorneMsg::kReadFailed, kStopped);
  } else if (result) {
    dlg_.Send(VorneMsg::kReadSucceeded);
  } else {
    // The cause selects the text in OnReadFailed: kStopped gives 7806, kLinkFailed 1201 and 0
    // gives 689.
    dlg_.Send(VorneMsg::kReadFailed, linkFailed ? kLinkFailed : 0);
  }
}

// Opens the product's port, runs read and closes the port whether or not read succeeded; the
// result is read's alone. If the port does not open, read is not called and nothing is closed.
bool ReadOperation::OpenReadClose(Product& product, const std::function<bool()>& read) {
  ModelOperations& models = *dlg_.models_;
  if (!models.OpenPort(product)) return false;
  const bool result = read();
  models.ClosePort(product);
  return result;
}

// Single-gas detectors on a direct link talk at 9600 bit/s whatever rate found them.
bool ReadOperation::ReadDirectAt9600(Product& instrument, const std::function<bool()>& read) {
  ModelOperations& models = *dlg_.models_;
  // The port may still be open at another rate; it is closed so that the next open uses the new
  // one.
  models.ClosePort(instrument);
  models.SetBaudRate(instrument, kSerialBaudRate);
  return OpenReadClose(instrument, read);
}

bool ReadOperation::ReadStation(Product& station) {
  ModelOperations& models = *dlg_.models_;
  models.FreeRecordList(station);
  return OpenReadClose(station, [&] {
    models.SetRelayOff(station);
    return models.ReadProductInfo(station);
  });
}

// A station whose gas bottle data is corrupted is read once more after the user agreed to
// reset the gas channels to their defaults.
bool ReadOperation::ReadStationWithGasCheck(Product& station) {
  ModelOperations& models = *dlg_.models_;
  if (ReadStation(station)) return true;
  // A read cut by Stop or by the station lost leaves the gas bottle data half read, not
  // corrupted; a lost station is asked nothing more.
  if (stop_ != nullptr && stop_->IsStopped()) return false;
  if (models.LinkFailed(station)) return false;
  // True means the gas channel data is in order: the failure has another cause, and the user is
  // not asked to reset anything.
  if (models.CheckGasChannelInfo(station)) return false;
  // Starts as Cancel, so only an explicit Ok from the box resets the channels. The worker waits
  // here while the box is open.
  Prompt::Answer answer = Prompt::Answer::kCancel;
  OnUi([&] {
    answer = dlg_.prompt_->ShowMessage(&dlg_, UiText(720), Prompt::Icon::kInformation, Prompt::Buttons::kOkCancel);
  });
  if (answer != Prompt::Answer::kOk) return false;
  models.ResetGasChannels(station);
  // Calls ReadStation and not this method, so a second failure ends the read instead of asking
  // again.
  return ReadStation(station);
}

// Chooses the read steps for the device's view code and returns whether they succeeded. linkUsed
// receives the object whose link carries the read, the station for a docked instrument, so that
// the caller can clear its thread handle. It is set before the port is opened, so a failed read
// reports it too; it stays null when there was no object to read.
bool ReadOperation::RunReadProcedure(const SelectedDevice& device, Product*& linkUsed) {
  if (dlg_.models_ == nullptr) {
    LOG(WARNING) << "No model operations; nothing can be read";
    return false;
  }
  ModelOperations& models = *dlg_.models_;
  const std::uint32_t code = device.viewCode;
  const bool docked = device.parentStationFamily != 0;
  // Reaches a docked instrument through its station's relay. The caller names which relay answers
  // count as success: the single-gas codes ask for kExactlyOne, the multi-gas families for
  // kNonZero.
  const auto throughStation = [&](RelayAccept accept, const std::function<bool()>& read) {
    if (device.station == nullptr) return false;
    linkUsed = device.station;
    // The station's relay goes back off over its link even after Stop.
    const auto readThenRelease = [&] {
      const bool done = read();
      if (stop_ != nullptr) stop_->Disarm();
      return done;
    };
    return RunThroughStation(models, *device.station, device.channel, accept, readThenRelease).result;
  };
  const auto userGasLists = [&](ViewSlot slot, int sensorPages) {
    OnUi([&] { View(slot)->ClearUserGasLists(sensorPages); });
  };
  // kMultiGas8, kFamily22 and kPid only begin the access here; ShowReadResult or EndFailedFamily
  // ends it on the window's side. A family that begins it here needs an end in both of them.
  const auto access = [&](ViewSlot slot, bool begin) {
    OnUi([&] {
      if (begin) {
        View(slot)->BeginDeviceAccess();
      } else {
        View(slot)->EndDeviceAccess();
      }
    });
  };

  if (IsOperationStationCode(code)) {
    if (device.station == nullptr) return false;
    linkUsed = device.station;
    return ReadStationWithGasCheck(*device.station);
  }
  if (IsSingleGasCode(code)) {
    Product* instrument = device.singleGas;
    if (instrument == nullptr) return false;
    if (docked) return throughStation(RelayAccept::kExactlyOne, [&] { return models.ReadProductInfo(*instrument); });
    linkUsed = instrument;
    return ReadDirectAt9600(*instrument, [&] { return models.ReadProductInfo(*instrument); });
  }
  switch (code) {
    // From here on only kMultiGas and kDiffusionMultiGas look at docked; the other families open
    // the instrument's own link.
    case kSingleGas17: {
      if (device.singleGas == nullptr) return false;
      linkUsed = device.singleGas;
      return ReadDirectAt9600(*device.singleGas, [&] { return models.ReadSummary(*device.singleGas); });
    }
    case kMultiGas: {
      Product* instrument = device.multiGas;
      if (instrument == nullptr) return false;
      if (docked) return throughStation(RelayAccept::kNonZero, [&] { return models.ReadProductInfo(*instrument); });
      userGasLists(ViewSlot::kGX900, 6);
      access(ViewSlot::kGX900, true);
      linkUsed = instrument;
      const bool result = OpenReadClose(*instrument, [&] { return models.ReadProductInfo(*instrument); });
      access(ViewSlot::kGX900, false);
      return result;
    }
    case kMultiGas8: {
      if (device.multiGas == nullptr) return false;
      access(ViewSlot::kRQ130, true);
      linkUsed = device.multiGas;
      return OpenReadClose(*device.multiGas, [&] { return models.ReadWirelessModuleType(*device.multiGas); });
    }
    case kDiffusionMultiGas: {
      Product* instrument = device.diffusionMultiGas;
      if (instrument == nullptr) return false;
      userGasLists(ViewSlot::kGX920, 4);
      if (docked) {
        return throughStation(RelayAccept::kNonZero, [&] { return models.ReadConfiguration(*instrument, true); });
      }
      linkUsed = instrument;
      return OpenReadClose(*instrument, [&] { return models.ReadConfiguration(*instrument, false); });
    }
    case kFamily22: {
      Product* instrument = device.family22;
      if (instrument == nullptr) return false;
      access(ViewSlot::kGX920Second, true);
      userGasLists(ViewSlot::kGX920Second, 2);
      linkUsed = instrument;
      return OpenReadClose(*instrument, [&] { return models.ReadConfiguration(*instrument, false); });
    }
    case kFormaldehyde: {
      if (device.formaldehyde == nullptr) return false;
      linkUsed = device.formaldehyde;
      return OpenReadClose(*device.formaldehyde, [&] { return models.ReadProductInfo(*device.formaldehyde); });
    }
    case kPid: {
      if (device.pid == nullptr) return false;
      userGasLists(ViewSlot::kGX680, 0);
      access(ViewSlot::kGX680, true);
      linkUsed = device.pid;
      return OpenReadClose(*device.pid, [&] { return models.ReadProductInfo(*device.pid); });
    }
    default: return false;  // gateways and fixed detectors have no configuration read
  }
}

// ---- user-interface side ----

void ReadOperation::HideView(ViewSlot slot) {
  if (dlg_.viewArea_->currentWidget() == View(slot)) dlg_.HideAllViews();
}

void ReadOperation::SetDownloadButton(int captionId, std::optional<int> tooltipId) {
  dlg_.SetButtonCaption(VorneCtrl::kDownload, captionId);
  if (tooltipId) dlg_.SetButtonTooltip(VorneCtrl::kDownload, *tooltipId);
}

// The Download Log button's caption and tip follow the family of the selected device only.
void ReadOperation::SetDownloadButtonFor(std::uint32_t code) {
  if (IsSingleGasCode(code) || code == kSingleGas17) return SetDownloadButton(kPowerOffCaption, kPowerOffTip);
  switch (code) {
    case kStation5:
    case kMultiGas8:
    case kFormaldehyde: return SetDownloadButton(ButtonText::kDownloadLog, ButtonText::kTipDownload);
    case kMultiGas:
    case kPid: return SetDownloadButton(LogCaptionByEventFlag(), ButtonText::kTipDownload);
    case kDiffusionMultiGas:
      return SetDownloadButton(dlg_.SysParaFlag("GX920IntraMode") ? ButtonText::kDownloadLogAndEvent : kGetEventsCaption,
                               ButtonText::kTipDownload);
    case kFamily22: return SetDownloadButton(kGetEventsCaption, kTipDownloadEvents);
    default: return SetDownloadButton(ButtonText::kDownloadLog485, ButtonText::kTipDownload);
  }
}

int ReadOperation::LogCaptionByEventFlag() {
  return dlg_.SysParaFlag("ReadEventFlag") ? ButtonText::kDownloadLogAndEvent : ButtonText::kDownloadLog;
}

std::string ReadOperation::SerialOf(Product* product) {
  return product != nullptr && dlg_.models_ != nullptr ? dlg_.models_->GetProductSn(*product) : std::string();
}

// Chooses between the two views of kSingleGas17 by model subtype: 1 and 2 use kGX610, the rest
// kGX600. Without a selection, object or directory the subtype counts as 0, so kGX600 is the
// fallback. It asks the current selection anew on each call.
ViewSlot ReadOperation::SingleGas17Slot() {
  SelectedDevice device;
  const bool selected = dlg_.GetSelectedDevice(device);
  const int subType = selected && device.singleGas != nullptr && dlg_.directory_ != nullptr
                          ? dlg_.directory_->ModelSubType(*device.singleGas)
                          : 0;
  return subType == 1 || subType == 2 ? ViewSlot::kGX610 : ViewSlot::kGX600;
}

// Prepares the window for the read: the view code selects the status text, the object whose serial
// number follows it, and the view to hide and empty, so that old values do not pass for new ones.
std::intptr_t ReadOperation::OnReadStarted() {
  SelectedDevice device;
  if (!dlg_.GetSelectedDevice(device)) {
    LOG(INFO) << "Failed to get selected device info.";
    return 0;
  }
  const std::uint32_t code = device.viewCode;
  int textId = 0;
  Product* serialOf = nullptr;
  std::optional<ViewSlot> slot;
  // kStation13 and kStation5Alt have no entry here: the status text becomes empty and no view is
  // cleared, but the progress bar still appears.
  if (IsStationCode(code) && code != kStation13 && code != kStation5Alt) {
    textId = 139, serialOf = device.station, slot = ViewSlot::kGX800;
  } else if (IsSingleGasCode(code)) {
    // The other single-gas codes read like 0x10000, so they start like it too.
    textId = 140, serialOf = device.singleGas, slot = ViewSlot::kGX600;
  } else {
    switch (code) {
      case kSingleGas17: textId = 140, serialOf = device.singleGas, slot = SingleGas17Slot(); break;
      case kMultiGas8: textId = 139, serialOf = device.multiGas, slot = ViewSlot::kRQ130; break;
      case kMultiGas: textId = 139, serialOf = device.multiGas, slot = ViewSlot::kGX900; break;
      case kDiffusionMultiGas: textId = 139, serialOf = device.diffusionMultiGas, slot = ViewSlot::kGX920; break;
      case kFamily22: textId = 139, serialOf = device.family22, slot = ViewSlot::kGX920Second; break;
      case kFormaldehyde: textId = 139, serialOf = device.formaldehyde, slot = ViewSlot::kGX670; break;
      case kPid: textId = 139, serialOf = device.pid, slot = ViewSlot::kGX680; break;
      default: break;
    }
  }
  QString text;
  if (textId != 0) {
    const std::string serial = SerialOf(serialOf);
    if (code == kMultiGas && serial.empty()) {
      LOG(INFO) << "GX900 Sn is empty";
    } else {
      text = UiText(textId) + QStringLiteral(" ") + QString::fromStdString(serial);
    }
  }
  if (slot) {
    HideView(*slot);
    View(*slot)->ClearView();
  }
  dlg_.SetStatusText(text);
  // TimerPercent's estimate for kRead climbs from 0: 1 second gives 100000 / 6000 = 16 percent, 3
  // seconds 50, and from 6 seconds on it stays at 98.
  dlg_.progress_->setValue(0);
  dlg_.progress_->show();
  return 0;
}

// WithdrawStop goes first, so that the Clear button has its own face again before ShowReadResult
// updates the buttons. TellIncompleteAlarmEvents goes last because it appends to the status text
// already set.
std::intptr_t ReadOperation::OnReadSucceeded() {
  WithdrawStop();
  dlg_.StopOperationTimer(VorneTimer::kRead);
  dlg_.EndOfOperationStatus(141);
  ShowReadResult();
  TellIncompleteAlarmEvents();
  return 0;
}

// The event pages show only the alarm events that came; the user learns that others are missing.
void ReadOperation::TellIncompleteAlarmEvents() {
  SelectedDevice device;
  if (dlg_.models_ == nullptr || !dlg_.GetSelectedDevice(device)) return;
  Product* product = device.singleGas ? device.singleGas : device.pid ? device.pid : device.formaldehyde;
  if (product == nullptr) return;
  const std::optional<int> read = dlg_.models_->IncompleteAlarmEvents(*product);
  // No value means there is nothing to tell. A count of 0 is a value and is reported too.
  if (!read) return;
  LOG(WARNING) << "the alarm events of " << SerialOf(product) << " are incomplete: " << *read
               << " read before the instrument stopped answering";
  dlg_.SetStatusText(dlg_.panes_[3]->text() + QStringLiteral(" ") + UiText(kIncompleteAlarmEventsText) +
                     QStringLiteral(" ") + QString::number(*read));
}

// A read that failed at commands the instrument did not answer names them after its status.
void ReadOperation::TellFailedReadCommands() {
  SelectedDevice device;
  if (dlg_.models_ == nullptr || !dlg_.GetSelectedDevice(device)) return;
  Product* product = device.diffusionMultiGas != nullptr ? device.diffusionMultiGas : device.family22;
  if (product == nullptr) return;
  const std::vector<std::string> commands = dlg_.models_->FailedReadCommands(*product);
  if (commands.empty()) return;
  QStringList names;
  for (const std::string& name : commands) names << QString::fromStdString(name);
  dlg_.SetStatusText(dlg_.panes_[3]->text() + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
                     QStringLiteral(")"));
}

void ReadOperation::ShowFirmwareVersionMessage() { dlg_.ShowFirmwareVersionMessage(); }

// The multi-gas firmware of some versions cannot be upgraded by this program.
void ReadOperation::ApplyFirmwareTooltipRule(int parentStationFamily) {
  if (parentStationFamily == 12 || dlg_.directory_ == nullptr) return;
  const Product* product = View(ViewSlot::kGX900)->GetProduct();
  if (product == nullptr) return;
  const std::uint32_t id = dlg_.directory_->InstrumentId(*product);
  if (id == 0x40EFE || id == 0x41EFE) return;
  if (!dlg_.SysParaFlag("GX900_V7.6_RecordFlag")) {
    dlg_.SetButtonTooltip(VorneCtrl::kFirmwareUpgrade, ButtonText::kTipUpgrade);
    return;
  }
  const auto facts = dlg_.directory_->MultiGasFactsOf(*product);
  // Unknown facts or a set capabilityFlagA leave the tip unchanged.
  if (facts && !facts->capabilityFlagA) dlg_.SetButtonTooltip(VorneCtrl::kFirmwareUpgrade, ButtonText::kTipCannotUpgrade);
}

// This station's configuration is read once more before it is shown; the link opens on its
// first command. The read runs on a worker, within the hold of the selection that asked for it;
// the result is shown after it.
void ReadOperation::RereadStationThenShow() {
  CVorneDlg* dlg = &dlg_;
  Product* station = View(ViewSlot::kGX800)->GetProduct();
  ModelOperations* models = dlg->models_;
  dlg->Workers().Start([dlg, models, station](std::stop_token stop) {
    if (station != nullptr && models != nullptr) models->ReadProductInfo(*station);
    if (stop.stop_requested()) return;
    // kDone keeps ShowReadResult from starting another reread, which would repeat without end for
    // kStation16.
    dlg->OnUi([&] { ReadOperation(*dlg).ShowReadResult(StationReread::kDone); });
  });
}

// Shows the selected device's view with what was read and sets the buttons to match. The first
// half picks and refreshes the view; the second sets the family's first page and the tips and
// messages that depend on the data. When a station must be reread first, it returns early, and the
// worker calls it again with kDone.
void ReadOperation::ShowReadResult(StationReread reread) {
  bool inBootLoader = false;
  std::uint32_t code = 0, channel = 0;
  int parent = 0;
  if (!dlg_.GetSelectedFamily(inBootLoader, code, parent, channel)) return;
  const auto refreshAndShow = [&](ViewSlot slot, bool endAccess) {
    View(slot)->RefreshFromProduct();
    dlg_.ShowView(slot);
    if (endAccess) View(slot)->EndDeviceAccess();
  };
  SetDownloadButtonFor(code);
  const auto stationPages = [&] {
    View(ViewSlot::kGX800)->RefreshPages();
    dlg_.ShowView(ViewSlot::kGX800);
  };

  // The view.
  const bool rereadFirst = reread != StationReread::kDone &&
                           (code == kStation16 || (code == kStation15 && reread == StationReread::kSelectedAgain));
  if (rereadFirst) {
    RereadStationThenShow();
    return;
  }
  if (IsOperationStationCode(code)) {
    stationPages();
  } else if (IsSingleGasCode(code)) {
    refreshAndShow(ViewSlot::kGX600, false);
    // Here the button carries the power-off caption set by SetDownloadButtonFor above, and it is
    // offered for a detector docked in these station families.
    if (parent == 5 || parent == 6 || parent == 7) {
      dlg_.Button(VorneCtrl::kDownload)->setEnabled(true);
      dlg_.Button(VorneCtrl::kDownload)->show();
    }
  } else {
    switch (code) {
      case kSingleGas17:
        refreshAndShow(SingleGas17Slot(), false);
        break;
      case kMultiGas8:
        refreshAndShow(ViewSlot::kRQ130, true);
        break;
      case kMultiGas:
        refreshAndShow(ViewSlot::kGX900, true);
        ApplyFirmwareTooltipRule(parent);
        break;
      case kDiffusionMultiGas:
        refreshAndShow(ViewSlot::kGX920, false);
        break;
      case kFamily22:
        refreshAndShow(ViewSlot::kGX920Second, true);
        break;
      case kFormaldehyde:
        refreshAndShow(ViewSlot::kGX670, false);
        break;
      case kPid:
        refreshAndShow(ViewSlot::kGX680, true);
        break;
      default: dlg_.UpdateButtons(-1, 1); break;
    }
  }

  // The family's pages and the buttons that depend on what was read.
  const auto firstPage = [&](ViewSlot slot) {
    View(slot)->ShowPage(0);
    View(slot)->SetDatalogBrowsingEnabled(true);
  };
  switch (code) {
    case kMultiGas8:
      firstPage(ViewSlot::kRQ130);
      break;
    case kFormaldehyde:
      View(ViewSlot::kGX670)->ShowPage(0);
      break;
    case kDiffusionMultiGas:
      dlg_.SetButtonTooltip(VorneCtrl::kFirmwareUpgrade,
                            parent == 15 ? ButtonText::kTipCannotUpgrade : ButtonText::kTipUpgrade);
      firstPage(ViewSlot::kGX920);
      break;
    case kFamily22:
      dlg_.SetButtonTooltip(VorneCtrl::kFirmwareUpgrade, ButtonText::kTipUpgrade);
      firstPage(ViewSlot::kGX920Second);
      break;
    case kMultiGas: {
      ApplyFirmwareTooltipRule(parent);
      firstPage(ViewSlot::kGX900);
      const Product* product = View(ViewSlot::kGX900)->GetProduct();
      if (product != nullptr && dlg_.models_ != nullptr && dlg_.models_->GetWirelessState(*product) == 0) {
        ShowFirmwareVersionMessage();
      }
      break;
    }
    case kPid:
      firstPage(ViewSlot::kGX680);
      break;
    default: break;
  }
  // Comes last, so that it acts on the final view. After a read the operation number is the 1 set
  // by ReadSelectedDevice.
  dlg_.UpdateButtons(GetCommonUtils().CurrentOperation(), 1);
}

// Counterpart of OnReadSucceeded for a stopped, lost or failed read. EndFailedFamily runs before
// UpdateButtons, which thus has the last word on the buttons; the two Tell methods follow because
// they append to the status text set above.
std::intptr_t ReadOperation::OnReadFailed(std::uintptr_t cause) {
  WithdrawStop();
  dlg_.StopOperationTimer(VorneTimer::kRead);
  dlg_.EndOfOperationStatus(cause == kStopped     ? kTextReadStopped
                            : cause == kLinkFailed ? kTextLinkLostRead
                                                   : kTextReadFailed);
  EndFailedFamily(false);
  dlg_.UpdateButtons(2, 1);
  TellFailedReadCommands();
  TellIncompleteAlarmEvents();
  return 0;
}

// Puts the view and the download button into the state for a failed read or, with writeFailed, a
// failed write, and ends the device access for the families that have one. Stations return after
// their view is placed, with the download button untouched.
void ReadOperation::EndFailedFamily(bool writeFailed) {
  bool inBootLoader = false;
  std::uint32_t code = 0, channel = 0;
  int parent = 0;
  if (!dlg_.GetSelectedFamily(inBootLoader, code, parent, channel)) return;
  // A failed read hides the family's view; after a failed write it stays.
  const auto place = [&](ViewSlot slot) {
    if (writeFailed) {
      dlg_.ShowView(slot);
    } else {
      HideView(slot);
    }
  };
  if (IsOperationStationCode(code)) {
    place(ViewSlot::kGX800);
    return;
  }
  if (IsSingleGasCode(code)) {
    DeviceView* view = View(ViewSlot::kGX600);
    // With these two parents the view is neither shown nor hidden; parent 6 takes the path below.
    if (parent == 5 || parent == 7) {
      SetDownloadButton(kPowerOffCaption, kPowerOffTip);
      // Ending the access checks the docked instrument's firmware version.
      if (!view->EndDeviceAccess()) {
        ShowFirmwareVersionMessage();
        dlg_.Button(VorneCtrl::kFirmwareUpgrade)->setEnabled(true);
      }
      return;
    }
    place(ViewSlot::kGX600);
    SetDownloadButton(kPowerOffCaption, kPowerOffTip);
    // EndDeviceAccess must stay the left operand: were writeFailed tested first, a failed read
    // would skip the call and leave the access open.
    if (!view->EndDeviceAccess() && writeFailed) dlg_.Button(VorneCtrl::kFirmwareUpgrade)->setEnabled(false);
    return;
  }
  const auto endAccess = [&](ViewSlot slot) { View(slot)->EndDeviceAccess(); };
  switch (code) {
    case kSingleGas17:
      place(SingleGas17Slot());
      SetDownloadButton(kPowerOffCaption, kPowerOffTip);
      break;
    case kMultiGas8:
      place(ViewSlot::kRQ130);
      endAccess(ViewSlot::kRQ130);
      SetDownloadButton(LogCaptionByEventFlag(), ButtonText::kTipDownload);
      break;
    case kMultiGas:
      place(ViewSlot::kGX900);
      endAccess(ViewSlot::kGX900);
      SetDownloadButton(LogCaptionByEventFlag(), ButtonText::kTipDownload);
      break;
    case kDiffusionMultiGas:
      place(ViewSlot::kGX920);
      SetDownloadButton(dlg_.SysParaFlag("GX920IntraMode") ? ButtonText::kDownloadLogAndEvent : kGetEventsCaption,
                        ButtonText::kTipDownload);
      dlg_.Button(VorneCtrl::kDownload)->setEnabled(false);
      break;
    case kFamily22:
      place(ViewSlot::kGX920Second);
      endAccess(ViewSlot::kGX920Second);
      SetDownloadButton(kGetEventsCaption, kTipDownloadEvents);
      if (writeFailed) dlg_.Button(VorneCtrl::kDownload)->setEnabled(true);
      break;
    case kFormaldehyde:
      place(ViewSlot::kGX670);
      SetDownloadButton(ButtonText::kDownloadLog, ButtonText::kTipDownload);
      break;
    case kPid:
      place(ViewSlot::kGX680);
      endAccess(ViewSlot::kGX680);
      // After a failed write the caption is the plain log one whatever ReadEventFlag says; after a
      // failed read it follows the flag.
      SetDownloadButton(writeFailed ? ButtonText::kDownloadLog : LogCaptionByEventFlag(), ButtonText::kTipDownload);
      break;
    default: break;
  }
}

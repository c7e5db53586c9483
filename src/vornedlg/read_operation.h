#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "views/view_factory.h"

class CVorneDlg;
class DeviceView;
class LinkStop;
class Product;
struct SelectedDevice;

// Read: fetches the selected device's configuration into its model object on a worker and
// shows it in the family's view. The worker reports through the window's messages 0x7EC
// (started), 0x7EE (succeeded) and 0x7EF (failed); every control and view it touches is
// reached on the user-interface thread.
class ReadOperation {
 public:
  explicit ReadOperation(CVorneDlg& dlg) : dlg_(dlg) {}

  void OnBnClickedRead();
  // Starts an operation's worker and its progress timer, within the hold of the press; false
  // when the window is closing.
  bool StartWorker(int timerId, std::function<void()> body);
  // The Download Log button's caption and tip for the selected device's view family code.
  void SetDownloadButtonFor(std::uint32_t code);
  // On the worker; stop is the read's Stop.
  void ReadSelectedDevice(LinkStop& stop);
  // Stop of a running Read (the Clear Log button meanwhile): true when a Read was running.
  bool StopRunningRead();
  // Reads a fixed detector's configuration on a worker; then, on the user-interface thread,
  // opens the firmware upgrade, or searches again when the detector did not answer.
  void ReadFixedDetector(Product& fixed);

  std::intptr_t OnReadStarted();
  std::intptr_t OnReadSucceeded();
  // cause: kLinkFailed when a link failed during the read, kStopped when Stop ended it, else 0.
  static constexpr std::uintptr_t kLinkFailed = 1;
  static constexpr std::uintptr_t kStopped = 2;
  std::intptr_t OnReadFailed(std::uintptr_t cause = 0);
  void TellIncompleteAlarmEvents();
  void TellFailedReadCommands();
  // A family-16 station is read once more first after its read (kPending), a family-15 or
  // family-16 station also when it is selected again (kSelectedAgain); that read runs on a worker.
  enum class StationReread { kPending, kDone, kSelectedAgain };
  void ShowReadResult(StationReread reread = StationReread::kPending);

  // What a failed read or write leaves of the family's view and the Download Log button;
  // writeFailed keeps the view shown.
  void EndFailedFamily(bool writeFailed);

 private:
  // The procedure of the device's family; nonzero for success. linkUsed is the object whose
  // link carried the read, none when the family has no procedure.
  bool RunReadProcedure(const SelectedDevice& device, Product*& linkUsed);
  bool ReadStation(Product& station);
  bool ReadStationWithGasCheck(Product& station);
  // Opens the link, runs the read and closes the link; false without reading when the link
  // does not open.
  bool OpenReadClose(Product& product, const std::function<bool()>& read);
  bool ReadDirectAt9600(Product& instrument, const std::function<bool()>& read);

  // While a Read runs, the Clear Log button is its Stop; the read's end gives the button back.
  void OfferStop(std::shared_ptr<LinkStop> stop);
  void WithdrawStop();

  void OnUi(const std::function<void()>& call);
  DeviceView* View(ViewSlot slot);
  void HideView(ViewSlot slot);
  void SetDownloadButton(int captionId, std::optional<int> tooltipId);
  int LogCaptionByEventFlag();
  void ApplyFirmwareTooltipRule(int parentStationFamily);
  void RereadStationThenShow();
  void ShowFirmwareVersionMessage();
  // The view of family 17: its own for sub-types 1 and 2.
  ViewSlot SingleGas17Slot();
  std::string SerialOf(Product* product);

  CVorneDlg& dlg_;
  // The running read's Stop, on its worker.
  LinkStop* stop_ = nullptr;
};

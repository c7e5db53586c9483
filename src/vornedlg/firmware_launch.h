#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "vornedlg/firmware_upgrade_launcher.h"
#include "vornedlg/search_worker.h"

class CVorneDlg;
class ModelOperations;
class Product;
struct SelectedDevice;

// The request of the Firmware Upgrade button: the objects from the first kind of object the
// record holds.
FirmwareUpgradeRequest UpgradeRequestFor(const SelectedDevice& device, std::uint32_t productId);
// Said when a docked instrument in its boot loader cannot be told from the others in its station.
inline constexpr int kTextDockedChannelUnknown = 7890;

// What the upgrade of a device in its boot loader opens: the request by view family code, a
// docked instrument's with its station channel; none for codes that have no upgrade, nor when
// the channel is not known, then with the text id of why.
struct BootLoaderLaunch {
  std::optional<FirmwareUpgradeRequest> request;
  int refusal = 0;
};
BootLoaderLaunch BootLoaderRequestFor(const SelectedDevice& device);

// What answers where an instrument was listed in its boot loader. A boot loader of the item's
// kind is written; anything else is refused before the first request that changes it.
enum class BootLoaderAnswer { kItsBootLoader, kApplication, kOtherKind, kNothing };
BootLoaderAnswer AskWhatAnswers(ModelOperations& models, const SelectedDevice& device);
// What answers on an instrument's own link, as identified again there (none: nothing answered).
BootLoaderAnswer AnswerOnLink(std::optional<DeviceRecord> found, std::uint32_t link, std::uint32_t viewCode);
// The reason a refused launch gives.
int BootLoaderRefusalText(BootLoaderAnswer answer);
inline constexpr int kTextRunsItsApplication = 7892;
inline constexpr int kTextOtherInstrument = 7893;
inline constexpr int kTextNothingAnswers = 7894;
inline constexpr int kTextSearchAgain = 7895;

// The Firmware Upgrade button and the boot-loader launch of the main window.
class FirmwareLaunch {
 public:
  explicit FirmwareLaunch(CVorneDlg& dlg) : dlg_(dlg) {}

  void OnBnClickedFirmwareUpgrade();
  void OpenFirmwareUpgrade();
  // The rest of the button's work once the instrument was asked.
  void LaunchVerified(std::uint8_t verdict);

 private:
  void Run(const FirmwareUpgradeRequest& request);
  // The last run left half an image in a flash part.
  bool LeftIncomplete() const;
  // The last run ended in success.
  bool Upgraded() const;
  // On a worker, closes a PID detector's link and asks what answers where the instrument was
  // listed: at its docked position, or on its own link when it has one to probe;
  // then runs the dialog on this thread and ends the upgrade, or refuses it.
  void AskThenRun(const SelectedDevice& device, const FirmwareUpgradeRequest& request, std::optional<LinkAsk> onLink);
  void Refuse(BootLoaderAnswer answer);

  CVorneDlg& dlg_;
};

#pragma once

#include <cstdint>
#include <vector>

#include "model/firmware/upgrade_target.h"

// The attached instrument as one upgrade run sees it: every request of the run, whatever step
// sends it, passes here. A request left unanswered on all its tries (see UpgradeTarget::Tries)
// loses the instrument for the rest of the run: from then on every request fails at once, unsent,
// so that nothing is erased, written or started after the loss. A refused or damaged reply is an
// answer and loses nothing. Until the run knows what runs in the instrument, an application
// request left unanswered only says that the application does not: a boot loader leaves those
// requests unanswered, and the run asks next whether one answers.
class LatchedUpgradeTarget final : public UpgradeTarget {
 public:
  explicit LatchedUpgradeTarget(UpgradeTarget& inner) : inner_(inner) {}

  // What a request's silence tells.
  enum class Silence {
    kOfApplication,  // the application's request: a loss once the run knows what runs
    kLoses,          // a boot loader's request, sent once the run has chosen its way
    kExpected,       // a probe's: nothing
  };

  // Sends the request unless the instrument is lost (a failure then: false, 0, null, empty) and
  // judges its answer.
  template <class Request>
  auto Ask(Request&& request, Silence silence = Silence::kOfApplication) -> decltype(request()) {
    if (lost_) {
      unsent_ = true;
      return {};
    }
    unsent_ = false;
    auto answer = request();
    Judge(silence);
    return answer;
  }
  // A request that lets the instrument go (a module's relay off): sent lost or not, and judged
  // by nothing, since a relay that is already off may stay silent.
  template <class Request>
  auto LetGo(Request&& request) -> decltype(request()) {
    unsent_ = false;
    return request();
  }

  bool RunApp() override;
  bool RunAtStartAddress() override;
  bool ReadBootloaderInfo() override;
  bool RequestBufferSize(std::uint32_t address, std::uint16_t length) override;
  std::uint32_t GetDataBufferSize() const override { return inner_.GetDataBufferSize(); }
  bool ProductEraseData(std::uint32_t address, std::uint16_t length) override;
  bool WriteBlock(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) override;
  std::uint32_t GetWriteDelay() const override { return inner_.GetWriteDelay(); }
  bool ProductIsReady() override;
  // A probe: a running application, or a boot loader still starting, may leave it unanswered.
  // Asked, the run knows what runs in the instrument.
  bool IsInBootloader() override;
  bool QueryAttachedProductId() override;
  const char* ReadAttachedVersion() override;
  const char* GetAttachedVersion() const override { return inner_.GetAttachedVersion(); }
  std::uint32_t GetAttachedProductId() const override { return inner_.GetAttachedProductId(); }
  const char* GetBootloaderVersionText() const override { return inner_.GetBootloaderVersionText(); }
  void SetAttachedStartAddress(std::uint32_t address) override { inner_.SetAttachedStartAddress(address); }
  std::uint32_t GetAttachedStartAddress() const override { return inner_.GetAttachedStartAddress(); }
  std::size_t GetFlashBlockCount() const override { return inner_.GetFlashBlockCount(); }
  FlashBlockNode GetFlashBlock(std::size_t index) const override { return inner_.GetFlashBlock(index); }
  std::uint32_t GetFlashStartAddress() const override { return inner_.GetFlashStartAddress(); }
  std::uint32_t GetFlashEndAddress() const override { return inner_.GetFlashEndAddress(); }
  // A request not sent for the loss counts as unanswered.
  bool LastOperationUnanswered() const override { return unsent_ || inner_.LastOperationUnanswered(); }
  bool LinkGone() const override { return inner_.LinkGone(); }
  std::chrono::milliseconds SilentFor() const override { return inner_.SilentFor(); }
  std::chrono::milliseconds LongestStepWait() const override { return inner_.LongestStepWait(); }
  void SwitchBaudRate(std::uint32_t baudRate) override { inner_.SwitchBaudRate(baudRate); }
  bool Lost() const override { return lost_; }
  int SelectedModule() const override { return module_; }
  // The device's relay switched to the module in this slot, or with -1 back to the instrument.
  void NoteSelected(int slot) { module_ = slot; }

 protected:
  void BeginTries(bool silenceExpected) override;
  void EndTries() override;

 private:
  void Judge(Silence silence);

  UpgradeTarget& inner_;
  bool lost_ = false;
  // The instrument answered a request, or the run asked whether a boot loader answers.
  bool knowsWhatRuns_ = false;
  bool unsent_ = false;
  int module_ = -1;
  // The open Tries, innermost last: whether each expects silence.
  std::vector<bool> tries_;
  // The last request in the open Tries went unanswered, where silence was not expected.
  bool pendingSilence_ = false;
};

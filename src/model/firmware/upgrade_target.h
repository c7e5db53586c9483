#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "model/product/flash_block_node.h"

// What the firmware upgrade asks of the attached instrument, whatever its model class. One
// adapter per model class forwards each operation to that model's own; the writer never sees
// a model type. Operations return false, 0 or null when they fail.
class UpgradeTarget {
 public:
  virtual ~UpgradeTarget() = default;

  virtual bool RunApp() = 0;
  virtual bool RunAtStartAddress() = 0;
  // Enters the boot loader and reads its version and flash layout.
  virtual bool ReadBootloaderInfo() = 0;
  // Asks the boot loader for data of the range; its length is the write buffer size.
  virtual bool RequestBufferSize(std::uint32_t address, std::uint16_t length) = 0;
  virtual std::uint32_t GetDataBufferSize() const = 0;
  virtual bool ProductEraseData(std::uint32_t address, std::uint16_t length) = 0;
  virtual bool WriteBlock(std::uint32_t address, std::uint16_t length,
                          const std::uint8_t* data) = 0;
  // The wait in ms the instrument reported in its last erase or write reply.
  virtual std::uint32_t GetWriteDelay() const = 0;
  virtual bool ProductIsReady() = 0;
  virtual bool IsInBootloader() = 0;
  virtual bool QueryAttachedProductId() = 0;
  // The application's version text read now, or null.
  virtual const char* ReadAttachedVersion() = 0;
  virtual const char* GetAttachedVersion() const = 0;
  virtual std::uint32_t GetAttachedProductId() const = 0;
  // The boot loader version stored by the last boot loader entry (empty when none).
  virtual const char* GetBootloaderVersionText() const = 0;
  virtual void SetAttachedStartAddress(std::uint32_t address) = 0;
  virtual std::uint32_t GetAttachedStartAddress() const = 0;

  // The flash layout of the last boot loader entry.
  virtual std::size_t GetFlashBlockCount() const = 0;
  virtual FlashBlockNode GetFlashBlock(std::size_t index) const = 0;
  // Smallest block start (0xFFFFFFFF without blocks) and largest block end (0 without).
  virtual std::uint32_t GetFlashStartAddress() const = 0;
  virtual std::uint32_t GetFlashEndAddress() const = 0;

  // The last operation failed because the link is gone or the instrument did not answer. A
  // damaged or refused reply is no such failure.
  virtual bool LastOperationUnanswered() const { return false; }
  // The link itself failed: the port hung up or failed, the device is gone, a request could not
  // be sent. Asking again would only wait out each try's limit.
  virtual bool LinkGone() const { return false; }
  // The last step failed unanswered or over a link that is gone, not refused by the instrument.
  bool LastStepUnanswered() const { return LinkGone() || LastOperationUnanswered(); }
  // How long the instrument has sent nothing.
  virtual std::chrono::milliseconds SilentFor() const { return {}; }
  // The longest wait an instrument may ask for in its flash steps.
  virtual std::chrono::milliseconds LongestStepWait() const { return {}; }

  // Only the diffusion multi-gas on a serial port changes its speed.
  virtual void SwitchBaudRate(std::uint32_t baudRate) { (void)baudRate; }

  // A request of the run went unanswered on all its tries: the instrument is lost, and every
  // later request fails unsent (see LatchedUpgradeTarget). Never true of a target without one.
  virtual bool Lost() const { return false; }
  // The sensor module the requests reach now (its slot), or -1 for the instrument itself; -1
  // where the target cannot tell. Modules of one type share a product id, not a flash.
  virtual int SelectedModule() const { return -1; }

  // The requests sent while a Tries lives are the tries of one step: an unanswered one loses the
  // instrument only when the step ends on it. With kSilenceExpected none of them does (a boot
  // loader does not know the application's version, a restarting instrument is silent for a
  // while); what follows them tells.
  class Tries {
   public:
    enum Kind { kOfOneStep, kSilenceExpected };
    Tries(UpgradeTarget& target, Kind kind) : target_(target) { target_.BeginTries(kind == kSilenceExpected); }
    ~Tries() { target_.EndTries(); }
    Tries(const Tries&) = delete;
    Tries& operator=(const Tries&) = delete;

   private:
    UpgradeTarget& target_;
  };

  // The version request an instrument found in its boot loader is sent for: a boot loader does
  // not know it, so its silence loses nothing.
  const char* ReadVersionInBootloader();

 protected:
  virtual void BeginTries(bool silenceExpected) { (void)silenceExpected; }
  virtual void EndTries() {}
};

inline const char* UpgradeTarget::ReadVersionInBootloader() {
  const Tries unknown(*this, Tries::kSilenceExpected);
  return ReadAttachedVersion();
}

#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/product/command_step.h"
#include "model/product/flash_block_node.h"

// The boot loader that every single-gas family carries: its texts, the flash-block layout
// and one sector buffer, the request data and reply checks of its commands, and the
// operations a firmware upgrade drives. A model family owns one and lends it a Host: its
// own command runner (so its overridden actions apply) and its link's waits. Families differ
// only around these operations (wake-up first or not, activity tick, reconnect after run).
class BootLoader {
 public:
  static constexpr std::size_t kDataSize = 4096;
  static constexpr std::size_t kVersionChars = 16;
  static constexpr std::size_t kDescriptionChars = 64;
  static constexpr std::size_t kRangeRequestSize = 6;  // uint32 address, uint16 length
  static constexpr std::size_t kMaxWriteRequestSize = kRangeRequestSize + kDataSize;
  // A wait an instrument asks for after an erase is cut to this unless the host says less.
  static constexpr std::chrono::milliseconds kDefaultDelayLimit{10000};

  class Host {
   public:
    // Runs a list with the family's own rules; its result code (0 success).
    virtual std::uint8_t RunBootCommands(std::span<const CommandStep> list) = 0;
    // Sleeps on the link; false when the link's exit event ended the wait.
    virtual bool SleepOnLink(std::chrono::milliseconds duration) = 0;
    // The longest wait an instrument may ask for.
    virtual std::chrono::milliseconds ReportedDelayLimit() { return kDefaultDelayLimit; }
    // The wait before the replies of the next erase and write requests.
    virtual void SetFlashWait(std::uint32_t ms) = 0;

   protected:
    ~Host() = default;
  };

  BootLoader() = default;

  void Reset();

  // ---- operations: false at the first failed command ----
  // Unlock, run, version and flash layout.
  bool Enter(Host& host);
  // Unlock, run and version; the version text or nothing.
  std::optional<const char*> ReadVersion(Host& host);
  // Erases the range, then waits what the instrument asked for (capped, interruptible).
  bool Erase(Host& host, std::uint32_t address, std::uint16_t length);
  // Reads the range into the data buffer.
  bool Read(Host& host, std::uint32_t address, std::uint16_t length);
  // Writes one sector; a sector larger than the buffer is refused before anything is sent.
  bool WriteSector(Host& host, std::uint32_t address, std::uint16_t length,
                   const std::uint8_t* data);
  // Reads the device value with get device information.
  bool ReadDeviceValue(Host& host);

  // ---- request data ----
  // uint32 address, uint16 length (get data and erase data).
  std::array<std::uint8_t, kRangeRequestSize> RangeRequest() const;
  // Address, length and that many bytes of the buffer; nothing when the stored length
  // exceeds the buffer.
  std::optional<std::size_t> WriteRequest(std::span<std::uint8_t, kMaxWriteRequestSize> out) const;

  // ---- reply checks: 0 accepts, nonzero rejects ----
  // One result byte at [3]: 1 accepts, 0 rejects quietly, others are logged with the words.
  static std::uint8_t ParseResult(const std::uint8_t* payload, std::uint16_t length,
                                  const char* words);
  std::uint8_t ParseVersion(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDescription(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseFlashInfo(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseEraseReply(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseWriteReply(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDeviceValue(const std::uint8_t* payload, std::uint16_t length);

  // ---- flash blocks ----
  std::size_t GetFlashBlockCount() const { return blocks_.size(); }
  // The block, or null (logged) for an index beyond the count.
  const FlashBlockNode* GetFlashBlock(std::size_t index) const;
  // The block, appending zeroed blocks up to the index.
  FlashBlockNode& GetOrAddFlashBlock(std::uint8_t index);
  std::uint32_t GetFlashBlockStart(std::size_t index) const;
  std::uint32_t GetFlashBlockEnd(std::size_t index) const;
  std::uint32_t GetFlashBlockSegmentSize(std::size_t index) const;
  // Smallest start (0xFFFFFFFF without blocks) and largest end (0 without blocks).
  std::uint32_t GetFlashStartAddress() const;
  std::uint32_t GetFlashEndAddress() const;
  void FreeFlashBlocks() { blocks_.clear(); }

  // ---- fields ----
  const char* GetVersionText() const { return version_.data(); }
  const char* GetDescription() const { return description_.data(); }
  std::uint32_t GetAddress() const { return address_; }
  std::uint16_t GetLength() const { return length_; }
  std::span<const std::uint8_t> GetData() const { return {data_.data(), length_}; }
  std::uint32_t GetDelayMs() const { return delayMs_; }
  // The device value of the last get device information answer.
  std::uint32_t GetDeviceValue() const { return deviceValue_; }
  void SetRange(std::uint32_t address, std::uint16_t length) {
    address_ = address;
    length_ = length;
  }

 private:
  std::uint8_t ParseDelayReply(const std::uint8_t* payload, std::uint16_t length,
                               const char* words);

  // One more byte than the characters, so a text of full length stays terminated.
  std::array<char, kVersionChars + 1> version_{};
  std::array<char, kDescriptionChars + 1> description_{};
  std::vector<FlashBlockNode> blocks_;
  std::uint32_t address_ = 0;
  std::uint16_t length_ = 0;
  std::array<std::uint8_t, kDataSize> data_{};
  std::uint32_t delayMs_ = 0;
  std::uint32_t deviceValue_ = 0;
};

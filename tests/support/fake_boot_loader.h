#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/firmware/upgrade_target.h"

// An instrument's boot loader over an in-memory NOR flash, for the image writer's tests and
// its fuzz target. Erases set whole sectors to 0xFF; writes clear bits only. Every request is
// journaled, and a request outside the listed sectors is flagged instead of being done.
class FakeBootLoader final : public UpgradeTarget {
 public:
  enum class Op { kEnter, kBufferSize, kErase, kWrite, kRunApp, kRunAtStart, kPoll, kBaud };
  struct Request {
    Op op;
    std::uint32_t address = 0;
    std::uint32_t length = 0;
  };

  // ---- set-up ----
  std::vector<FlashBlockNode> blocks = {{0x0000, 0x0FFF, 0x400}, {0x1000, 0x3FFF, 0x800}};
  std::uint32_t productId = 0x00130001;  // a multi-gas detector
  std::string version = "1.0.0";
  bool versionReadable = true;
  std::string bootloaderVersion = "0.1.0.0";
  int entryFailures = 0;                     // failed entries before one succeeds
  std::set<int> failingEntries;     // 1-based counts of entries refused
  std::set<int> unansweredEntries;  // 1-based counts of entries left unanswered
  std::optional<std::uint32_t> bufferSize = 256;  // nothing: the request fails
  std::uint32_t writeDelay = 3;
  std::set<int> failingErases;  // 1-based counts of erase requests that fail
  std::set<int> failingWrites;  // 1-based counts of write requests that fail
  bool writesFail = false;      // every write request fails
  std::set<int> unansweredErases;  // 1-based counts of erase requests left unanswered
  bool erasesUnanswered = false;   // every erase request is left unanswered
  bool erasesRefused = false;      // every erase request is answered with a refusal
  std::set<std::uint32_t> refusedErasesAt;  // sectors whose erase is answered with a refusal
  int pollsBeforeAnswer = 0;    // -1: a new boot loader never answers
  bool runAppFails = false;
  bool runAtStartFails = false;
  bool ready = true;
  bool idReadable = true;
  bool linkGone = false;  // the port hung up
  // The layout a new boot loader reports once it is started at its address.
  std::optional<std::vector<FlashBlockNode>> blocksOnceStarted;
  std::uint8_t initialByte = 0xFF;

  // ---- what happened ----
  std::vector<Request> journal;
  std::map<std::uint32_t, std::uint8_t> flash;  // bytes that differ from initialByte
  std::uint32_t startAddress = 0;
  bool outsideSector = false;   // a request that no listed sector holds
  bool writeOverUnerased = false;
  int entries = 0;
  int erases = 0;
  int writes = 0;
  int polls = 0;

  std::uint8_t At(std::uint32_t address) const {
    const auto it = flash.find(address);
    return it == flash.end() ? initialByte : it->second;
  }
  std::size_t Count(Op op) const {
    std::size_t n = 0;
    for (const auto& r : journal) n += r.op == op ? 1 : 0;
    return n;
  }
  std::vector<Request> Of(Op op) const {
    std::vector<Request> out;
    for (const auto& r : journal) {
      if (r.op == op) out.push_back(r);
    }
    return out;
  }

  // ---- UpgradeTarget ----
  bool RunApp() override {
    journal.push_back({Op::kRunApp});
    return !runAppFails;
  }
  bool RunAtStartAddress() override {
    journal.push_back({Op::kRunAtStart, startAddress});
    if (blocksOnceStarted && !runAtStartFails) blocks = *blocksOnceStarted;
    return !runAtStartFails;
  }
  bool ReadBootloaderInfo() override {
    journal.push_back({Op::kEnter});
    lastUnanswered_ = unansweredEntries.count(++entries) != 0;
    if (lastUnanswered_ || failingEntries.count(entries) != 0) return false;
    if (entryFailures > 0) {
      --entryFailures;
      return false;
    }
    entered_ = true;
    return true;
  }
  bool RequestBufferSize(std::uint32_t address, std::uint16_t length) override {
    journal.push_back({Op::kBufferSize, address, length});
    return bufferSize.has_value();
  }
  std::uint32_t GetDataBufferSize() const override { return bufferSize.value_or(0); }
  bool ProductEraseData(std::uint32_t address, std::uint16_t length) override {
    journal.push_back({Op::kErase, address, length});
    lastUnanswered_ = unansweredErases.count(++erases) != 0 || erasesUnanswered;
    if (lastUnanswered_ || erasesRefused || failingErases.count(erases) != 0 || refusedErasesAt.count(address) != 0) {
      return false;
    }
    const auto sector = SectorAt(address);
    if (!sector || sector->start != address || sector->end - sector->start + 1 != length) {
      outsideSector = true;
      return false;
    }
    for (std::uint64_t a = sector->start; a <= sector->end; ++a) {
      if (initialByte == 0xFF) {
        flash.erase(static_cast<std::uint32_t>(a));
      } else {
        flash[static_cast<std::uint32_t>(a)] = 0xFF;
      }
    }
    return true;
  }
  bool WriteBlock(std::uint32_t address, std::uint16_t length,
                  const std::uint8_t* data) override {
    journal.push_back({Op::kWrite, address, length});
    if (failingWrites.count(++writes) != 0 || writesFail) return false;
    const auto sector = SectorAt(address);
    if (length == 0 || !sector || std::uint64_t{address} + length - 1 > sector->end) {
      outsideSector = true;
      return false;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint8_t old = At(address + i);
      if (old != 0xFF && data[i] != 0xFF) writeOverUnerased = true;
      const std::uint8_t now = old & data[i];
      if (now == 0xFF && initialByte == 0xFF) {
        flash.erase(address + i);
      } else {
        flash[address + i] = now;
      }
    }
    return true;
  }
  std::uint32_t GetWriteDelay() const override { return writeDelay; }
  bool ProductIsReady() override { return ready; }
  bool IsInBootloader() override {
    journal.push_back({Op::kPoll});
    ++polls;
    return pollsBeforeAnswer >= 0 && polls > pollsBeforeAnswer;
  }
  bool QueryAttachedProductId() override { return idReadable; }
  const char* ReadAttachedVersion() override {
    return versionReadable ? version.c_str() : nullptr;
  }
  const char* GetAttachedVersion() const override { return version.c_str(); }
  std::uint32_t GetAttachedProductId() const override { return productId; }
  const char* GetBootloaderVersionText() const override { return bootloaderVersion.c_str(); }
  void SetAttachedStartAddress(std::uint32_t address) override { startAddress = address; }
  std::uint32_t GetAttachedStartAddress() const override { return startAddress; }
  std::size_t GetFlashBlockCount() const override { return entered_ ? blocks.size() : 0; }
  FlashBlockNode GetFlashBlock(std::size_t index) const override {
    return index < GetFlashBlockCount() ? blocks[index] : FlashBlockNode{};
  }
  std::uint32_t GetFlashStartAddress() const override {
    std::uint32_t low = 0xFFFFFFFF;
    for (std::size_t i = 0; i < GetFlashBlockCount(); ++i) low = std::min(low, blocks[i].start);
    return low;
  }
  std::uint32_t GetFlashEndAddress() const override {
    std::uint32_t high = 0;
    for (std::size_t i = 0; i < GetFlashBlockCount(); ++i) high = std::max(high, blocks[i].end);
    return high;
  }
  bool LastOperationUnanswered() const override { return lastUnanswered_; }
  bool LinkGone() const override { return linkGone; }
  // A request of the instrument's own, outside the boot loader, was answered or not.
  void NoteRequest(bool answered) { lastUnanswered_ = !answered; }
  void SwitchBaudRate(std::uint32_t baudRate) override {
    journal.push_back({Op::kBaud, baudRate});
  }

 private:
  // The whole sector of a listed block that holds the address.
  std::optional<FlashBlockNode> SectorAt(std::uint32_t address) const {
    for (const auto& b : blocks) {
      if (b.segmentSize == 0 || address < b.start || address > b.end) continue;
      const std::uint64_t start = b.start + (std::uint64_t{address} - b.start) / b.segmentSize *
                                                b.segmentSize;
      const std::uint64_t end = start + b.segmentSize - 1;
      if (end > b.end) return std::nullopt;  // a partial tail is no sector
      return FlashBlockNode{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end),
                            b.segmentSize};
    }
    return std::nullopt;
  }

  bool entered_ = false;
  bool lastUnanswered_ = false;  // the last erase or entry went unanswered
};

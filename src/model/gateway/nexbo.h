#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/product/boot_loader.h"
#include "model/product/device_record.h"
#include "model/product/product.h"

// Model class of the wireless gateway, model family 24. It has no configuration of its own
// here: the program finds it, checks its link and upgrades its firmware through the boot
// loader. Its 27-command map runs by its own rules: a list stops at its first failure, and a
// "not supported" reply is a command the gateway lacks (5), whatever the table says.
class Nexbo : public Product, private BootLoader::Host {
 public:
  Nexbo();
  explicit Nexbo(const Product& probe);
  ~Nexbo() override;

  // ---- overrides of the base ----
  bool Identify() override;
  void ResetState() override;
  void FreeRecordList() override;
  void RegisterCommands() override;
  void CopyFrom(const Product& other) override;

  // ---- operations ----
  // 1 USB HID, 3 RS-232 serial port (0 without a link).
  int GetPortType() const;
  // Unlock, run and version: the version text, or null when the list failed.
  const char* ReadBootloaderVersion();
  bool ReadBusyAndProductId();
  bool CheckLink();
  bool ReadProductId();
  bool EnterBootloader();
  bool EraseBootloaderData(std::uint32_t address, std::uint16_t length);
  bool ReadBootloaderData(std::uint32_t address, std::uint16_t length);
  bool WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data);
  bool Search(bool bootloader);

  void SetSearchSink(SearchSink* sink) { searchSink_ = sink; }
  SearchSink* GetSearchSink() const { return searchSink_; }

  // ---- boot loader fields ----
  const BootLoader& GetBootLoader() const { return bootLoader_; }
  const char* GetBootloaderVersionText() const { return bootLoader_.GetVersionText(); }
  const char* GetBootloaderDescription() const { return bootLoader_.GetDescription(); }
  std::size_t GetFlashBlockCount() const { return bootLoader_.GetFlashBlockCount(); }
  std::uint32_t GetFlashBlockStart(std::size_t i) const { return bootLoader_.GetFlashBlockStart(i); }
  std::uint32_t GetFlashBlockEnd(std::size_t i) const { return bootLoader_.GetFlashBlockEnd(i); }
  std::uint32_t GetFlashBlockSegmentSize(std::size_t i) const {
    return bootLoader_.GetFlashBlockSegmentSize(i);
  }
  std::uint32_t GetFlashStartAddress() const { return bootLoader_.GetFlashStartAddress(); }
  std::uint32_t GetFlashEndAddress() const { return bootLoader_.GetFlashEndAddress(); }
  std::uint16_t GetBootloaderDataLength() const { return bootLoader_.GetLength(); }
  std::uint32_t GetEraseDelay() const { return bootLoader_.GetDelayMs(); }
  // The flash layout as the firmware upgrade sets it up (zeroed blocks appended up to i).
  void SetFlashBlockStart(std::uint8_t i, std::uint32_t value) { GetOrAddFlashBlock(i).start = value; }
  void SetFlashBlockEnd(std::uint8_t i, std::uint32_t value) { GetOrAddFlashBlock(i).end = value; }
  void SetFlashBlockSegmentSize(std::uint8_t i, std::uint32_t value) {
    GetOrAddFlashBlock(i).segmentSize = value;
  }
  FlashBlockNode& GetOrAddFlashBlock(std::uint8_t i) { return bootLoader_.GetOrAddFlashBlock(i); }

  // ---- send actions ----
  std::uint8_t BuildBootloaderDataRequest(int index);
  std::uint8_t BuildBootloaderWriteRequest(int index);

  // ---- response actions: 0 accepts, 7 rejects ----
  std::uint8_t ParseSn(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderLockResult(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderVersion(const std::uint8_t* payload, std::uint16_t length) override;
  std::uint8_t ParseFlashInformation(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderData(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseEraseBootloaderDataResult(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseWriteBootloaderDataResult(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseDeviceInformation(const std::uint8_t* payload, std::uint16_t length);
  std::uint8_t ParseBootloaderDescription(const std::uint8_t* payload, std::uint16_t length);

 private:
  template <typename Send, typename Response>
  void Bind(std::uint32_t uid, Send send, Response response) {
    RegisterHandler(uid, static_cast<CommandHandlers::SendAction>(send),
                    static_cast<CommandHandlers::ResponseAction>(response));
  }

  // What the boot loader borrows from this model.
  std::uint8_t RunBootCommands(std::span<const CommandStep> list) override {
    return ExecuteCommandList(list);
  }
  bool SleepOnLink(std::chrono::milliseconds duration) override { return Sleep(duration); }
  std::chrono::milliseconds ReportedDelayLimit() override { return FlashWaitLimit(); }
  void SetFlashWait(std::uint32_t ms) override;

  // Version and description texts, flash layout, address, data buffer and reported wait.
  BootLoader bootLoader_;
  SearchSink* searchSink_ = nullptr;
};

/*
 * Presents one model object to the image writer through the UpgradeTarget interface. Commands go
 * straight to the model, while the layout getters read the BootLoader object the model keeps and
 * tell only what is held there at that moment. A caller therefore sends the request first and
 * reads its values afterwards. The model is held by reference and must outlive the target.
 */
#pragma once

#include "model/firmware/upgrade_target.h"
#include "model/product/boot_loader.h"
#include "model/product/link_operation.h"

// The operations every model class offers under the same names: its boot loader
// commands, the Product run and identity operations and the layout its
// BootLoader keeps. The adapters of the model classes add what differs (boot
// loader probe, id query, speed switch).
template <class Model> class ModelUpgradeTarget : public UpgradeTarget {
public:
  explicit ModelUpgradeTarget(Model &model) : model_(model) {}

  bool RunApp() override { return model_.RunApp(); }
  bool RunAtStartAddress() override { return model_.RunAtStartAddress(); }
  // Goes through the model's EnterBootloader, so this is a command to the instrument and not a
  // mere getter.
  bool ReadBootloaderInfo() override { return model_.EnterBootloader(); }
  // The return value tells only whether the request succeeded; the size itself is fetched with
  // GetDataBufferSize.
  bool RequestBufferSize(std::uint32_t address, std::uint16_t length) override {
    return model_.ReadBootloaderData(address, length);
  }
  std::uint32_t GetDataBufferSize() const override {
    return Loader().GetLength();
  }
  bool ProductEraseData(std::uint32_t address, std::uint16_t length) override {
    return model_.EraseBootloaderData(address, length);
  }
  bool WriteBlock(std::uint32_t address, std::uint16_t length,
                  const std::uint8_t *data) override {
    return model_.WriteSector(address, length, data);
  }
  std::uint32_t GetWriteDelay() const override { return Loader().GetDelayMs(); }
  bool ProductIsReady() override { return model_.IsReady(); }
  const char *ReadAttachedVersion() override {
    return model_.ReadVersionNumber();
  }
  const char *GetAttachedVersion() const override {
    return model_.GetVersionNumber();
  }
  std::uint32_t GetAttachedProductId() const override {
    return model_.GetInstrumentId();
  }
  const char *GetBootloaderVersionText() const override {
    return Loader().GetVersionText();
  }
  void SetAttachedStartAddress(std::uint32_t address) override {
    model_.SetStartAddress(address);
  }
  std::uint32_t GetAttachedStartAddress() const override {
    return model_.GetStartAddress();
  }

  std::size_t GetFlashBlockCount() const override {
    return Loader().GetFlashBlockCount();
  }
  FlashBlockNode GetFlashBlock(std::size_t index) const override {
    const FlashBlockNode *block = Loader().GetFlashBlock(index);
    // A null block becomes a value-initialised node, so the caller gets a copy in either case and
    // has no pointer to check.
    return block != nullptr ? *block : FlashBlockNode{};
  }
  std::uint32_t GetFlashStartAddress() const override {
    return Loader().GetFlashStartAddress();
  }
  std::uint32_t GetFlashEndAddress() const override {
    return Loader().GetFlashEndAddress();
  }
  bool LastOperationUnanswered() const override {
    // Speaks of the model's latest command, so it has to be asked before another one is sent.
    return LinkOperation::LastCommandUnanswered(model_);
  }
  bool LinkGone() const override { return model_.LinkGone(); }
  std::chrono::milliseconds SilentFor() const override { return model_.SilentFor(); }
  std::chrono::milliseconds LongestStepWait() const override {
    return model_.LongestFlashWait();
  }

protected:
  // The way for derived targets to reach the model, which is private; it is const yet gives a
  // changeable model, since only the reference belongs to this object.
  Model &GetModel() const { return model_; }

private:
  const BootLoader &Loader() const { return model_.GetBootLoader(); }

  Model &model_;
};

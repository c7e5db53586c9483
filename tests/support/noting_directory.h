#pragma once

// A device directory without devices that notes, each time the window frees the device
// records, whether the worker that may still use them had ended.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "vornedlg/device_directory.h"

class NotingDirectory : public DeviceDirectory {
 public:
  explicit NotingDirectory(const std::atomic<bool>& workerEnded) : workerEnded_(workerEnded) {}

  Product* FindProductByPort(std::uint32_t) override { return nullptr; }
  DockedDevice FindSubDevice(std::uint32_t, std::uint32_t) override { return {}; }
  bool IsInfoRead(const Product&) override { return false; }
  int ModelSubType(const Product&) override { return 0; }
  std::uint32_t InstrumentId(const Product&) override { return 0; }
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product&) override { return std::nullopt; }
  void FreeDeviceRecords() override {
    ++frees;
    if (!workerEnded_) ++freesUnderTheWorker;
    if (onFree) onFree();
  }

  int frees = 0;
  int freesUnderTheWorker = 0;
  // Runs as the records go, inside the Search that frees them.
  std::function<void()> onFree;

 private:
  const std::atomic<bool>& workerEnded_;
};

#pragma once

#include <vector>

#include "model/product/product.h"
#include "model/tests_bytes.h"

// A Product with a few more commands bound, whose response action records each reply it is
// handed. Stands in for a model class.
class RecordingProduct : public Product {
 public:
  static constexpr std::uint32_t kInstalledSensors = 0x10000100;  // any reply length
  static constexpr std::uint32_t kSetSensorPid = 0x10001A00;       // no response action
  static constexpr std::uint32_t kSetSn = 0x10001800;              // no send action
  static constexpr std::uint32_t kMeasurementGas = 0x10011100;
  static constexpr std::uint32_t kWirelessModuleType = 0x10012D00;  // FF FF is not an error
  static constexpr std::uint32_t kLastErrorCode = 0x10FFFE00;
  static constexpr std::uint32_t kBurstLogData = 0x10FFF303;
  static constexpr std::uint32_t kSubDeviceCount = 0x10FFF500;

  RecordingProduct() { RegisterCommands(); }

  void RegisterCommands() override {
    Product::RegisterCommands();
    const auto record = static_cast<CommandHandlers::ResponseAction>(&RecordingProduct::Record);
    RegisterHandler(kInstalledSensors, &Product::SendEmptyRequest, record);
    RegisterHandler(kSetSensorPid, &Product::SendEmptyRequest, nullptr);
    RegisterHandler(kSetSn, nullptr, record);
    RegisterHandler(kMeasurementGas, &Product::SendEmptyRequest, record);
    RegisterHandler(kWirelessModuleType, &Product::SendEmptyRequest, record);
    RegisterHandler(kLastErrorCode, &Product::SendEmptyRequest, record);
    RegisterHandler(kBurstLogData, &Product::SendEmptyRequest, record);
    RegisterHandler(kSubDeviceCount, &Product::SendEmptyRequest, record);
  }

  std::uint8_t Record(const std::uint8_t* payload, std::uint16_t length) {
    replies.emplace_back(payload, payload + length);
    return rejectReplies ? 1 : 0;
  }

  std::vector<Bytes> replies;
  bool rejectReplies = false;
};

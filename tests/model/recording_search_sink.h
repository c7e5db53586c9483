#pragma once

#include <vector>

#include "model/product/device_record.h"

// Keeps what a search reports; the models stay with the test.
class RecordingSearchSink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override { found.push_back(record); }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<DeviceRecord> found;
  int noAnswers = 0;
};

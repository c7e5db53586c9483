// (uid, reply) pairs over every reply the calibration station's command map reads, with the log
// channel, record index and read option steered by the input: no action may read past its reply,
// and what the station keeps must stay within its tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "model/station/cal_station.h"
#include "model_reply_feeder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("XDG_CONFIG_HOME", "/nonexistent/dorod-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  NoWaitSleeper sleeper;
  CalStation station;
  station.SetSleeper(&sleeper);
  FeedReplies(station, data, size, [](CalStation& s, std::uint8_t steer) {
    s.SetLogChannel(steer & 7);
    s.SetLogReadOption((steer >> 3) & 3);
    s.SetLogRecordIndex(steer >> 5);
  });
  // The sub-device count is kept as the station sent it; every use of it is bounded by the slots.
  for (std::size_t position = 0; position <= CalStation::kSubDeviceSlots; ++position) {
    (void)station.GetSubDeviceName(position);
  }
  if (station.GetStationGasCount() > CalStation::kChannelCount * 8) std::abort();
  return 0;
}

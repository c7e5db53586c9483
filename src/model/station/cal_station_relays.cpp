// Whether a station answers, its docked positions and their relays, and its boot loader.
#include <glog/logging.h>

#include <chrono>
#include <cstdio>

#include "model/station/cal_station.h"
#include "protocol/byte_reader.h"

namespace {

// Identifies a station, keeps the table of its docked positions, switches their relays and reaches
// its boot loader. Identify fills subDeviceCount_ and subDeviceIds_, and the relay and name
// methods check positions against them, so it or ReadSubDevices has to succeed first. SetRelayOn
// leaves the chosen position in a field for SendRelayOn to put into the request. Starting the boot
// loader drops the link, so its response action also reconnects.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
// Inclusive, so 300 itself is allowed when the station reports more than 300 positions.
constexpr std::uint16_t kHighestPosition = 300;
constexpr int kReconnectTries = 10;
constexpr auto kAfterRunBootloader = std::chrono::milliseconds(1000);
constexpr auto kBetweenReconnects = std::chrono::milliseconds(300);

constexpr CommandStep kStationIdentifyList[] = {{0x10000000, "query busy status"},
                                         {0x10001500, "get product id"},
                                         {0x10001F00, "get product model"},
                                         {0x10002100, "get product name"},
                                         {0x10001700, "get sn"},
                                         {0x10004300, "get location name"}};
// The count has to come first, because ParseSubDeviceInfo checks the length of its answer against
// it.
constexpr CommandStep kSubDeviceList[] = {{0x10FFF500, "relay command - get sub device count"},
                                          {0x10FFF503, "relay command - get sub device info"}};
constexpr CommandStep kProductIdList[] = {{0x10000000, "query busy status"},
                                          {0x10001500, "get product id"}};

}  // namespace

// A station counts as identified only when its docked positions were read too, since searching
// them relies on the count.
bool CalStation::Identify() {
  if (ExecuteCommandList(kStationIdentifyList) != kProductOk) return false;
  return ReadSubDevices();
}

bool CalStation::ReadSubDevices() { return ExecuteCommandList(kSubDeviceList) == kProductOk; }

bool CalStation::SetRelayOn(std::uint16_t position) {
  // Positions start at 0: with four sub devices, 0 to 3 pass and 4 is refused without sending
  // anything or changing the selected position.
  if (position >= subDeviceCount_ || position > kHighestPosition) return false;
  selectedSubDevice_ = position;
  return RunOne(0x10FFF501, "relay command - set relay on") == kProductOk;
}

std::uint8_t CalStation::SetRelayOff() {
  // This returns 1 for success and 0 for failure, not a product result code, so callers compare it
  // with 0.
  return RunOne(0x10FFF502, "relay command - set relay off") == kProductOk ? 1 : 0;
}

std::uint8_t CalStation::GetSubDeviceId(std::size_t position) const {
  // A 0 is also the answer for a position outside the table, so it does not prove that the station
  // sent that id.
  return position < kSubDeviceSlots ? subDeviceIds_[position] : 0;
}

// The text is the id from the table in decimal, so an id of 7 gives "7". The caller receives its
// own string, which a later call does not change.
std::string CalStation::GetSubDeviceName(std::size_t position) {
  subDeviceName_.fill(0);
  if (position >= kSubDeviceSlots) {
    LOG(INFO) << "the sub device index " << position << " beyond default size " << kSubDeviceSlots;
    return {};
  }
  // Slots past the current count may still hold ids from an earlier, longer answer, so they are
  // not handed out.
  if (position >= subDeviceCount_) {
    LOG(INFO) << "the sub device index " << position << " beyond sub device count " << subDeviceCount_;
    return {};
  }
  std::snprintf(subDeviceName_.data(), subDeviceName_.size(), "%d", int{subDeviceIds_[position]});
  return subDeviceName_.data();
}

std::uint8_t CalStation::SendRelayOn(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, selectedSubDevice_);
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::ParseSubDeviceCount(Payload payload, std::uint16_t length) {
  if (!Holds(length, 4, "relay command - get sub device count")) return kReject;
  // The count is stored as it came, even above kSubDeviceSlots; the table's own limit is applied
  // where the ids are copied.
  subDeviceCount_ = ReadU16Be(payload + 3);
  return kAccept;
}

std::uint8_t CalStation::ParseSubDeviceInfo(Payload payload, std::uint16_t length) {
  if (length < 3) {
    LOG(INFO) << "the length of payload is " << length << " too short for command get sub device info";
    return kReject;
  }
  // One id byte per sub device follows the three leading bytes: four sub devices need exactly
  // seven bytes.
  if (length != 3u + subDeviceCount_) {
    LOG(INFO) << "the length of payload is " << length << " but sub device count is " << subDeviceCount_;
    return kReject;
  }
  // The copy is cut to the table's size so that a larger count cannot write past its end. Such an
  // answer is still refused below, but by then the first kSubDeviceSlots ids have been replaced.
  const std::size_t kept = std::min<std::size_t>(subDeviceCount_, kSubDeviceSlots);
  std::copy_n(payload + 3, kept, subDeviceIds_.begin());
  if (subDeviceCount_ > kSubDeviceSlots) {
    LOG(INFO) << "the sub_device_count is " << subDeviceCount_ << " out of sub_device_pos size";
    return kReject;
  }
  return kAccept;
}

std::uint8_t CalStation::ParseSetRelayOn(Payload payload, std::uint16_t length) {
  return ResultAt(payload, length, 3, "set relay on");
}

std::uint8_t CalStation::ParseSubCommandSetResult(Payload payload, std::uint16_t length) {
  return ResultAt(payload, length, 3, "set relay off");
}

// ---- boot loader ----

bool CalStation::QueryProductId() { return ExecuteCommandList(kProductIdList) == kProductOk; }

// A station's link needs no wake-up: the single-gas operations run their lists directly.
bool CalStation::EnterBootloader() { return SingleGas::EnterBootloader(); }

bool CalStation::EraseBootloaderData(std::uint32_t address, std::uint16_t length) {
  return SingleGas::EraseBootloaderData(address, length);
}

bool CalStation::ReadBootloaderData(std::uint32_t address, std::uint16_t length) {
  return SingleGas::ReadBootloaderData(address, length);
}

bool CalStation::WriteSector(std::uint32_t address, std::uint16_t length, const std::uint8_t* data) {
  if (length > BootLoader::kDataSize) {
    LOG(INFO) << "data buffer size " << BootLoader::kDataSize << " less than data length " << length
              << " in write sector";
  }
  // The boot loader refuses a sector longer than its buffer before anything is sent.
  return SingleGas::WriteSector(address, length, data);
}

// The station restarts into its boot loader and comes back as a new link, on every link kind.
std::uint8_t CalStation::ParseRunBootloader(Payload payload, std::uint16_t length) {
  // A refused command means no restart to wait for, so the link is left as it is.
  if (ResultAt(payload, length, 3, "run bootloader") != kAccept) return kReject;
  // The station needs time to go down and come back before the port is opened again.
  Sleep(kAfterRunBootloader);
  LOG(INFO) << "Reset USB connection";
  // With the first wait, ten failed tries sleep 1000 + 10 * 300 = 4000 ms in all, not counting the
  // port calls, and the caller is blocked for that time.
  for (int attempt = 0; attempt < kReconnectTries; ++attempt) {
    // Closing comes first because the old link is gone after the restart. If ClosePort fails,
    // OpenPort is skipped for that try.
    if (ClosePort() && OpenPort()) return kAccept;
    Sleep(kBetweenReconnects);
  }
  LOG(INFO) << "Failed to setup USB connection";
  // The verdict covers the station's answer, not the reconnect: an accepted result does not prove
  // that the link is open again.
  return kAccept;
}

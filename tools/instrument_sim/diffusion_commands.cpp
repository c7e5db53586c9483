/*
 * Gives the simulated diffusion detector its request handlers, which read and change the
 * InstrumentState passed in with each request. RegisterSettings covers the identity, mode, gas and
 * diagnostic requests, and RegisterLogs covers the event and datalog requests. Handlers check the
 * size of the data before they index into it, and a refused setting leaves the state as it was.
 * RegisterDiffusionCommands joins the two groups, replaces optional requests with an unsupported
 * answer where the extras say so, and adds the custom gas commands. The order of registration
 * matters, because some codes are registered twice.
 */
#include "diffusion_commands.h"

#include <algorithm>

#include "command_dispatcher.h"
#include "custom_gas_commands.h"
#include "log_replies.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::size_t kSerialChars = 12;
constexpr std::uint8_t kConfigurationMode = 8;
// Event records in one "get log data" reply.
constexpr std::size_t kEventsPerReply = 8;

// Registers a pair of requests for one byte of the diffusion state: the given code reads it and
// the next code writes it, so 0x010B reads the backlight and 0x010C sets it. The member pointer
// lets one pair of handlers serve different fields. The byte is stored without a range check.
void ByteSetting(CommandDispatcher& d, std::uint16_t get, std::uint8_t DiffusionState::*field) {
  d.Register(get, std::nullopt, [field](InstrumentState& s, const SimRequest& r) { return Status(r, s.diffusion.*field); });
  d.Register(static_cast<std::uint16_t>(get + 1), std::nullopt, [field](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1) return Status(r, kRefused);
    s.diffusion.*field = r.data[0];
    return Status(r, kAccepted);
  });
}

// Twelve letters and digits, padded with zeros on the left.
SimReply SerialNumber(InstrumentState& s, const SimRequest& r) {
  // Cutting first keeps the size at 12 or less, so the subtraction below cannot wrap. "A12" gains
  // nine zeros and becomes "000000000A12".
  std::string text = s.serialNumber.substr(0, kSerialChars);
  text.insert(0, kSerialChars - text.size(), '0');
  return One(CommandDispatcher::Reply(r, Bytes(text.begin(), text.end())));
}

// Configuration mode asked for at the slow rate: the detector answers, then moves to the fast
// rate.
SimReply SetRunningMode(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1 || r.data[0] > kConfigurationMode) return Status(r, kRefused);
  s.runMode = r.data[0];
  // The handler only raises a flag, so this acceptance can still go out at the slow rate. It
  // depends on requestBaud having been set for the current request; at the fast rate the mode
  // changes and the flag is left alone.
  if (s.runMode == kConfigurationMode && s.diffusion.requestBaud == DiffusionState::kSlowBaud) {
    s.diffusion.moveToFastBaud = true;
  }
  return Status(r, kAccepted);
}

// The current language first, then the others it offers.
SimReply Languages(InstrumentState& s, const SimRequest& r) {
  // With language 2 current and 0, 1, 2 offered, the reply is 2, 0, 1. Skipping the current one in
  // the loop keeps it from being listed twice, and an empty list still yields one byte.
  Bytes data = {s.diffusion.language};
  for (const std::uint8_t id : s.diffusion.languages) {
    if (id != s.diffusion.language) data.push_back(id);
  }
  return One(CommandDispatcher::Reply(r, data));
}

SimReply SensorDate(const SimRequest& r, const std::array<std::uint8_t, 4>& date) {
  return One(CommandDispatcher::Reply(r, date));
}

SimReply Gases(InstrumentState& s, const SimRequest& r) {
  Bytes data = {3};
  AppendU16(data, s.diffusion.calibrationGasId);
  AppendU16(data, s.diffusion.measurementGasId);
  return One(CommandDispatcher::Reply(r, data));
}

SimReply SetGases(InstrumentState& s, const SimRequest& r) {
  // The two gas ids sit at offsets 2 and 4; the two bytes before them are required for the size
  // but are not read.
  if (r.data.size() != 6) return Status(r, kRefused);
  s.diffusion.calibrationGasId = ReadU16Be(r.data.data() + 2);
  s.diffusion.measurementGasId = ReadU16Be(r.data.data() + 4);
  return Status(r, kAccepted);
}

// Event records from the start index: count, two unused bytes, then 32 bytes each.
SimReply EventData(InstrumentState& s, std::uint32_t from, const SimRequest& r) {
  const auto& events = s.diffusion.events;
  // Starting at or past the end gives a count of zero instead of a refusal. It also keeps the
  // subtraction below from wrapping.
  if (from >= events.size()) {
    const std::uint8_t none[] = {0, 0, 0};
    return One(CommandDispatcher::Reply(r, none));
  }
  // With 20 events and a start of 16, the last 4 records go out in 3 + 4 * 32 = 131 bytes.
  const std::size_t count = std::min(kEventsPerReply, events.size() - from);
  Bytes data = {static_cast<std::uint8_t>(count), 0, 0};
  for (std::size_t i = 0; i < count; ++i) data.insert(data.end(), events[from + i].begin(), events[from + i].end());
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type, uint32 record, count 1, packet index. A datalog reply carries count, total
// packets, packet index and the packet's bytes; count 0 when there is no such record.
SimReply LogData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 7) return One(CommandDispatcher::NotSupported());
  const std::uint32_t index = ReadU32Be(r.data.data() + 1);
  // Events are handled before the datalog range check because their index counts in a different
  // list. They come in groups, so the packet index is not used for them.
  if (r.data[0] == kEventBit) return EventData(s, index, r);
  const std::uint8_t packet = r.data[6];
  if (r.data[0] != kDatalogBit || index >= s.datalogRecords.size()) {
    const std::uint8_t none[] = {0, 0, 0};
    return One(CommandDispatcher::Reply(r, none));
  }
  // The index is known to be in range here. A configured odd reply takes the place of the regular
  // packet.
  if (auto odd = OddDatalogRecordReply(s, r, index)) return *odd;
  return DatalogPacketReply(r, s.datalogRecords[index], s.diffusion.logPacketSize, packet);
}

void RegisterSettings(CommandDispatcher& d) {
  d.Register(0x0017, std::nullopt, SerialNumber);
  d.Register(0x001E, std::nullopt, SetRunningMode);
  ByteSetting(d, 0x010B, &DiffusionState::backlight);
  ByteSetting(d, 0x010F, &DiffusionState::language);
  // This counts on the later registration of a code taking over from the one ByteSetting just
  // made, so that a read lists the languages while 0x0110 remains the one-byte setter.
  d.Register(0x010F, std::nullopt, Languages);
  ByteSetting(d, 0x0113, &DiffusionState::alarmModel);
  ByteSetting(d, 0x011D, &DiffusionState::policy);
  ByteSetting(d, 0x015D, &DiffusionState::timeDisplayFormat);
  ByteSetting(d, 0x0161, &DiffusionState::confidenceLed);
  ByteSetting(d, 0x0049, &DiffusionState::temperatureUnit);
  d.Register(0x0145, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.diffusion.gasLibraryVersion);
  });
  d.Register(0x0045, std::nullopt, [](InstrumentState&, const SimRequest& r) { return Status(r, 1); });
  d.Register(0x0101, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return SensorDate(r, s.diffusion.lastCalibration);
  });
  d.Register(0x0143, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return SensorDate(r, s.diffusion.lastBump);
  });
  d.Register(0x0111, std::nullopt, Gases);
  d.Register(0x0112, std::nullopt, SetGases);
  d.Register(0xFFF5, 0x00, [](InstrumentState&, const SimRequest& r) {
    const std::uint8_t none[] = {0, 0};
    return One(CommandDispatcher::Reply(r, none));
  });
  // The diagnostic lock is kept in the shared single-gas state. While it is closed, a read answers
  // the refusal code in place of the UI state.
  d.Register(0xFFF9, 0x07, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked) return Status(r, kRefused);
    return Status(r, s.diffusion.diagnosticUiState);
  });
  d.Register(0xFFF9, 0x06, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked || r.data.size() != 1) return Status(r, kRefused);
    s.diffusion.diagnosticUiState = r.data[0];
    return Status(r, kAccepted);
  });
}

void RegisterLogs(CommandDispatcher& d) {
  d.Register(0xFFF3, 0x00, [](InstrumentState& s, const SimRequest& r) {
    // The shared log helpers are handed this detector's own event list, since its events live in
    // the diffusion state.
    return RecordCountReply(s, r, s.diffusion.events);
  });
  d.Register(0xFFF3, 0x01, LogData);
  d.Register(0xFFF3, 0x02, [](InstrumentState& s, const SimRequest& r) {
    return ClearLogReply(s, r, s.diffusion.events);
  });
  d.Register(0xFFF3, 0x04, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.diffusion.datalogInterval);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0xFFF3, 0x05, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return Status(r, kRefused);
    // Only the stored setting changes; datalog records already present keep the interval they were
    // built with.
    s.diffusion.datalogInterval = ReadU16Be(r.data.data());
    return Status(r, kAccepted);
  });
}

}  // namespace

void RegisterDiffusionCommands(CommandDispatcher& dispatcher, const DiffusionExtras& extras) {
  RegisterSettings(dispatcher);
  const auto unsupported = [](InstrumentState&, const SimRequest&) { return One(CommandDispatcher::NotSupported()); };
  // These must follow RegisterSettings, whose policy handler would otherwise be registered last
  // and could answer for a detector that lacks the setting.
  if (!extras.policy) dispatcher.Register(0x011D, std::nullopt, unsupported);
  if (!extras.feature) dispatcher.Register(0x003B, std::nullopt, unsupported);
  RegisterLogs(dispatcher);
  // The explicit reference return type is needed: without it the lambda would return a copy, and a
  // gas that was set would not reach the instrument state.
  RegisterCustomGasCommands(dispatcher, [](InstrumentState& s) -> CustomGasImages& { return s.diffusion.customGases; });
}

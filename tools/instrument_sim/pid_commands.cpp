/*
 * Answers the requests of model family 10, mostly from the PidState inside InstrumentState. Three
 * registration helpers bind command codes, some with a second code, to handlers that read or
 * change that state and build the reply. A refused set leaves the state as it was. Some state is
 * shared between handlers: gasMode picks the form of both gas requests, and diagnosticEnable is
 * reached through two groups of commands. Events and sampling records come from PidState, but
 * datalog records come from the instrument state around it.
 */
#include "pid_commands.h"

#include <algorithm>
#include <span>

#include "command_dispatcher.h"
#include "custom_gas_commands.h"
#include "log_replies.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::size_t kSerialChars = 12;
constexpr std::uint8_t kSamplingBit = 0x08;
constexpr std::uint32_t kIdWithoutSamplingCount = 0x000A0005;

// A one-byte setting: the get answers it, the set takes a value up to `highest`.
void ByteSetting(CommandDispatcher& d, std::uint16_t get, std::uint8_t PidState::*field, std::uint8_t highest) {
  // The set command is the get code plus one, so 0x0105 reads the pump speed and 0x0106 writes it;
  // a new pair must follow that numbering. The lambdas keep the member pointer by value and apply
  // it to whatever state they are called with, so nothing here refers to a particular instrument.
  d.Register(get, std::nullopt, [field](InstrumentState& s, const SimRequest& r) { return Status(r, s.pid.*field); });
  d.Register(static_cast<std::uint16_t>(get + 1), std::nullopt,
             [field, highest](InstrumentState& s, const SimRequest& r) {
               // Zero is the lowest value by type, and a highest of 0xFF lets any single byte
               // through.
               if (r.data.size() != 1 || r.data[0] > highest) return Status(r, kRefused);
               s.pid.*field = r.data[0];
               return Status(r, kAccepted);
             });
}

// Twelve characters, padded with zeros on the left: this family has no filler byte.
SimReply SerialNumber(InstrumentState& s, const SimRequest& r) {
  // Cutting to twelve first keeps the subtraction below from going under zero. A serial number of
  // AB12 is sent as 00000000AB12, and a longer one loses its tail.
  std::string text = s.serialNumber.substr(0, kSerialChars);
  text.insert(0, kSerialChars - text.size(), '0');
  return One(CommandDispatcher::Reply(r, Bytes(text.begin(), text.end())));
}

constexpr std::uint8_t kGasFlagWithOption = 0x04;
constexpr std::uint8_t kSecondFormMeasurement = 5;

// The first form: one selector byte (0 measurement, 1 calibration), the id as a uint16. The
// second form (a detector with a gas option): 0 and 5 (measurement) or 6 (calibration); the
// reply is a flag byte, the id, a reserved byte and the gas option.
SimReply GetGas(InstrumentState& s, const SimRequest& r) {
  Bytes data;
  // The detector answers one form only, so a request in the other form is reported as not
  // supported.
  if (!s.pid.gasMode) {
    if (r.data.size() != 1 || r.data[0] > 1) return One(CommandDispatcher::NotSupported());
    AppendU16(data, r.data[0] == 0 ? s.pid.measurementGasId : s.pid.calibrationGasId);
    return One(CommandDispatcher::Reply(r, data));
  }
  if (r.data.size() != 2 || r.data[0] != 0 || r.data[1] < kSecondFormMeasurement || r.data[1] > kSecondFormMeasurement + 1) {
    return One(CommandDispatcher::NotSupported());
  }
  // With measurement gas 3 and gas option 1, the request 00 05 is answered by 04 00 03 00 01.
  data.push_back(kGasFlagWithOption);
  AppendU16(data, r.data[1] == kSecondFormMeasurement ? s.pid.measurementGasId : s.pid.calibrationGasId);
  data.push_back(0);
  data.push_back(*s.pid.gasMode);
  return One(CommandDispatcher::Reply(r, data));
}

// First form: selector (0 measurement, 1 calibration) and id; second form: 0, 1 (measurement)
// or 2 (calibration), id.
SimReply SetGas(InstrumentState& s, const SimRequest& r) {
  if (!s.pid.gasMode) {
    if (r.data.size() != 3 || r.data[0] > 1) return Status(r, kRefused);
    (r.data[0] == 0 ? s.pid.measurementGasId : s.pid.calibrationGasId) = ReadU16Be(r.data.data() + 1);
    return Status(r, kAccepted);
  }
  // The selectors differ from those of GetGas: measurement is 1 here and 5 there, calibration 2
  // here and 6 there. The request 00 02 00 04 makes gas 4 the calibration gas. The gas option
  // itself is not changed by this command.
  if (r.data.size() != 4 || r.data[0] != 0 || r.data[1] < 1 || r.data[1] > 2) return Status(r, kRefused);
  (r.data[1] == 1 ? s.pid.measurementGasId : s.pid.calibrationGasId) = ReadU16Be(r.data.data() + 2);
  return Status(r, kAccepted);
}

// Request: type mask. Reply: the types asked for that this detector keeps, one count each.
SimReply RecordCount(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  // Type bits other than these three are dropped, and the remaining mask leads the reply. The
  // counts follow in the fixed order datalog, event, sampling, so a reader needs the mask to tell
  // which count is which.
  const std::uint8_t mask = r.data[0] & (kDatalogBit | kEventBit | kSamplingBit);
  Bytes data = {mask};
  if ((mask & kDatalogBit) != 0) AppendU32(data, static_cast<std::uint32_t>(s.datalogRecords.size()));
  if ((mask & kEventBit) != 0) AppendU32(data, static_cast<std::uint32_t>(s.pid.events.size()));
  // Bits 12 to 15 of the product id are ignored in the comparison, so 0x000A0005 and 0x000A3005
  // both match. For those the sampling bit stays in the mask but no count follows it.
  if ((mask & kSamplingBit) != 0 && (s.productId & ~0xF000u) != kIdWithoutSamplingCount) {
    AppendU32(data, static_cast<std::uint32_t>(s.pid.samplingRecords.size()));
  }
  return One(CommandDispatcher::Reply(r, data));
}

// An event or sampling record travels whole in one packet.
SimReply OnePacketRecord(const SimRequest& r, std::span<const std::uint8_t> record) {
  // Count 1, one packet in total, packet index 0. The packet index of the request plays no part.
  Bytes data = {1, 1, 0};
  data.insert(data.end(), record.begin(), record.end());
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type, uint32 record, count 1, packet index. Reply: count, total packets, packet
// index, the packet's bytes; count 0 when there is no such record.
SimReply LogData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 7) return One(CommandDispatcher::NotSupported());
  const std::uint32_t index = ReadU32Be(r.data.data() + 1);
  const std::uint8_t packet = r.data[6];
  // An event or sampling index past the end falls through to the check for datalog records, fails
  // it by its type, and so gets the reply with count 0.
  if (r.data[0] == kEventBit && index < s.pid.events.size()) return OnePacketRecord(r, s.pid.events[index]);
  if (r.data[0] == kSamplingBit && index < s.pid.samplingRecords.size()) {
    return OnePacketRecord(r, s.pid.samplingRecords[index]);
  }
  if (r.data[0] != kDatalogBit || index >= s.datalogRecords.size()) {
    const std::uint8_t none[] = {0, 0, 0};
    return One(CommandDispatcher::Reply(r, none));
  }
  // Must come before the normal packet reply, since a record that is to be answered oddly replaces
  // it.
  if (auto odd = OddDatalogRecordReply(s, r, index)) return *odd;
  return DatalogPacketReply(r, s.datalogRecords[index], s.pid.logPacketSize, packet);
}

void RegisterSettings(CommandDispatcher& d) {
  d.Register(0x0017, std::nullopt, SerialNumber);
  ByteSetting(d, 0x0105, &PidState::pumpSpeed, 2);
  ByteSetting(d, 0x010B, &PidState::backlight, 2);
  ByteSetting(d, 0x010D, &PidState::lcdContrast, 100);
  ByteSetting(d, 0x010F, &PidState::language, 2);
  ByteSetting(d, 0x0113, &PidState::alarmModel, 1);
  ByteSetting(d, 0x0115, &PidState::manDownAlarm, 1);
  ByteSetting(d, 0x0117, &PidState::sensitivity, 2);
  ByteSetting(d, 0x0119, &PidState::motionlessTime, 0xFF);
  ByteSetting(d, 0x011B, &PidState::warningTime, 0xFF);
  // The same field is also read and written by the 0xFFF9 commands, so a change through either
  // route shows in the other.
  ByteSetting(d, 0x0109, &PidState::diagnosticEnable, 1);
  d.Register(0x0049, std::nullopt, [](InstrumentState& s, const SimRequest& r) { return Status(r, s.pid.temperatureUnit); });
  d.Register(0x004A, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // Not a ByteSetting, because only the two values 10 and 11 are valid rather than a range from
    // 0.
    if (r.data.size() != 1 || (r.data[0] != 10 && r.data[0] != 11)) return Status(r, kRefused);
    s.pid.temperatureUnit = r.data[0];
    return Status(r, kAccepted);
  });
  // Acknowledges any request and changes nothing.
  d.Register(0x0058, std::nullopt, [](InstrumentState&, const SimRequest& r) { return Status(r, kAccepted); });
  d.Register(0x0111, std::nullopt, GetGas);
  d.Register(0x0112, std::nullopt, SetGas);
  d.Register(0x0145, std::nullopt, [](InstrumentState& s, const SimRequest& r) { return Status(r, s.pid.gasLibraryVersion); });
  d.Register(0x0151, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // Echoes the first request byte, or 0 for an empty request, then gives the number of modules.
    // A request of 02 is answered by 02 00 with none fitted, and by 02 01 and the module byte
    // otherwise.
    Bytes data = {r.data.empty() ? std::uint8_t{0} : r.data[0], 0};
    if (s.pid.wirelessModule != 0) {
      data[1] = 1;
      data.push_back(s.pid.wirelessModule);
    }
    return One(CommandDispatcher::Reply(r, data));
  });
  // The explicit reference return type matters: without it the lambda would return a copy, and
  // written gases would not reach the state.
  RegisterCustomGasCommands(d, [](InstrumentState& s) -> CustomGasImages& { return s.pid.customGases; });
  d.Register(0x0181, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return One(CommandDispatcher::Reply(r, Bytes(s.pid.siteId.begin(), s.pid.siteId.end())));
  });
  d.Register(0x0182, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // The id has a fixed size, so the exact length check also keeps the copy below inside the
    // array.
    if (r.data.size() != s.pid.siteId.size()) return Status(r, kRefused);
    std::copy(r.data.begin(), r.data.end(), s.pid.siteId.begin());
    return Status(r, kAccepted);
  });
}

void RegisterDiagnosticStatus(CommandDispatcher& d) {
  d.Register(0xFFF9, 0x07, [](InstrumentState& s, const SimRequest& r) {
    // The unlock flag belongs to the single-gas state, not to PidState. A locked detector answers
    // 0, the same byte as one whose diagnostics are off.
    if (!s.singleGas.diagnosticUnlocked) return Status(r, kRefused);
    return Status(r, s.pid.diagnosticEnable != 0 ? 3 : 0);
  });
  d.Register(0xFFF9, 0x06, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked || r.data.size() != 1) return Status(r, kRefused);
    // Any nonzero byte is stored as 1, which keeps the field within the range its ByteSetting
    // allows.
    s.pid.diagnosticEnable = r.data[0] != 0 ? 1 : 0;
    return Status(r, kAccepted);
  });
}

void RegisterLogsAndRelay(CommandDispatcher& d) {
  d.Register(0xFFF3, 0x00, RecordCount);
  d.Register(0xFFF3, 0x01, LogData);
  d.Register(0xFFF3, 0x02, [](InstrumentState& s, const SimRequest& r) {
    return ClearLogReply(s, r, s.pid.events);
  });
  d.Register(0xFFF3, 0x04, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.pid.datalogInterval);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0xFFF3, 0x05, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return Status(r, kRefused);
    s.pid.datalogInterval = ReadU16Be(r.data.data());
    return Status(r, kAccepted);
  });
  d.Register(0xFFF5, 0x00, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.pid.subDevices);
    return One(CommandDispatcher::Reply(r, data));
  });
  // Request: the module's index from 0 as uint16.
  d.Register(0xFFF5, 0x01, [](InstrumentState& s, const SimRequest& r) {
    // With two sub devices the valid indexes are 0 and 1; they become relay channels 1 and 2. A
    // refused request leaves the current channel selected.
    if (r.data.size() != 2 || ReadU16Be(r.data.data()) >= s.pid.subDevices) return Status(r, kRefused);
    s.relayChannel = static_cast<std::uint8_t>(ReadU16Be(r.data.data()) + 1);
    return Status(r, kAccepted);
  });
  d.Register(0xFFF5, 0x03, [](InstrumentState& s, const SimRequest& r) {
    // Positions count from 1, unlike the index the select command takes. Three sub devices give 01
    // 02 03, and none gives an empty reply.
    Bytes positions;
    for (std::uint16_t i = 1; i <= s.pid.subDevices; ++i) positions.push_back(static_cast<std::uint8_t>(i));
    return One(CommandDispatcher::Reply(r, positions));
  });
}

}  // namespace

void RegisterPidCommands(CommandDispatcher& dispatcher) {
  RegisterSettings(dispatcher);
  RegisterDiagnosticStatus(dispatcher);
  RegisterLogsAndRelay(dispatcher);
}

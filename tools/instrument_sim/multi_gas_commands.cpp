/*
 * Answers identity, settings, relay and diagnostic requests for a simulated multi-gas detector by
 * reading and writing the shared InstrumentState. RegisterMultiGasCommands enters the handlers in
 * the dispatcher's table, and a handler then gets the state and one request and returns the reply.
 * Setters that take a value check the payload before storing, so a refused request leaves the old
 * value in place. The relay selection outlives its own request: it decides where a later serial
 * number write goes.
 */
#include "multi_gas_commands.h"

#include <algorithm>
#include <string>

#include "command_dispatcher.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::size_t kSerialChars = 12;
// The set accepts more characters than the get reports, so a serial of 13 to 31 characters is
// stored whole and cut only in the reply.
constexpr std::size_t kMaxSerialChars = 31;

// The characters go out as they are, without a length byte or terminator, so a caller that needs a
// fixed length must pad the text first.
SimReply Text(const SimRequest& r, const std::string& text) {
  return One(CommandDispatcher::Reply(r, Bytes(text.begin(), text.end())));
}

// A one-byte setting: the get answers it, the set takes a value from `lowest` to `highest`.
void ByteSetting(CommandDispatcher& d, std::uint16_t get, std::uint16_t set,
                 std::uint8_t MultiGasState::*field, std::uint8_t lowest, std::uint8_t highest) {
  // The member pointer is captured by value, which lets one pair of handlers serve different
  // fields. The get reports whatever is stored and does not apply the limits.
  d.Register(get, std::nullopt,
             [field](InstrumentState& s, const SimRequest& r) { return Status(r, s.multiGas.*field); });
  d.Register(set, std::nullopt, [field, lowest, highest](InstrumentState& s, const SimRequest& r) {
    // The length test must come first, since data[0] does not exist in an empty payload. Both
    // limits are inclusive: with 10 and 11, the values 9 and 12 are refused.
    if (r.data.size() != 1 || r.data[0] < lowest || r.data[0] > highest) return Status(r, kRefused);
    s.multiGas.*field = r.data[0];
    return Status(r, kAccepted);
  });
}

// Twelve letters or digits, zeros added on the left: the family takes no filler byte.
SimReply SerialNumber(InstrumentState& s, const SimRequest& r) {
  // Cutting to 12 first keeps the unsigned subtraction below from wrapping. "AB123" has 5
  // characters, so 7 zeros go in front and the reply is "0000000AB123".
  std::string text = s.serialNumber.substr(0, kSerialChars);
  text.insert(0, kSerialChars - text.size(), '0');
  return Text(r, text);
}

SimReply SetSerialNumber(InstrumentState& s, const SimRequest& r) {
  // The text ends at the first zero byte, or at the end of the payload if there is none. Bytes
  // after a zero are ignored.
  const std::string text(r.data.begin(), std::find(r.data.begin(), r.data.end(), std::uint8_t{0}));
  if (text.empty() || text.size() > kMaxSerialChars) return Status(r, kRefused);
  // With a sensor module selected the serial number is the module's.
  if (s.relayChannel != 0 && s.relayChannel <= s.multiGas.sensorSerials.size()) {
    // relayChannel counts from one and 0 means no selection, so channel 2 writes entry 1, the one
    // SensorSerialNumber returns for request byte 1. A channel past the end of the list falls
    // through to the instrument's own serial number.
    s.multiGas.sensorSerials[s.relayChannel - 1] = text;
  } else {
    s.serialNumber = text;
  }
  return Status(r, kAccepted);
}

SimReply SensorSerialNumber(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1 || r.data[0] >= s.multiGas.sensorSerials.size()) {
    return One(CommandDispatcher::NotSupported());
  }
  // Twelve bytes, zero-padded, as the command's reply length is fixed.
  std::string text = s.multiGas.sensorSerials[r.data[0]].substr(0, kSerialChars);
  text.resize(kSerialChars, '\0');
  return Text(r, text);
}

SimReply ModuleVersion(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1 || r.data[0] >= s.multiGas.moduleVersions.size()) {
    return One(CommandDispatcher::NotSupported());
  }
  // The version is sent at its stored length, unlike the fixed twelve bytes of a sensor serial.
  return Text(r, s.multiGas.moduleVersions[r.data[0]]);
}

SimReply Language(InstrumentState& s, const SimRequest& r) {
  Bytes data = {s.multiGas.language};
  // The current language leads the reply and is skipped here so that it is not listed twice. With
  // language 2 and the list 1, 2, 3 the reply is 2, 1, 3.
  for (const std::uint8_t code : s.multiGas.languages) {
    if (code != s.multiGas.language) data.push_back(code);
  }
  return One(CommandDispatcher::Reply(r, data));
}

SimReply SetLanguage(InstrumentState& s, const SimRequest& r) {
  const auto& offered = s.multiGas.languages;
  if (r.data.size() != 1 || std::find(offered.begin(), offered.end(), r.data[0]) == offered.end()) {
    return Status(r, kRefused);
  }
  s.multiGas.language = r.data[0];
  return Status(r, kAccepted);
}

SimReply Feature(InstrumentState& s, const SimRequest& r) {
  Bytes data;
  AppendU32(data, s.multiGas.feature);
  return One(CommandDispatcher::Reply(r, data));
}

SimReply SetFeature(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 4) return Status(r, kRefused);
  s.multiGas.feature = ReadU32Be(r.data.data());
  return Status(r, kAccepted);
}

SimReply PumpSttThreshold(InstrumentState& s, const SimRequest& r) {
  Bytes data;
  for (const std::uint32_t value : s.multiGas.pumpSttThreshold) AppendU32(data, value);
  return One(CommandDispatcher::Reply(r, data));
}

// Sub devices behind the relay: the count, the selection (uint16) and what is selected.
void RegisterRelay(CommandDispatcher& d) {
  d.Register(0xFFF5, 0x00, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.multiGas.subDeviceCount);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0xFFF5, 0x01, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return Status(r, kRefused);
    const std::uint16_t index = ReadU16Be(r.data.data());
    if (index >= s.multiGas.subDeviceCount) return Status(r, kRefused);
    // One is added so that 0 stays free for no selection: index 0 is stored as channel 1.
    s.relayChannel = static_cast<std::uint8_t>(index + 1);
    return Status(r, kAccepted);
  });
  d.Register(0xFFF5, 0x03, [](InstrumentState& s, const SimRequest& r) {
    // The count is narrowed to one byte here, while subcommand 0x00 sends it in 16 bits.
    const Bytes data = {static_cast<std::uint8_t>(s.multiGas.subDeviceCount), s.relayChannel};
    return One(CommandDispatcher::Reply(r, data));
  });
}

// Unlock (access code), lock, and the diagnostic-mode user-interface status.
void RegisterDiagnostic(CommandDispatcher& d) {
  d.Register(0xFFF9, 0x00, [](InstrumentState& s, const SimRequest& r) {
    // The sizes are compared before std::equal, which takes its length from the request alone and
    // would run past a shorter access code. With no access code stored, nothing matches.
    const bool match = s.accessCode && r.data.size() == s.accessCode->size() &&
                       std::equal(r.data.begin(), r.data.end(), s.accessCode->begin());
    return Status(r, match ? kAccepted : kRefused);
  });
  d.Register(0xFFF9, 0x01, [](InstrumentState&, const SimRequest& r) { return Status(r, kAccepted); });
  d.Register(0xFFF9, 0x06, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1) return Status(r, kRefused);
    s.multiGas.diagnosticUiState = r.data[0];
    return Status(r, kAccepted);
  });
  d.Register(0xFFF9, 0x07, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.multiGas.diagnosticUiState);
  });
}

void RegisterSettings(CommandDispatcher& d) {
  // A range of 0 to 255 lets any byte through, so only a wrong payload length is refused.
  ByteSetting(d, 0x0033, 0x0034, &MultiGasState::alarmDevice, 0, 255);
  ByteSetting(d, 0x0113, 0x0114, &MultiGasState::alarmModel, 0, 1);
  ByteSetting(d, 0x010B, 0x010C, &MultiGasState::backlight, 0, 2);
  ByteSetting(d, 0x010D, 0x010E, &MultiGasState::lcdContrast, 0, 100);
  ByteSetting(d, 0x0127, 0x0128, &MultiGasState::lcdRotate, 0, 1);
  ByteSetting(d, 0x0049, 0x004A, &MultiGasState::temperatureUnit, 10, 11);
  ByteSetting(d, 0x0105, 0x0106, &MultiGasState::pumpSpeed, 0, 3);
  ByteSetting(d, 0x0115, 0x0116, &MultiGasState::manDownAlarm, 0, 1);
  ByteSetting(d, 0x0117, 0x0118, &MultiGasState::sensitivity, 0, 2);
  ByteSetting(d, 0x0119, 0x011A, &MultiGasState::motionlessTime, 0, 255);
  ByteSetting(d, 0x011B, 0x011C, &MultiGasState::warningTime, 0, 255);
  ByteSetting(d, 0x011D, 0x011E, &MultiGasState::policy, 0, 255);
  ByteSetting(d, 0x014F, 0x0150, &MultiGasState::rtdEnable, 0, 1);
  // ByteSetting has just registered a get under this same code. This handler must come after it,
  // as it adds the case where the instrument does not answer the command at all.
  d.Register(0x014F, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (!s.multiGas.rtdAnswered) return One(CommandDispatcher::NotSupported());
    return Status(r, s.multiGas.rtdEnable);
  });
  ByteSetting(d, 0x015D, 0x015E, &MultiGasState::timeDisplayFormat, 0, 1);
  ByteSetting(d, 0x015B, 0x015C, &MultiGasState::passwordAuthMode, 0, 1);
  ByteSetting(d, 0x0161, 0x0162, &MultiGasState::confidenceLedInterval, 0, 255);
  d.Register(0x010F, std::nullopt, Language);
  d.Register(0x0110, std::nullopt, SetLanguage);
  d.Register(0x003B, std::nullopt, Feature);
  d.Register(0x003C, std::nullopt, SetFeature);
  d.Register(0x015F, std::nullopt, PumpSttThreshold);
  d.Register(0x0145, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.multiGas.gasLibraryVersion);
  });
  d.Register(0x005A, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // Only the number of restores is kept; the settings themselves stay as they are.
    ++s.multiGas.defaultConfigurationRestores;
    return Status(r, kAccepted);
  });
}

}  // namespace

void RegisterMultiGasCommands(CommandDispatcher& dispatcher) {
  dispatcher.Register(0x0017, std::nullopt, SerialNumber);
  dispatcher.Register(0x0018, std::nullopt, SetSerialNumber);
  dispatcher.Register(0x0029, std::nullopt, SensorSerialNumber);
  dispatcher.Register(0x0159, std::nullopt, ModuleVersion);
  RegisterRelay(dispatcher);
  RegisterDiagnostic(dispatcher);
  RegisterSettings(dispatcher);
}

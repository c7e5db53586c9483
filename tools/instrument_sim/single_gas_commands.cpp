/*
 * Answers the configuration and diagnostic commands of a single-gas detector from the state of the
 * instrument passed with each request. RegisterSingleGasCommands enters the handlers in a
 * dispatcher's table by command code and, for 0xFFF9, by sub code; the dispatcher then hands a
 * handler the request and sends back what it returns. Setters that take a value check its size
 * before storing anything, so the getters keep reading the old value after a refusal. Three of the
 * 0xFFF9 commands also depend on order: they are refused until sub code 0x00 has set
 * diagnosticUnlocked.
 */
#include "single_gas_commands.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "command_dispatcher.h"
#include "reply_bytes.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kPasswordMax = 10;
// 8 bytes of name followed by 5 bytes of id, the split SetCurrentUser copies.
constexpr std::size_t kUserRecordBytes = 13;
constexpr std::uint8_t kRunModePowerOff = 5;
constexpr std::uint16_t kKnownParameterBits = 0x01FF;  // bits 9-15 hold no parameter

SimReply U32Reply(const SimRequest& request, std::uint32_t value) {
  Bytes data;
  AppendU32(data, value);
  return One(CommandDispatcher::Reply(request, data));
}

// A setter of one fixed-size value: refused unless the data has exactly that size.
template <typename T>
SimHandler SetNumber(T SingleGasState::*field) {
  // The handler captures only the member pointer, so it works on whichever instrument it is called
  // with. Bytes are taken high byte first: 01 2C for a two-byte field gives 0x012C, or 300. The
  // accumulator is 32 bits wide, so T must not be larger than that.
  return [field](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != sizeof(T)) return Status(r, kRefused);
    std::uint32_t value = 0;
    for (const std::uint8_t b : r.data) value = value << 8 | b;
    s.singleGas.*field = static_cast<T>(value);
    return Status(r, kAccepted);
  };
}

// The count is a single byte ahead of the two-byte ids. The diagnostic command leaves it out
// because sub code 0x0A reports the count separately.
SimReply SensorIds(const SimRequest& r, const SingleGasState& g, bool withCount) {
  Bytes data;
  if (withCount) data.push_back(static_cast<std::uint8_t>(g.sensorIds.size()));
  for (const std::uint16_t id : g.sensorIds) AppendU16(data, id);
  return One(CommandDispatcher::Reply(r, data));
}

// Request: sensor index, u16 mask. Reply: the mask, then 4 bytes per set bit in bit order.
SimReply GetSensorParameters(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 3) return One(CommandDispatcher::NotSupported());
  // The reply carries the reduced mask, not the requested one, so the receiver can tell which
  // values follow. Asking for 0x0021 when returnedMask is 0x0001 gives mask 0x0001 and one value,
  // 6 bytes in all.
  const std::uint16_t mask = ReadU16Be(r.data.data() + 1) & s.singleGas.returnedMask;
  const auto& parameters = s.singleGas.ParametersOf(r.data[0]);
  Bytes data;
  AppendU16(data, mask);
  for (int bit = 0; bit < 16; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    // Bits 9-15 have no stored entry but still send a zero, which keeps the reply at 4 bytes per
    // set bit and the index within 0-8.
    AppendU32(data, bit < 9 ? parameters[static_cast<std::size_t>(bit)] : 0);
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: sensor index, u16 mask, 4 bytes per set bit. Only parameters 0-8 are known.
SimReply SetSensorParameters(InstrumentState& s, const SimRequest& r) {
  // Must come first, since the mask is read from bytes 1 and 2.
  if (r.data.size() < 3) return Status(r, kRefused);
  const std::uint16_t mask = ReadU16Be(r.data.data() + 1);
  // The length has to match the mask exactly before the first write, so a refused request changes
  // no parameter. Mask 0x0005 has two bits set and needs 3 + 4 * 2 = 11 bytes.
  if ((mask & ~kKnownParameterBits) != 0 ||
      r.data.size() != 3 + 4 * static_cast<std::size_t>(std::popcount(mask))) {
    return Status(r, kRefused);
  }
  const std::uint8_t* value = r.data.data() + 3;
  auto& parameters = s.singleGas.WritableParametersOf(r.data[0]);
  for (int bit = 0; bit < 9; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    parameters[static_cast<std::size_t>(bit)] = ReadU32Be(value);
    // Advances only for set bits, because the values are packed without gaps: with mask 0x0005 the
    // second value goes to parameter 2.
    value += 4;
  }
  return Status(r, kAccepted);
}

// Sends a length byte and then the characters, the same layout SetPassword accepts.
SimReply GetPassword(InstrumentState& s, const SimRequest& r) {
  Bytes data{static_cast<std::uint8_t>(s.singleGas.password.size())};
  data.insert(data.end(), s.singleGas.password.begin(), s.singleGas.password.end());
  return One(CommandDispatcher::Reply(r, data));
}

SimReply SetPassword(InstrumentState& s, const SimRequest& r) {
  // The empty test has to precede the reads of the length byte. A lone zero byte passes all the
  // checks and clears the password; the longest request is 11 bytes, a length of 10 and ten
  // characters.
  if (r.data.empty() || r.data[0] > kPasswordMax || r.data.size() != 1u + r.data[0]) {
    return Status(r, kRefused);
  }
  const auto text = r.data.subspan(1);
  if (!std::all_of(text.begin(), text.end(), [](std::uint8_t c) { return std::isalnum(c) != 0; })) {
    return Status(r, kRefused);
  }
  s.singleGas.password.assign(text.begin(), text.end());
  return Status(r, kAccepted);
}

SimReply GetTimeInAlarm(InstrumentState& s, const SimRequest& r) {
  Bytes data{static_cast<std::uint8_t>(s.singleGas.timeInAlarm.size())};
  for (const std::uint32_t value : s.singleGas.timeInAlarm) AppendU32(data, value);
  return One(CommandDispatcher::Reply(r, data));
}

// wideIntervals selects two bytes or one per interval, here and in SetIntervals, so both must
// follow the same flag. The reply has no sensor index, unlike the set request.
SimReply GetIntervals(InstrumentState& s, const SimRequest& r) {
  const SingleGasState& g = s.singleGas;
  Bytes data;
  if (g.wideIntervals) {
    AppendU16(data, g.bumpInterval);
    AppendU16(data, g.calInterval);
  } else {
    data.push_back(static_cast<std::uint8_t>(g.bumpInterval));
    data.push_back(static_cast<std::uint8_t>(g.calInterval));
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: sensor index, then both intervals in the width this instrument uses.
SimReply SetIntervals(InstrumentState& s, const SimRequest& r) {
  SingleGasState& g = s.singleGas;
  // The index byte counts towards the size but selects nothing, as one pair of intervals is held
  // for the whole instrument.
  if (r.data.size() != (g.wideIntervals ? 5u : 3u)) return Status(r, kRefused);
  if (g.wideIntervals) {
    g.bumpInterval = ReadU16Be(r.data.data() + 1);
    g.calInterval = ReadU16Be(r.data.data() + 3);
  } else {
    g.bumpInterval = r.data[1];
    g.calInterval = r.data[2];
  }
  return Status(r, kAccepted);
}

SimReply GetCurrentUser(InstrumentState& s, const SimRequest& r) {
  Bytes data(s.singleGas.userName.begin(), s.singleGas.userName.end());
  data.insert(data.end(), s.singleGas.userIdBcd.begin(), s.singleGas.userIdBcd.end());
  return One(CommandDispatcher::Reply(r, data));
}

SimReply SetCurrentUser(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != kUserRecordBytes) return Status(r, kRefused);
  std::copy_n(r.data.begin(), 8, s.singleGas.userName.begin());
  std::copy_n(r.data.begin() + 8, 5, s.singleGas.userIdBcd.begin());
  return Status(r, kAccepted);
}

void RegisterConfiguration(CommandDispatcher& d) {
  d.Register(0x0001, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return SensorIds(r, s.singleGas, true);
  });
  // Reads entry 5 directly, without the sensor index or the returnedMask filter that 0x001B
  // applies.
  d.Register(0x0003, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return U32Reply(r, s.singleGas.parameters[5]);
  });
  d.Register(0x001B, std::nullopt, GetSensorParameters);
  d.Register(0x001C, std::nullopt, SetSensorParameters);
  d.Register(0x0033, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.singleGas.alarmDevice);
  });
  d.Register(0x0034, std::nullopt, SetNumber(&SingleGasState::alarmDevice));
  d.Register(0x0035, std::nullopt, GetPassword);
  d.Register(0x0036, std::nullopt, SetPassword);
  d.Register(0x0039, std::nullopt, GetTimeInAlarm);
  d.Register(0x003B, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return U32Reply(r, s.singleGas.feature);
  });
  d.Register(0x003C, std::nullopt, SetNumber(&SingleGasState::feature));
  // Restores only the fields listed here from a default-constructed state. The password, current
  // user, sensor ids and wideIntervals keep their values, so the interval commands do not change
  // width after a reset.
  d.Register(0x005A, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const SingleGasState defaults;
    s.singleGas.parameters = defaults.parameters;
    s.singleGas.alarmDevice = defaults.alarmDevice;
    s.singleGas.feature = defaults.feature;
    s.singleGas.silenceMode = defaults.silenceMode;
    s.singleGas.bumpInterval = defaults.bumpInterval;
    s.singleGas.calInterval = defaults.calInterval;
    s.singleGas.confidenceBeepInterval = defaults.confidenceBeepInterval;
    return Status(r, kAccepted);
  });
  d.Register(0x011F, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return U32Reply(r, s.singleGas.remainLifeTime);
  });
  d.Register(0x0121, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.singleGas.silenceMode);
  });
  d.Register(0x0122, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // The mode is the second byte and must be 0 or 1; the first is required but not looked at.
    if (r.data.size() != 2 || r.data[1] > 1) return Status(r, kRefused);
    s.singleGas.silenceMode = r.data[1];
    return Status(r, kAccepted);
  });
  d.Register(0x0123, std::nullopt, GetIntervals);
  d.Register(0x0124, std::nullopt, SetIntervals);
  d.Register(0x012B, std::nullopt, GetCurrentUser);
  d.Register(0x012C, std::nullopt, SetCurrentUser);
  d.Register(0x014B, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.singleGas.confidenceBeepInterval);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x014C, std::nullopt, SetNumber(&SingleGasState::confidenceBeepInterval));
}

void RegisterDiagnostic(CommandDispatcher& d) {
  // With no access code configured nothing matches, and that test also guards the dereferences
  // after it. The result is stored either way, so a wrong code locks an instrument that was
  // already unlocked.
  d.Register(0xFFF9, 0x00, [](InstrumentState& s, const SimRequest& r) {
    const bool match = s.accessCode && r.data.size() == s.accessCode->size() &&
                       std::equal(r.data.begin(), r.data.end(), s.accessCode->begin());
    s.singleGas.diagnosticUnlocked = match;
    return Status(r, match ? kAccepted : kRefused);
  });
  d.Register(0xFFF9, 0x01, [](InstrumentState& s, const SimRequest& r) {
    s.singleGas.diagnosticUnlocked = false;
    return Status(r, kAccepted);
  });
  // Uses up the unlock, so a second request needs the code again. It only raises sleepRequested
  // and still returns an accepted reply.
  d.Register(0xFFF9, 0x08, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked) return Status(r, kRefused);
    s.singleGas.diagnosticUnlocked = false;
    s.singleGas.sleepRequested = true;
    return Status(r, kAccepted);
  });
  // The count travels in the status byte itself.
  d.Register(0xFFF9, 0x0A, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked) return Status(r, kRefused);
    return Status(r, static_cast<std::uint8_t>(s.singleGas.sensorIds.size()));
  });
  d.Register(0xFFF9, 0x0C, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked) return Status(r, kRefused);
    return SensorIds(r, s.singleGas, false);
  });
  // Takes modes 0 to 8 without the diagnostic unlock. Mode 5 is stored like the others and also
  // raises sleepRequested, as sub code 0x08 does.
  d.Register(0x001E, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1 || r.data[0] > 8) return Status(r, kRefused);
    s.runMode = r.data[0];
    if (s.runMode == kRunModePowerOff) s.singleGas.sleepRequested = true;
    return Status(r, kAccepted);
  });
}

}  // namespace

// Both ranges include their ends: 4 and 17 match, 5 and 16 do not.
bool IsSingleGasFamily(int family) {
  return (family >= 1 && family <= 4) || (family >= 17 && family <= 20);
}

void RegisterSingleGasCommands(CommandDispatcher& dispatcher) {
  RegisterConfiguration(dispatcher);
  RegisterDiagnostic(dispatcher);
}

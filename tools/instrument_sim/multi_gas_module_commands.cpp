/*
 * Simulates the sensor modules of a multi-gas detector: relay selection, module identity, sensor
 * settings, users and radio, and builds their default state. The relay handlers keep a module and
 * half selection in MultiGasModuleState, and Selected turns it into the module whose identity
 * later requests report, or into the instrument itself. Sensor requests mostly go another way,
 * naming a sensor by its position in the first data byte, which SensorOf resolves.
 * DefaultMultiGasModules supplies the state these handlers work on.
 */
#include "multi_gas_module_commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "command_dispatcher.h"
#include "custom_gas_commands.h"
#include "reply_bytes.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kSerialBytes = 12;
constexpr std::size_t kPasswordMax = 10;
constexpr std::size_t kTeamUserBytes = 8;
constexpr std::size_t kInstrumentUserNameBytes = 19;
constexpr std::size_t kDisplayNameBytes = 6;
constexpr std::uint8_t kDecimalsBit = 7;
constexpr std::uint8_t kUnitBit = 8;

SimReply Unsupported() { return One(CommandDispatcher::NotSupported()); }

// Longer text is cut to the size and shorter text is filled with zero bytes. Text that fills the
// field exactly has no terminator, so readers must go by the field's length.
Bytes Padded(const std::string& text, std::size_t size) {
  Bytes bytes(size, 0);
  std::copy_n(text.begin(), std::min(text.size(), size), bytes.begin());
  return bytes;
}

// The sensor a per-sensor request names in its first data byte.
SimMultiGasSensor* SensorOf(InstrumentState& s, const SimRequest& r) {
  // The empty test guards data[0]. A null result covers both a missing index and an unknown
  // sensor; gets answer it as unsupported and sets as refused.
  if (r.data.empty() || r.data[0] >= s.multiGasModules.sensors.size()) return nullptr;
  return &s.multiGasModules.sensors[r.data[0]];
}

// The module or half the relay has selected, if any.
const SimSensorModule* Selected(const MultiGasModuleState& m) {
  // While the relay is settling nothing counts as selected, so identity requests are answered for
  // the instrument although the selection is already stored.
  if (!m.selectedModule || m.relaySettling) return nullptr;
  // The stored indexes are used unchecked here because the select command checked them. Code that
  // shortens the module list must reset the selection as well.
  const SimSensorModule& module = m.modules[*m.selectedModule];
  if (!m.selectedHalf) return &module;
  return &module.halves[*m.selectedHalf];
}

// ---- relay and module identity ----

void RegisterRelay(CommandDispatcher& d) {
  d.Register(0xFFF5, 0x00, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, static_cast<std::uint16_t>(s.multiGasModules.modules.size()));
    return One(CommandDispatcher::Reply(r, data));
  });
  // The first selection picks a module, a second one inside a dual module picks its half.
  d.Register(0xFFF5, 0x01, [](InstrumentState& s, const SimRequest& r) {
    auto& m = s.multiGasModules;
    if (r.data.size() != 2) return Status(r, kRefused);
    const std::size_t index = ReadU16Be(r.data.data());
    // A half is expected only while a dual module is selected without one. With the default
    // modules, index 1 picks the dual module, index 0 then picks its first half, and a further
    // index 2 picks module 2. A refused half leaves the dual module waiting, and only subcommand
    // 0x02 leaves it without choosing a half.
    if (m.selectedModule && !m.modules[*m.selectedModule].halves.empty() && !m.selectedHalf) {
      if (index >= m.modules[*m.selectedModule].halves.size()) return Status(r, kRefused);
      m.selectedHalf = index;
      return Status(r, kAccepted);
    }
    if (index >= m.modules.size()) return Status(r, kRefused);
    m.selectedModule = index;
    // A half chosen in an earlier dual module must not carry over to the new one, which may have
    // no halves.
    m.selectedHalf.reset();
    // Stored one-based, with 0 for no selection. Choosing a half does not change it, so it keeps
    // naming the outer module.
    s.relayChannel = static_cast<std::uint8_t>(index + 1);
    return Status(r, kAccepted);
  });
  d.Register(0xFFF5, 0x02, [](InstrumentState& s, const SimRequest& r) {
    s.multiGasModules.selectedModule.reset();
    s.multiGasModules.selectedHalf.reset();
    s.relayChannel = 0;
    return Status(r, kAccepted);
  });
  d.Register(0x0015, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const SimSensorModule* module = Selected(s.multiGasModules);
    Bytes data;
    AppendU32(data, module ? module->productId : s.productId);
    return One(CommandDispatcher::Reply(r, data));
  }, true);
  d.Register(0x0017, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const SimSensorModule* module = Selected(s.multiGasModules);
    // Zero bytes fill the end of the field here, while SerialNumber in multi_gas_commands.cpp puts
    // '0' characters in front for the same command code.
    return One(CommandDispatcher::Reply(r, Padded(module ? module->serialNumber : s.serialNumber,
                                                   kSerialBytes)));
  });
  d.Register(0x0023, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const SimSensorModule* module = Selected(s.multiGasModules);
    const std::string& text = module ? module->version : s.versionNumber;
    return One(CommandDispatcher::Reply(r, Bytes(text.begin(), text.end())));
  });
}

// ---- sensors ----

SimReply SensorParameters(InstrumentState& s, const SimRequest& r) {
  SimMultiGasSensor* sensor = SensorOf(s, r);
  if (sensor == nullptr || r.data.size() != 3) return Unsupported();
  const std::uint16_t mask = ReadU16Be(r.data.data() + 1);
  Bytes data;
  AppendU16(data, mask);
  // Values follow in rising bit order, four bytes each, and the echoed mask tells the reader which
  // ones they are. Bits beyond the stored parameters are answered with 0 so that the length still
  // matches the mask: 0x0401 gives parameter 0 and then a zero, 10 bytes in all.
  for (unsigned bit = 0; bit < 16; ++bit) {
    if ((mask >> bit & 1u) == 0) continue;
    AppendU32(data, bit < sensor->parameters.size() ? sensor->parameters[bit] : 0);
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: sensor, mask, then 4 bytes per set bit except bits 6 and 7.
SimReply SetSensorParameters(InstrumentState& s, const SimRequest& r) {
  SimMultiGasSensor* sensor = SensorOf(s, r);
  if (sensor == nullptr || r.data.size() < 3) return Status(r, kRefused);
  const std::uint16_t mask = ReadU16Be(r.data.data() + 1);
  std::size_t at = 3;
  // The changes go into a copy, so a request that proves too short or too long halfway through
  // leaves the sensor as it was.
  std::array<std::uint32_t, 10> values = sensor->parameters;
  for (unsigned bit = 0; bit < values.size(); ++bit) {
    // Bits 6 and 7 take no bytes from the request and keep their values, although the get does
    // report them. Mask 0x0083 sets bits 0, 1 and 7, so the request is 3 + 2 * 4 = 11 bytes long.
    if ((mask >> bit & 1u) == 0 || bit == 6 || bit == kDecimalsBit) continue;
    if (at + 4 > r.data.size()) return Status(r, kRefused);
    values[bit] = ReadU32Be(r.data.data() + at);
    at += 4;
  }
  // Leftover bytes mean that the mask and the values disagree. Mask bits 10 to 15 are not visited
  // by the loop, so data sent for them is refused here.
  if (at != r.data.size()) return Status(r, kRefused);
  sensor->parameters = values;
  return Status(r, kAccepted);
}

void RegisterSensors(CommandDispatcher& d) {
  d.Register(0x0001, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    Bytes data = {static_cast<std::uint8_t>(s.multiGasModules.sensors.size())};
    // The order of this list matters: a sensor's position in it is the index that other requests
    // send in their first byte.
    for (const auto& sensor : s.multiGasModules.sensors) AppendU16(data, sensor.id);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0045, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    return sensor ? Status(r, sensor->enabled) : Unsupported();
  });
  d.Register(0x001B, std::nullopt, SensorParameters);
  d.Register(0x001C, std::nullopt, SetSensorParameters);
  // Dates: request sensor; reply u16 year, month, day. Set: sensor and the same four bytes.
  for (const bool bump : {false, true}) {
    const std::uint16_t get = bump ? 0x0143 : 0x0101;
    // The handlers run long after this loop has ended, so they capture the member pointer by
    // value. One body then serves both dates.
    auto field = bump ? &SimMultiGasSensor::bumpDate : &SimMultiGasSensor::calibrationDate;
    d.Register(get, std::nullopt, [field](InstrumentState& s, const SimRequest& r) {
      SimMultiGasSensor* sensor = SensorOf(s, r);
      if (sensor == nullptr) return Unsupported();
      const auto& date = sensor->*field;
      return One(CommandDispatcher::Reply(r, Bytes(date.begin(), date.end())));
    });
    // The set code is the get code plus one: 0x0102 for calibration and 0x0144 for bump.
    d.Register(static_cast<std::uint16_t>(get + 1), std::nullopt,
               [field](InstrumentState& s, const SimRequest& r) {
                 SimMultiGasSensor* sensor = SensorOf(s, r);
                 if (sensor == nullptr || r.data.size() != 5) return Status(r, kRefused);
                 std::copy_n(r.data.begin() + 1, 4, (sensor->*field).begin());
                 return Status(r, kAccepted);
               });
  }
  // Intervals in 16 bits each.
  d.Register(0x0123, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    if (sensor == nullptr) return Unsupported();
    Bytes data;
    AppendU16(data, sensor->bumpInterval);
    AppendU16(data, sensor->calibrationInterval);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0124, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    if (sensor == nullptr || r.data.size() != 5) return Status(r, kRefused);
    // Bump comes before calibration, as in the get, so the four bytes of a get reply can be sent
    // back after the sensor byte.
    sensor->bumpInterval = ReadU16Be(r.data.data() + 1);
    sensor->calibrationInterval = ReadU16Be(r.data.data() + 3);
    return Status(r, kAccepted);
  });
  // Gas ids: request sensor, 3; reply echo byte, calibration gas, measurement gas.
  d.Register(0x0111, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    if (sensor == nullptr) return Unsupported();
    // The first byte is a constant 3 and is not taken from the request, whose second byte is not
    // read.
    Bytes data = {3};
    AppendU16(data, sensor->calibrationGasId);
    AppendU16(data, sensor->measurementGasId);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0112, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    if (sensor == nullptr || r.data.size() != 6) return Status(r, kRefused);
    // The gas ids start at offset 2 because the byte after the sensor index is skipped.
    sensor->calibrationGasId = ReadU16Be(r.data.data() + 2);
    sensor->measurementGasId = ReadU16Be(r.data.data() + 4);
    return Status(r, kAccepted);
  });
  // Calibration points in the 32-bit form: request 0, point; reply 2 bytes, two u32.
  d.Register(0x0147, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return Unsupported();
    const SimSensorModule* module = Selected(s.multiGasModules);
    Bytes data = {0, r.data[1]};
    // The values are computed, not stored, and the first depends on the relay selection. With
    // product id 0xFFFE0026 selected, point 1 gives 0x26 * 100 + 1 = 3801 and then 1001; with
    // nothing selected the first value is just 1.
    AppendU32(data, (module ? module->productId & 0xFF : 0) * 100 + r.data[1]);
    AppendU32(data, 1000u + r.data[1]);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0153, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    // An empty name counts as a command the sensor does not support. Setting a name that begins
    // with a zero byte therefore makes this get unsupported again.
    if (sensor == nullptr || sensor->displayName.empty()) return Unsupported();
    return One(CommandDispatcher::Reply(r, Padded(sensor->displayName, kDisplayNameBytes)));
  });
  d.Register(0x0154, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    SimMultiGasSensor* sensor = SensorOf(s, r);
    if (sensor == nullptr || r.data.size() != 1 + kDisplayNameBytes) return Status(r, kRefused);
    const auto* name = reinterpret_cast<const char*>(r.data.data() + 1);
    // A name of the full six characters arrives without a terminator, so the search for one must
    // stop at the field size.
    sensor->displayName.assign(name, strnlen(name, kDisplayNameBytes));
    return Status(r, kAccepted);
  });
}

// ---- password, users, custom gases, radio ----

void RegisterUsers(CommandDispatcher& d) {
  d.Register(0x0035, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const std::string& password = s.multiGasModules.password;
    Bytes data = {static_cast<std::uint8_t>(password.size())};
    data.insert(data.end(), password.begin(), password.end());
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0036, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // The first byte is the password length and must match the bytes that follow: 3 and three
    // characters make a request of 4 bytes. A length of 0 is accepted and clears the password.
    if (r.data.empty() || r.data[0] > kPasswordMax || r.data.size() != 1u + r.data[0]) {
      return Status(r, kRefused);
    }
    // Bytes of 0x80 and above are rejected before isalnum sees them, so its locale cannot let them
    // through.
    const bool valid = std::all_of(r.data.begin() + 1, r.data.end(),
                                   [](std::uint8_t c) { return c < 0x80 && std::isalnum(c); });
    if (!valid) return Status(r, kRefused);
    s.multiGasModules.password.assign(r.data.begin() + 1, r.data.end());
    return Status(r, kAccepted);
  });
  d.Register(0x0141, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    for (const auto& user : s.multiGasModules.teamUsers) {
      const Bytes field = Padded(user, kTeamUserBytes);
      data.insert(data.end(), field.begin(), field.end());
    }
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0142, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    auto& users = s.multiGasModules.teamUsers;
    // The whole table is replaced in one request, so all slots must be present. Slot 1 starts at
    // byte 8, and a slot of zero bytes becomes an empty name.
    if (r.data.size() != users.size() * kTeamUserBytes) return Status(r, kRefused);
    for (std::size_t slot = 0; slot < users.size(); ++slot) {
      const auto* at = reinterpret_cast<const char*>(r.data.data() + slot * kTeamUserBytes);
      users[slot].assign(at, strnlen(at, kTeamUserBytes));
    }
    return Status(r, kAccepted);
  });
  d.Register(0x012B, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const auto& user = s.multiGasModules.currentUser;
    return One(CommandDispatcher::Reply(r, Bytes(user.begin(), user.end())));
  });
  d.Register(0x012C, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    auto& user = s.multiGasModules.currentUser;
    if (r.data.size() != user.size()) return Status(r, kRefused);
    std::copy(r.data.begin(), r.data.end(), user.begin());
    return Status(r, kAccepted);
  });
  d.Register(0x0165, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    Bytes data = Padded(s.multiGasModules.instrumentUserName, kInstrumentUserNameBytes);
    // The reply is 20 bytes, the 19 of the name field and a closing zero, while the set takes
    // exactly 19.
    data.push_back(0);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0166, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != kInstrumentUserNameBytes) return Status(r, kRefused);
    const auto* name = reinterpret_cast<const char*>(r.data.data());
    s.multiGasModules.instrumentUserName.assign(name, strnlen(name, kInstrumentUserNameBytes));
    return Status(r, kAccepted);
  });
}

void RegisterCustomGasesAndRadio(CommandDispatcher& d) {
  // The explicit reference return type is needed: without it the lambda would return a copy, and
  // changes would not reach the gases in the state.
  RegisterCustomGasCommands(d, [](InstrumentState& s) -> CustomGasImages& { return s.multiGasModules.customGases; });
  d.Register(0x012D, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.multiGasModules.wirelessModuleType);
  });
  d.Register(0x0151, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const auto& m = s.multiGasModules;
    Bytes data = {m.channelKind, static_cast<std::uint8_t>(m.wirelessModules.size())};
    data.insert(data.end(), m.wirelessModules.begin(), m.wirelessModules.end());
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x009C, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const auto& m = s.multiGasModules;
    const Bytes data = {m.channelKind, m.communicationChannel};
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x009B, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    auto& m = s.multiGasModules;
    // Without a wireless module there is no channel to set, so even a well-formed request is
    // refused. The reply puts the channel kind before the status, which is why Status is not used
    // here.
    if (r.data.size() != 3 || m.wirelessModules.empty()) {
      const Bytes refused = {m.channelKind, kRefused};
      return One(CommandDispatcher::Reply(r, refused));
    }
    // Only the third byte is used; the two before it are accepted with any value.
    m.communicationChannel = r.data[2];
    const Bytes accepted = {m.channelKind, kAccepted};
    return One(CommandDispatcher::Reply(r, accepted));
  });
}

}  // namespace

// An empty id list selects the built-in set of four sensors with a dual module. A given list
// yields one sensor and one plain module per id, in the same order.
MultiGasModuleState DefaultMultiGasModules(const std::vector<std::uint16_t>& sensorIds) {
  MultiGasModuleState m;
  const std::vector<std::uint16_t> defaultIds = {0x01, 0x02, 0x03, 0x26};
  const std::vector<std::uint16_t>& ids = sensorIds.empty() ? defaultIds : sensorIds;
  // These names run parallel to defaultIds and must keep the same length, since both are read with
  // the same index.
  const char* names[] = {"CO", "", "", "LEL"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SimMultiGasSensor sensor;
    sensor.id = ids[i];
    // Limits an instrument keeps: low below high, both within the range (thousandths of a
    // ppm; an LEL sensor's in hundredths of a percent of volume).
    if (ids[i] == 0x26) {
      sensor.parameters = {200, 35, 50, 25, 100, 500, 0, 0x00000001, 2, 0};
    } else if (ids[i] == 0x03) {
      // Inert mode takes its limits from the STEL and TWA words.
      sensor.parameters = {235000000, 195000000, 50000000, 10000000, 209000000, 300000000, 0, 0x00000001, 2, 0};
    } else {
      sensor.parameters = {200000, 35000, 200000, 25000, 100000, 500000, 0, 0x00000001, 2, 0};
    }
    // Overwrites the 2 that the tables above hold in this place: 0x03 gets 3, 0x26 gets 4 and
    // other ids keep 2.
    sensor.parameters[kUnitBit] = ids[i] == 0x03 ? 3 : ids[i] == 0x26 ? 4 : 2;
    // Sensors from a given list keep the display name they were created with, because the names
    // belong to the built-in ids only.
    if (sensorIds.empty()) sensor.displayName = names[i];
    m.sensors.push_back(sensor);
  }
  const auto module = [](std::uint32_t id, const std::string& serial, const std::string& version) {
    return SimSensorModule{id, serial, version, {}};
  };
  if (sensorIds.empty()) {
    // Four sub devices; the second a dual module with a CO and an H2S half.
    m.modules = {module(0xFFFE0001, "MODCO0000001", "1.0.0"),
                 module(0xFFFE0020, "MODDUAL00001", "1.0.1"),
                 module(0xFFFE0003, "MODO20000001", "1.0.2"),
                 module(0xFFFE0026, "MODLEL000001", "1.0.3")};
    // The position in this list is the index of the second selection: choosing 1 and then 1 again
    // reaches the H2S half.
    m.modules[1].halves = {module(0xFFFE0001, "HALFCO000001", "1.1.0"),
                           module(0xFFFE0002, "HALFH2S00001", "1.1.1")};
  } else {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // Counting from 100000 gives six digits, so the serial fills its 12-byte field exactly. For
      // a second id of 0x22 the product id is 0xFFFE0022, the serial "MODULE100001" and the
      // version "1.0.1".
      m.modules.push_back(module(0xFFFE0000u + ids[i], "MODULE" + std::to_string(100000 + i), "1.0." + std::to_string(i)));
    }
  }
  m.teamUsers[0] = "ALICE";
  m.teamUsers[1] = "BOB";
  m.customGases.push_back(CustomGasImage(0, "Custom gas A", 44.0f, 0.0f, 50000));
  m.customGases.push_back(CustomGasImage(1, "Custom gas B", 44.0f, 0.0f, 25000));
  m.wirelessModuleType = 3;
  // This entry is what lets the default instrument accept a channel change, as an empty list makes
  // 0x009B refuse.
  m.wirelessModules = {5};
  m.communicationChannel = 11;
  return m;
}

// The relay codes under 0xFFF5 and serial number code 0x0017 are also registered by
// RegisterMultiGasCommands, whose handlers use other fields for modules and selection. Only
// relayChannel is written by both, so check both sets of handlers when changing one.
void RegisterMultiGasModuleCommands(CommandDispatcher& dispatcher) {
  RegisterRelay(dispatcher);
  RegisterSensors(dispatcher);
  RegisterUsers(dispatcher);
  RegisterCustomGasesAndRadio(dispatcher);
}

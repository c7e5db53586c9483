/*
 * Registers the handlers of the simulated fixed detector's controller and of the sensor unit
 * behind it. Both work on the fixed part of the InstrumentState they are given and share the
 * diagnostic unlock and lock requests. An unlock opens the locked settings until a lock request or
 * a failed unlock closes them again. Settings are checked in full before anything is stored, so a
 * refused request changes no setting.
 */
#include "fixed_commands.h"

#include <algorithm>
#include <bit>

#include "command_dispatcher.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::size_t kParameters = 10;
// Clears bits 12 to 15 of an id before it is compared: 0x00083102 is treated as 0x00080102.
constexpr std::uint32_t kIdMask = 0xFFFF0FFF;

// Keeps the request data when it has the expected size.
SimHandler StoreSetting(std::vector<std::uint8_t> FixedState::*field, std::size_t size,
                        bool locked) {
  // Captures by value, because the handler runs long after StoreSetting has returned.
  return [=](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != size || (locked && !s.fixed.diagnosticUnlocked)) {
      return Status(r, kRefused);
    }
    s.fixed.*field = Bytes(r.data.begin(), r.data.end());
    return Status(r, kAccepted);
  };
}

// Request: sensor index, uint16 mask. Reply: the mask and one value per set bit of 0-9.
SimReply GetParameters(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 3) return Status(r, kRefused);
  // Bits above 9 are dropped here, whereas SetParameters refuses them. Mask 0x0005 with the
  // default values answers the mask, then 200 and 50, in 10 bytes.
  const std::uint16_t mask = ReadU16Be(r.data.data() + 1) & ((1u << kParameters) - 1);
  Bytes data;
  AppendU16(data, mask);
  for (std::size_t bit = 0; bit < kParameters; ++bit) {
    if ((mask >> bit & 1) != 0) AppendU32(data, s.fixed.parameters[bit]);
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: sensor index, uint16 mask, one value per set bit.
SimReply SetParameters(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() < 3) return Status(r, kRefused);
  const std::uint16_t mask = ReadU16Be(r.data.data() + 1);
  // The size must match the mask exactly: 0x0005 has two bits set and needs 3 + 8 = 11 bytes.
  // Testing this before the loop keeps its reads in bounds and rules out a partial update.
  if ((mask >> kParameters) != 0 || r.data.size() != 3 + 4u * std::popcount(mask)) {
    return Status(r, kRefused);
  }
  std::size_t at = 3;
  for (std::size_t bit = 0; bit < kParameters; ++bit) {
    if ((mask >> bit & 1) == 0) continue;
    s.fixed.parameters[bit] = ReadU32Be(r.data.data() + at);
    // The offset advances for set bits alone, since the values are packed without gaps for the
    // others.
    at += 4;
  }
  return Status(r, kAccepted);
}

// The diagnostic settings answer their sub-command and a result byte.
SimReply DiagnosticUnlock(InstrumentState& s, const SimRequest& r) {
  // With no access code configured the unlock is refused. Comparing sizes first keeps std::equal
  // inside the stored code.
  const bool match = s.accessCode && r.data.size() == s.accessCode->size() &&
                     std::equal(r.data.begin(), r.data.end(), s.accessCode->begin());
  // Assigned on a mismatch too, so a wrong code closes a lock that was open.
  s.fixed.diagnosticUnlocked = match;
  return Status(r, match ? kAccepted : kRefused);
}

SimReply DiagnosticLock(InstrumentState& s, const SimRequest& r) {
  s.fixed.diagnosticUnlocked = false;
  return Status(r, kAccepted);
}

void RegisterDiagnosticLock(CommandDispatcher& d) {
  d.Register(0xFFF9, 0x00, DiagnosticUnlock);
  d.Register(0xFFF9, 0x01, DiagnosticLock);
}

}  // namespace

// Maps the controller's model to the id its sensor unit reports; a model not listed gets the
// general id 0xFFFE0001.
std::uint32_t FixedUnitInstrumentId(std::uint32_t controllerId) {
  const std::uint32_t model = controllerId & kIdMask;
  if (model == 0x80002 || model == 0x80102 || model == 0x80202) return 0xFFFE002B;
  if (model == 0x80005) return 0xFFFE002C;
  return 0xFFFE0001;
}

void RegisterFixedCommands(CommandDispatcher& d) {
  d.Register(0x001B, std::nullopt, GetParameters);
  d.Register(0x001C, std::nullopt, SetParameters);
  d.Register(0x003B, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU32(data, s.fixed.feature);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x003C, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 4) return Status(r, kRefused);
    s.fixed.feature = ReadU32Be(r.data.data());
    return Status(r, kAccepted);
  });
  d.Register(0x0104, std::nullopt, StoreSetting(&FixedState::pumpDuty, 3, false));
  d.Register(0x0108, std::nullopt, StoreSetting(&FixedState::pumpThreshold, 6, false));
  d.Register(0x0160, std::nullopt, StoreSetting(&FixedState::pumpSttThreshold, 8, false));
  RegisterDiagnosticLock(d);
  d.Register(0xFFF9, 0xA0, [](InstrumentState& s, const SimRequest& r) {
    // The size test comes first so that the byte exists when it is read. Only 0 and 1 are
    // accepted, so the initial 0xFF cannot be set again by request.
    if (r.data.size() != 1 || r.data[0] > 1 || !s.fixed.diagnosticUnlocked) {
      return Status(r, kRefused);
    }
    s.fixed.region = r.data[0];
    return Status(r, kAccepted);
  });
  d.Register(0xFFF9, 0xA2, StoreSetting(&FixedState::heaterSwitchTemperature, 2, true));
  d.Register(0xFFF5, 0x00, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, static_cast<std::uint16_t>(s.fixed.subDevicePositions.size()));
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0xFFF5, 0x01, [](InstrumentState& s, const SimRequest& r) {
    // Two data bytes are required, but their values do not affect the relay.
    if (r.data.size() != 2) return Status(r, kRefused);
    s.fixed.relayOn = true;
    return Status(r, kAccepted);
  });
  // The controller may switch the relay off without a word.
  d.Register(0xFFF5, 0x02, [](InstrumentState& s, const SimRequest& r) {
    // The relay state changes before the answer is chosen, so a silent switch-off still takes
    // effect; the empty SimReply then carries no answer.
    s.fixed.relayOn = false;
    return s.fixed.silentRelayOff ? SimReply{} : Status(r, kAccepted);
  });
  d.Register(0xFFF5, 0x03, [](InstrumentState& s, const SimRequest& r) {
    return One(CommandDispatcher::Reply(r, s.fixed.subDevicePositions));
  });
}

// The unit has an instrument state of its own, so unlocking the controller does not unlock the
// unit.
void RegisterFixedUnitCommands(CommandDispatcher& d) {
  RegisterDiagnosticLock(d);
  d.Register(0xFFF9, 0x83, StoreSetting(&FixedState::gainRatio, 8, true));
}

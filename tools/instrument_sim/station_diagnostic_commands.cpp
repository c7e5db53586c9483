/*
 * Simulates a station's diagnostic mode on the StationDiagnosticState inside the station's state.
 * Unlock compares the request with the instrument's access code and sets a flag that the
 * switching, memory access, ADC, TF test and power-off handlers check, so those need a successful
 * unlock first. The flag stays set across requests until Lock or a failed Unlock clears it. Switch
 * commands store the values that the status commands report afterwards.
 */
#include "station_diagnostic_commands.h"

#include <algorithm>
#include <bit>
#include <string>

#include "command_dispatcher.h"
#include "instrument_state.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

using Diagnostic = StationDiagnosticState;

constexpr std::uint32_t kMemoryBlockSize = 0x1000;
constexpr std::uint8_t kReadWrite = 3;

SimReply Data(const SimRequest& r, const Bytes& data) { return One(CommandDispatcher::Reply(r, data)); }
// Returns a reference, so handlers that assign through it change the instrument's own state.
Diagnostic& Of(InstrumentState& s) { return s.station.diagnostic; }

SimReply Unlock(InstrumentState& s, const SimRequest& r) {
  // The sizes are compared first because this form of std::equal reads as many bytes from the code
  // as the request has. Without an access code no request matches.
  const bool match = s.accessCode && r.data.size() == s.accessCode->size() &&
                     std::equal(r.data.begin(), r.data.end(), s.accessCode->begin());
  // The result is stored either way, so a wrong code also locks a mode that was already unlocked.
  Of(s).unlocked = match;
  return Status(r, match ? kAccepted : kRefused);
}

SimReply Lock(InstrumentState& s, const SimRequest& r) {
  Of(s).unlocked = false;
  return Status(r, kAccepted);
}

// Request: uint16 block index. Reply: start, size and used size, the read-write attribute and
// a description.
SimReply MemoryBlockInfo(InstrumentState&, const SimRequest& r) {
  if (r.data.size() != 2) return Status(r, kRefused);
  const std::uint16_t index = ReadU16Be(r.data.data());
  if (index >= Diagnostic::kMemoryBlocks) return Status(r, kRefused);
  Bytes data;
  // Blocks lie end to end from address 0. Block 1 starts at 0x1000, is 0x1000 long and reports
  // 0x800 as used.
  AppendU32(data, index * kMemoryBlockSize);
  AppendU32(data, kMemoryBlockSize);
  AppendU32(data, kMemoryBlockSize / 2);
  data.push_back(kReadWrite);
  const std::string description = "Block " + std::to_string(index);
  // The description has no terminator; it ends where the reply ends.
  data.insert(data.end(), description.begin(), description.end());
  return Data(r, data);
}

// Request: uint32 address, uint16 length. Reply: the result byte, then length - 1 data bytes,
// so that the answer is the length plus its three header bytes.
SimReply ReadMemory(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 6 || !Of(s).unlocked) return Status(r, kRefused);
  const std::uint16_t length = ReadU16Be(r.data.data() + 4);
  Bytes data;
  if (length > 0) {
    data.push_back(kAccepted);
    // The result byte counts towards the length: a length of 16 gives it and 15 filler bytes. The
    // filler is the same for every address, and a length of 0 gives an empty reply.
    data.resize(length, 0xA5);
  }
  return Data(r, data);
}

// Takes the same six-byte address and length as ReadMemory. The reply is the result byte and the
// length widened to 32 bits, five bytes in all.
SimReply WriteMemory(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 6 || !Of(s).unlocked) return Status(r, kRefused);
  Bytes data = {kAccepted};
  AppendU32(data, ReadU16Be(r.data.data() + 4));  // the bytes taken
  return Data(r, data);
}

// The state of an LED or key switch by its selector byte.
template <std::size_t N>
SimReply SelectedStatus(std::array<std::uint8_t, N>& states, const SimRequest& r) {
  // The array's own size bounds the selector, so one template serves LEDs and keys. Reading needs
  // no unlock.
  if (r.data.size() != 1 || r.data[0] >= N) return Status(r, kRefused);
  return Status(r, states[r.data[0]]);
}

// The request is a selector and a new state. The state byte is stored as sent, unlike in
// OnOffSwitch, which takes 0 or 1 alone.
SimHandler LedSwitch(std::array<std::uint8_t, 4> Diagnostic::*leds) {
  return [leds](InstrumentState& s, const SimRequest& r) {
    auto& states = Of(s).*leds;
    if (r.data.size() != 2 || r.data[0] >= states.size() || !Of(s).unlocked) return Status(r, kRefused);
    states[r.data[0]] = r.data[1];
    return Status(r, kAccepted);
  };
}

SimHandler OnOffStatus(std::uint8_t Diagnostic::*field) {
  return [field](InstrumentState& s, const SimRequest& r) { return Status(r, Of(s).*field); };
}

// Serves the valve, pump and buzzer through a member pointer. A wrong length, a value above 1 or a
// locked mode is refused with the old state kept.
SimHandler OnOffSwitch(std::uint8_t Diagnostic::*field) {
  return [field](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1 || r.data[0] > 1 || !Of(s).unlocked) return Status(r, kRefused);
    Of(s).*field = r.data[0];
    return Status(r, kAccepted);
  };
}

// Request: uint16 channel mask. Reply: one uint16 value per set bit, lowest bit first.
SimReply ReadAdc(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 2 || !Of(s).unlocked) return Status(r, kRefused);
  const std::uint16_t mask = ReadU16Be(r.data.data());
  Bytes data;
  for (std::size_t bit = 0; bit < 16; ++bit) {
    // The reply grows by two bytes per set bit and does not repeat the mask. With the starting
    // values, mask 0x0005 returns 7 for channel 0 and 207 for channel 2; an empty mask returns no
    // data.
    if ((mask >> bit & 1) != 0) AppendU16(data, Of(s).adc[bit]);
  }
  return Data(r, data);
}

}  // namespace

void RegisterStationDiagnosticCommands(CommandDispatcher& d) {
  d.Register(0xFFF9, 0x00, Unlock);
  d.Register(0xFFF9, 0x01, Lock);
  d.Register(0xFFF9, 0x02, [](InstrumentState&, const SimRequest& r) {
    Bytes data;
    AppendU16(data, Diagnostic::kMemoryBlocks);
    return Data(r, data);
  });
  d.Register(0xFFF9, 0x03, MemoryBlockInfo);
  d.Register(0xFFF9, 0x04, ReadMemory);
  d.Register(0xFFF9, 0x05, WriteMemory);
  d.Register(0xFFF9, 0x80, [](InstrumentState& s, const SimRequest& r) { return SelectedStatus(Of(s).redLeds, r); });
  d.Register(0xFFF9, 0x81, LedSwitch(&Diagnostic::redLeds));
  d.Register(0xFFF9, 0x82, [](InstrumentState& s, const SimRequest& r) { return SelectedStatus(Of(s).greenLeds, r); });
  d.Register(0xFFF9, 0x83, LedSwitch(&Diagnostic::greenLeds));
  d.Register(0xFFF9, 0x84, OnOffStatus(&Diagnostic::valve));
  d.Register(0xFFF9, 0x85, OnOffSwitch(&Diagnostic::valve));
  d.Register(0xFFF9, 0x86, OnOffStatus(&Diagnostic::pump));
  d.Register(0xFFF9, 0x87, OnOffSwitch(&Diagnostic::pump));
  d.Register(0xFFF9, 0x88, OnOffStatus(&Diagnostic::buzzer));
  d.Register(0xFFF9, 0x89, OnOffSwitch(&Diagnostic::buzzer));
  d.Register(0xFFF9, 0x8A, [](InstrumentState& s, const SimRequest& r) { return SelectedStatus(Of(s).keySwitches, r); });
  // The test result and the refusal travel in the same status byte, so a caller has to unlock
  // before reading it as a result.
  d.Register(0xFFF9, 0x8C, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, Of(s).unlocked ? Of(s).tfTestResult : kRefused);
  });
  // Sets a flag and still answers this request as accepted.
  d.Register(0xFFF9, 0x8F, [](InstrumentState& s, const SimRequest& r) {
    if (!Of(s).unlocked) return Status(r, kRefused);
    Of(s).poweredOff = true;
    return Status(r, kAccepted);
  });
  d.Register(0xFFF9, 0x90, ReadAdc);
}

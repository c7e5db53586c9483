// The station's diagnostic mode: LEDs, valve, pump, buzzer, key switch, TF test, power off,
// ADC channels and memory blocks.
#include <glog/logging.h>

#include <bit>

#include "model/station/cal_station.h"
#include "protocol/byte_reader.h"

namespace {

// Drives the station's diagnostic commands in three layers that exchange values through member
// fields. Runners pass a command code to RunOne, send actions build the request from fields, and
// response actions check the answer and store what it carries. A selector, state, mask or memory
// range must therefore be set before its command runs. Answers are decoded from payload byte 3
// onward, and a response action returns kAccept, or kReject when the length or a value does not
// fit.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr std::size_t kMemoryDataBuffer = 16;
constexpr std::size_t kBlockDescriptionLimit = 16;
// Exclusive bound: attribute bytes 0 to 4 pass and 5 is the first one refused.
constexpr std::uint8_t kAttributeLimit = 5;

}  // namespace

// ---- runners ----

bool CalStation::UnlockDiagnostic() { return RunOne(0x10FFF900, "diagnostic command - unlock") == kProductOk; }
// The two lock runners reduce the result to true for kProductOk, while the runners below hand back
// the result code itself, so their callers can tell one failure from another.
bool CalStation::LockDiagnostic() { return RunOne(0x10FFF901, "diagnostic command - lock") == kProductOk; }
std::uint8_t CalStation::SetRedLed() { return RunOne(0x10FFF981, "diagnostic command - write red led switch"); }
std::uint8_t CalStation::SetGreenLed() { return RunOne(0x10FFF983, "diagnostic command - write green led switch"); }
std::uint8_t CalStation::SetValve() { return RunOne(0x10FFF985, "diagnostic command - write valve switch"); }
std::uint8_t CalStation::SetPump() { return RunOne(0x10FFF987, "diagnostic command - write pump switch"); }
std::uint8_t CalStation::SetBuzzer() { return RunOne(0x10FFF989, "diagnostic command - write buzzer switch"); }
std::uint8_t CalStation::ReadKeySwitchStatus() {
  return RunOne(0x10FFF98A, "diagnostic command - read key switch status");
}
std::uint8_t CalStation::ReadTfTestResult() { return RunOne(0x10FFF98C, "diagnostic command - read tf test result"); }
std::uint8_t CalStation::PowerOffUnit() { return RunOne(0x10FFF98F, "diagnostic command - power off unit"); }
// The return value is the command's result code, not a reading; the readings land in adcValues_.
std::uint8_t CalStation::ReadAdc() { return RunOne(0x10FFF990, "diagnostic command - read adc"); }

// ---- send actions ----

std::uint8_t CalStation::SendUnlockDiagnostic(int index) { return SendAccessCode(index); }

// The index goes out high byte first: block 0x0102 is sent as 01 02.
std::uint8_t CalStation::SendMemoryBlockInfoQuery(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, memoryBlockIndex_);
  return Transact(index, data, sizeof data);
}

// Bytes 0 to 3 hold the address and bytes 4 and 5 the length, both high byte first.
// ParseMemoryData compares the answer with the same memoryLength_, so the field must not change
// between request and answer.
std::uint8_t CalStation::SendMemoryRange(int index) {
  std::uint8_t data[6];
  WriteU32Be(data, memoryAddress_);
  WriteU16Be(data + 4, memoryLength_);
  return Transact(index, data, sizeof data);
}

// A status query carries the selector alone; the switch command below adds the state as a second
// byte.
std::uint8_t CalStation::SendRedLedStatusQuery(int index) { return Transact(index, &redLedSelector_, 1); }

// The state sent is whatever redLedState_ holds at this moment. ParseRedLedStatus writes the same
// field, so a status read after setting the field replaces the value waiting to be sent.
std::uint8_t CalStation::SendRedLedSwitch(int index) {
  const std::uint8_t data[2] = {redLedSelector_, redLedState_};
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::SendGreenLedStatusQuery(int index) { return Transact(index, &greenLedSelector_, 1); }

std::uint8_t CalStation::SendGreenLedSwitch(int index) {
  const std::uint8_t data[2] = {greenLedSelector_, greenLedState_};
  return Transact(index, data, sizeof data);
}

// Valve, pump and buzzer have no selector, so the state is the whole payload. Their status answers
// overwrite the same fields, so set the wanted state after reading a status, not before.
std::uint8_t CalStation::SendValveSwitch(int index) { return Transact(index, &valveState_, 1); }
std::uint8_t CalStation::SendPumpSwitch(int index) { return Transact(index, &pumpState_, 1); }
std::uint8_t CalStation::SendBuzzerSwitch(int index) { return Transact(index, &buzzerState_, 1); }
std::uint8_t CalStation::SendKeySwitchStatusQuery(int index) { return Transact(index, &keySwitchSelector_, 1); }

// The mask selects the channels and also decides how ParseAdcData splits the answer, so it has to
// stay the same until that answer is parsed.
std::uint8_t CalStation::SendAdcDataQuery(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, adcChannelMask_);
  return Transact(index, data, sizeof data);
}

// ---- response actions ----

std::uint8_t CalStation::StateAt(Payload payload, std::uint16_t length, const char* what, std::uint8_t& state) {
  // The second argument is the highest payload index read afterwards: 3 for this single byte, 4
  // for a 16-bit value starting at byte 3, 7 for a 32-bit value starting at byte 4.
  if (!Holds(length, 3, what)) return kReject;
  const std::uint8_t value = payload[3];
  // Valve, pump and buzzer states are 0 or 1. A larger value is refused before the assignment, so
  // the caller's field keeps its former state.
  if (value > 1) {
    LOG(INFO) << "the result data of " << what << " is " << int{value} << " out of range";
    return kReject;
  }
  state = value;
  return kAccept;
}

// Commands that only report success leave the verdict to ResultAt, which is pointed at byte 3.
std::uint8_t CalStation::ParseUnlockDiagnostic(Payload p, std::uint16_t n) {
  return ResultAt(p, n, 3, "unlock diagnostic");
}
std::uint8_t CalStation::ParseLockDiagnostic(Payload p, std::uint16_t n) { return ResultAt(p, n, 3, "lock diagnostic"); }
std::uint8_t CalStation::ParseSetRedLedSwitch(Payload p, std::uint16_t n) {
  return ResultAt(p, n, 3, "set red led switch");
}
std::uint8_t CalStation::ParseSetGreenLedSwitch(Payload p, std::uint16_t n) {
  return ResultAt(p, n, 3, "set green led switch");
}
std::uint8_t CalStation::ParseSetValveSwitch(Payload p, std::uint16_t n) { return ResultAt(p, n, 3, "set valve switch"); }
std::uint8_t CalStation::ParseSetPumpSwitch(Payload p, std::uint16_t n) { return ResultAt(p, n, 3, "set pump switch"); }
std::uint8_t CalStation::ParseSetBuzzerSwitch(Payload p, std::uint16_t n) {
  return ResultAt(p, n, 3, "set buzzer switch");
}
std::uint8_t CalStation::ParseTfTest(Payload p, std::uint16_t n) { return ResultAt(p, n, 3, "get tf test"); }
std::uint8_t CalStation::ParsePowerOff(Payload p, std::uint16_t n) { return ResultAt(p, n, 3, "set power off"); }

std::uint8_t CalStation::ParseValveStatus(Payload p, std::uint16_t n) {
  return StateAt(p, n, "get valve status", valveState_);
}
std::uint8_t CalStation::ParsePumpStatus(Payload p, std::uint16_t n) { return StateAt(p, n, "get pump status", pumpState_); }
std::uint8_t CalStation::ParseBuzzerStatus(Payload p, std::uint16_t n) {
  return StateAt(p, n, "get buzzer status", buzzerState_);
}

// The LED and key switch states are the station's own codes, kept as they come.
std::uint8_t CalStation::ParseRedLedStatus(Payload p, std::uint16_t n) {
  if (!Holds(n, 3, "read red led status")) return kReject;
  redLedState_ = p[3];
  return kAccept;
}

std::uint8_t CalStation::ParseGreenLedStatus(Payload p, std::uint16_t n) {
  if (!Holds(n, 3, "read green led status")) return kReject;
  greenLedState_ = p[3];
  return kAccept;
}

std::uint8_t CalStation::ParseKeySwitchStatus(Payload p, std::uint16_t n) {
  if (!Holds(n, 3, "read key switch status")) return kReject;
  keySwitchState_ = p[3];
  return kAccept;
}

std::uint8_t CalStation::ParseMemoryBlockCount(Payload p, std::uint16_t n) {
  if (!Holds(n, 4, "get memory block count")) return kReject;
  // The count fills bytes 3 and 4, hence the index 4 in the check above.
  memoryBlockCount_ = ReadU16Be(p + 3);
  return kAccept;
}

std::uint8_t CalStation::ParseMemoryBlockInfo(Payload p, std::uint16_t n) {
  // Byte 15 is read next, so at least 16 bytes are needed.
  if (n <= 15) {
    LOG(INFO) << "the length of payload is " << n << " should be more than 15 for command get memory block info";
    return kReject;
  }
  if (p[15] >= kAttributeLimit) {
    LOG(INFO) << "the read-write attribute byte of memory block is " << int{p[15]} << " not be defined";
    return kReject;
  }
  // At least 16 bytes are present here, so the unsigned subtraction cannot wrap below zero.
  if (n - 16u > kBlockDescriptionLimit) {
    LOG(INFO) << "the length of string for memory block description should be less than 16 for command get "
                 "memory block info";
  }
  return kAccept;
}

std::uint8_t CalStation::ParseMemoryData(Payload p, std::uint16_t n) {
  if (memoryLength_ > kMemoryDataBuffer) {
    LOG(INFO) << "memory data buffer size " << kMemoryDataBuffer << " less than payload length " << memoryLength_
              << " in response get memory data";
  }
  // The sum is formed in size_t and does not wrap at 16 bits: a length of 65535 expects 65538
  // bytes, which no 16-bit n can equal, so that answer is refused.
  const std::size_t expected = memoryLength_ + 3u;
  if (n != expected) {
    LOG(INFO) << "the length of payload is " << n << " but expected " << expected << " for command get memory data";
    return kReject;
  }
  return ResultAt(p, n, 3, "get memory data");
}

std::uint8_t CalStation::ParseWriteMemoryData(Payload p, std::uint16_t n) {
  const std::uint8_t result = ResultAt(p, n, 3, "set memory data");
  // The 32-bit value occupies bytes 4 to 7. It is stored only when the result byte was accepted
  // and the answer is long enough; otherwise writeDataResult_ keeps its former value, and the
  // returned verdict still comes from the result byte alone.
  if (result == kAccept && Holds(n, 7, "diagnostic command - write data")) writeDataResult_ = ReadU32Be(p + 4);
  return result;
}

std::uint8_t CalStation::ParseAdcData(Payload p, std::uint16_t n) {
  // Each selected channel adds two bytes to the three leading ones: mask 0x0005 has two bits set,
  // so 3 + 2 * 2 = 7 bytes are expected.
  const std::size_t expected = 3u + 2u * static_cast<std::size_t>(std::popcount(adcChannelMask_));
  if (n != expected) {
    LOG(INFO) << "the length of payload is " << n << " but expected " << expected << " for command get adc data";
    return kReject;
  }
  std::size_t at = 3;
  // Values arrive packed, lowest selected channel first, and are stored under their channel
  // number. With mask 0x0005, bytes 3 and 4 go to adcValues_[0] and bytes 5 and 6 to
  // adcValues_[2].
  for (std::size_t bit = 0; bit < kAdcChannels; ++bit) {
    // An unselected channel has no bytes in the answer, so the read position stays put and the
    // channel's earlier value is kept.
    if ((adcChannelMask_ >> bit & 1u) == 0) continue;
    adcValues_[bit] = ReadU16Be(p + at);
    at += 2;
  }
  return kAccept;
}

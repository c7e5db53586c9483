/*
 * Answers the formaldehyde detector's requests by reading and changing InstrumentState; the
 * handlers keep nothing of their own, so a value set by one request is what a later one reads
 * back. Each handler checks the request's length before touching its bytes, and answers a wrong
 * length with a refusal status or the not-supported reply. The log handlers work on three stores:
 * the instrument's datalog records, its alarm events and the detector's own sampling records.
 * Sampling records are built here too, from a plan that also yields their journal lines, so the
 * bytes served and the text logged describe the same record.
 */
#include "hcho_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "command_dispatcher.h"
#include "log_replies.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "reply_bytes.h"

namespace {

// These three values are bits when a request carries a type mask (count, clear), but GetLogData
// compares them as whole values, so a combined type such as 0x03 names no log there.
constexpr std::uint8_t kDatalog = 0x01;
constexpr std::uint8_t kEvents = 0x02;
constexpr std::uint8_t kSampling = 0x08;
constexpr std::uint8_t kSampleBlockKind = 252;
// With the kind byte and the CRC byte in front, a finished block is 1024 bytes.
constexpr std::size_t kSamplePayloadBytes = 1022;
constexpr std::uint8_t kSampleU16Values = 2;
constexpr std::uint16_t kSamplingRows = 10;

// A one-byte setting: read back as it is, set when the value passes the check.
void RegisterByte(CommandDispatcher& d, std::uint16_t getCode, std::uint8_t HchoState::*field,
                  std::uint8_t limit) {
  // The member pointer is captured by value, so one pair of handlers serves whichever field is
  // named. The set code is the get code plus one: 0x010B reads the backlight mode and 0x010C sets
  // it.
  d.Register(getCode, std::nullopt, [field](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.hcho.*field);
  });
  d.Register(static_cast<std::uint16_t>(getCode + 1), std::nullopt,
             [field, limit](InstrumentState& s, const SimRequest& r) {
               // The length test comes first, so data[0] is not read from an empty request. The
               // limit itself is allowed: with limit 2 the values 0, 1 and 2 are stored, and 3 is
               // refused with the field unchanged.
               if (r.data.size() != 1 || r.data[0] > limit) return Status(r, kRefused);
               s.hcho.*field = r.data[0];
               return Status(r, kAccepted);
             });
}

// Request: type mask. Reply: the types present of those asked, one uint32 count each in bit
// order.
SimReply GetRecordCount(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  // Unknown bits are dropped and the reply's first byte tells which counts follow. A request of
  // 0xFF is answered with 0x0B and three counts, 13 data bytes in all; one of 0x02 gets 0x02 and
  // the event count alone.
  const std::uint8_t present = r.data[0] & (kDatalog | kEvents | kSampling);
  Bytes data = {present};
  if ((present & kDatalog) != 0) AppendU32(data, static_cast<std::uint32_t>(s.datalogRecords.size()));
  if ((present & kEvents) != 0) AppendU32(data, static_cast<std::uint32_t>(s.alarmEvents.events.size()));
  if ((present & kSampling) != 0) {
    AppendU32(data, static_cast<std::uint32_t>(s.hcho.samplingRecords.size()));
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type, uint32 index, count 1, packet index. Reply: 1, total packets, packet index,
// the bytes; or 0 when there is no such record.
SimReply GetLogData(InstrumentState& s, const SimRequest& r) {
  // Seven bytes are type (1), index (4), count (1) and packet (1). The count byte at offset 5 is
  // not looked at; one record is served per request.
  if (r.data.size() != 7) return One(CommandDispatcher::NotSupported());
  const std::uint8_t type = r.data[0];
  const std::uint32_t index = ReadU32Be(r.data.data() + 1);
  const std::uint8_t packet = r.data[6];
  // Stays null for a type that is neither datalog nor sampling, which the check below answers with
  // a lone 0. Events return earlier because they are fixed arrays, not byte vectors, and always
  // fit one packet.
  const std::vector<Bytes>* records = nullptr;
  if (type == kDatalog) records = &s.datalogRecords;
  if (type == kSampling) records = &s.hcho.samplingRecords;
  if (type == kEvents) {
    if (index >= s.alarmEvents.events.size()) return One(CommandDispatcher::Reply(r, Bytes{0}));
    const auto& event = s.alarmEvents.events[index];
    Bytes data = {1, 1, 0};
    data.insert(data.end(), event.begin(), event.end());
    return One(CommandDispatcher::Reply(r, data));
  }
  if (records == nullptr || index >= records->size()) return One(CommandDispatcher::Reply(r, Bytes{0}));
  if (type == kDatalog) {
    // Asked only after the range check, so the odd replies apply to records that exist.
    if (auto odd = OddDatalogRecordReply(s, r, index)) return *odd;
  }
  const Bytes& record = (*records)[index];
  // A datalog record travels in packets; a sampling record in one.
  // The packet index is one byte: tiny packets are widened so that 255 of them cover a record.
  const std::size_t size = type == kDatalog
                               ? std::max<std::size_t>({1, s.hcho.logPacketSize, (record.size() + 254) / 255})
                               : record.size() + 1;
  // Rounds up: a 2500-byte datalog record at packet size 1024 gives 3 packets, the last holding
  // bytes 2048 to 2499. At packet size 2 a 1000-byte record is widened to 4 bytes a packet, giving
  // 250, which fits the count byte. An empty record still counts as one packet, sent without
  // bytes.
  const std::size_t packets = std::max<std::size_t>(1, (record.size() + size - 1) / size);
  if (packet >= packets) return One(CommandDispatcher::Reply(r, Bytes{0}));
  const std::size_t from = packet * size;
  const std::size_t to = std::min(record.size(), from + size);
  Bytes data = {1, static_cast<std::uint8_t>(packets), packet};
  data.insert(data.end(), record.begin() + static_cast<std::ptrdiff_t>(from),
              record.begin() + static_cast<std::ptrdiff_t>(to));
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type mask. Reply: the types cleared (bits 0 and 1), one result byte each.
SimReply ClearLog(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  // The sampling bit is masked off, so a request of 0x08 clears nothing and gets a single 0.
  // Sampling records are cleared together with the datalog, under its bit and its one result byte.
  const std::uint8_t types = r.data[0] & (kDatalog | kEvents);
  Bytes data = {types};
  if ((types & kDatalog) != 0) {
    s.datalogRecords.clear();
    s.hcho.samplingRecords.clear();
    data.push_back(kAccepted);
  }
  if ((types & kEvents) != 0) {
    s.alarmEvents.events.clear();
    data.push_back(kAccepted);
  }
  return One(CommandDispatcher::Reply(r, data));
}

void RegisterSettings(CommandDispatcher& d) {
  RegisterByte(d, 0x010B, &HchoState::backlightMode, 2);
  RegisterByte(d, 0x010D, &HchoState::lcdContrast, 100);
  RegisterByte(d, 0x010F, &HchoState::language, 2);
  d.Register(0x0049, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.hcho.temperatureUnit);
  });
  // Not done through RegisterByte, as an upper limit alone would also let 0 to 9 through.
  d.Register(0x004A, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1 || (r.data[0] != 10 && r.data[0] != 11)) return Status(r, kRefused);
    s.hcho.temperatureUnit = r.data[0];
    return Status(r, kAccepted);
  });
  d.Register(0x0113, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.hcho.alarmModel);
  });
  d.Register(0x0145, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.hcho.gasLibraryVersion);
  });
  // Takes any single byte and stores nothing; only the length decides the status.
  d.Register(0x0058, std::nullopt, [](InstrumentState&, const SimRequest& r) {
    return Status(r, r.data.size() == 1 ? kAccepted : kRefused);
  });
  d.Register(0xFFF3, 0x04, [](InstrumentState& s, const SimRequest& r) {
    Bytes data;
    AppendU16(data, s.hcho.datalogInterval);
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0xFFF3, 0x05, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return Status(r, kRefused);
    s.hcho.datalogInterval = ReadU16Be(r.data.data());
    return Status(r, kAccepted);
  });
}

void RegisterDiagnosticScreens(CommandDispatcher& d) {
  d.Register(0xFFF9, 0x06, [](InstrumentState& s, const SimRequest& r) {
    // Setting and reading this switch both need the diagnostic unlock kept in the single-gas
    // state. While locked, a read gets the refusal status in the place where the value would be.
    if (!s.singleGas.diagnosticUnlocked || r.data.size() != 1) return Status(r, kRefused);
    s.hcho.diagnosticUi = r.data[0];
    return Status(r, kAccepted);
  });
  d.Register(0xFFF9, 0x07, [](InstrumentState& s, const SimRequest& r) {
    if (!s.singleGas.diagnosticUnlocked) return Status(r, kRefused);
    return Status(r, s.hcho.diagnosticUi);
  });
}

void RegisterWireless(CommandDispatcher& d) {
  d.Register(0x0151, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
    // Selector, module count, then the modules: the default state answers 2, 1, 7. The request's
    // byte must be present, but its value does not affect the reply.
    Bytes data = {s.hcho.wirelessSelector, static_cast<std::uint8_t>(s.hcho.wirelessModules.size())};
    data.insert(data.end(), s.hcho.wirelessModules.begin(), s.hcho.wirelessModules.end());
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x012E, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1) return Status(r, kRefused);
    s.hcho.wirelessModuleType = r.data[0];
    return Status(r, kAccepted);
  });
  // Request: selector, on/off, module type.
  d.Register(0x0152, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 3) return Status(r, kRefused);
    // Only the module type is kept, in the same field that 0x012E sets; the first two bytes are
    // not stored.
    s.hcho.wirelessModuleType = r.data[2];
    return Status(r, kAccepted);
  });
}

}  // namespace

// The single source for a record's contents. Index 0 gives SIMUSER1, SITE1, hour 8 and first
// reading 100; the hour reaches 23 at index 15 and returns to 8 at index 16. The first reading is
// cut to 16 bits, so it wraps from index 655 on.
SamplingRecordPlan PlanSamplingRecord(std::size_t index) {
  const std::string n = std::to_string(index + 1);
  return {"SIMUSER" + n, "SITE" + n, static_cast<int>(8 + index % 16), kSamplingRows,
          static_cast<std::uint16_t>(100 * (index + 1))};
}

std::string DescribeSamplingRecord(std::size_t index) {
  const SamplingRecordPlan plan = PlanSamplingRecord(index);
  char time[32];
  // The date is written out here and again as bytes in MakeSamplingRecords; change both together.
  std::snprintf(time, sizeof time, "2024-03-05 %02d:00:00", plan.hour);
  return "sampling-record " + std::to_string(index) + " user " + plan.user + " site " + plan.site + " time " + time +
         " rows " + std::to_string(plan.rows) + " first " + std::to_string(plan.first);
}

// A framed sample block (kind, CRC of the payload, 1022 payload bytes): number, user and site
// id, one channel's sensor, the start time, the value format, the row count, the channel's gas,
// name and molecular weight, then the readings as 16-bit values.
std::vector<std::vector<std::uint8_t>> MakeSamplingRecords(std::size_t count, std::uint16_t sensorId,
                                                           std::uint16_t gasId, std::string_view gasName) {
  std::vector<Bytes> records;
  for (std::size_t i = 0; i < count; ++i) {
    const SamplingRecordPlan plan = PlanSamplingRecord(i);
    // Zero-filled, so unused bytes, padding after short texts and the fields not set below all
    // read 0.
    Bytes p(kSamplePayloadBytes, 0);
    std::copy(plan.user.begin(), plan.user.end(), p.begin() + 5);
    std::copy(plan.site.begin(), plan.site.end(), p.begin() + 13);
    p[21] = 1;  // channels
    WriteU16Be(&p[22], sensorId);
    std::size_t at = 26;  // after two unused bytes
    WriteU16Be(&p[at], 2024);
    p[at + 2] = 3;
    p[at + 3] = 5;
    p[at + 4] = static_cast<std::uint8_t>(plan.hour);
    at += 7;  // minutes and seconds 0
    p[at++] = kSampleU16Values;
    WriteU16Be(&p[at], plan.rows);
    at += 3;  // and an unused byte
    WriteU16Be(&p[at], gasId);
    at += 2;
    constexpr std::size_t kNameBytes = 24;
    // The cap keeps a long name out of the molecular weight that follows. A name of 24 characters
    // fills the field and has no terminating zero.
    std::copy_n(gasName.begin(), std::min(gasName.size(), kNameBytes), p.begin() + static_cast<std::ptrdiff_t>(at));
    at += 24 + 4;  // name, molecular weight 0
    // Readings start at offset 67, so the payload has room for 477 rows at most. Record 0 holds
    // 100 to 109.
    for (std::uint16_t k = 0; k < plan.rows; ++k) WriteU16Be(&p[at + 2u * k], static_cast<std::uint16_t>(plan.first + k));
    // The CRC covers the payload alone, not the kind byte, and must be taken after the last
    // payload write.
    Bytes block{kSampleBlockKind, Crc8(p.data(), static_cast<std::uint16_t>(p.size()))};
    block.insert(block.end(), p.begin(), p.end());
    records.push_back(std::move(block));
  }
  return records;
}

void RegisterHchoCommands(CommandDispatcher& d) {
  RegisterSettings(d);
  RegisterDiagnosticScreens(d);
  RegisterWireless(d);
  // The logs share group 0xFFF3 with the datalog interval, which RegisterSettings puts at
  // sub-commands 0x04 and 0x05.
  d.Register(0xFFF3, 0x00, GetRecordCount);
  d.Register(0xFFF3, 0x01, GetLogData);
  d.Register(0xFFF3, 0x02, ClearLog);
}

/*
 * Answers a simulated station's requests from the StationState held in the shared InstrumentState.
 * RegisterStationCommands hands the dispatcher the handlers, and each one works on the state as it
 * stands when its request arrives, so a value stored by a set command is what the matching get
 * command returns next. FillStationDefaults and FillStationReports load that state. Both empty the
 * test records and the log files before adding their own, so whichever runs last decides what the
 * log commands return.
 */
#include "station_commands.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "command_dispatcher.h"
#include "protocol/byte_reader.h"
#include "protocol/crc.h"
#include "reply_bytes.h"
#include "station_record_text.h"

namespace {

// GetRecordCount and ClearDatalog test this as one bit of a mask, while GetLogData wants the type
// byte to equal it exactly.
constexpr std::uint8_t kTestLogBit = 0x04;
constexpr std::uint8_t kTextBlockKind = 253;
constexpr std::size_t kLotBytes = 16;
constexpr std::size_t kGasBytes = 14;
constexpr std::size_t kMinTextLength = 200;

SimReply U16Reply(const SimRequest& request, std::uint16_t value) {
  Bytes data;
  AppendU16(data, value);
  return One(CommandDispatcher::Reply(request, data));
}

// The handler captures the member pointer and not a value, so one function serves several 16-bit
// fields and reads the current number at each request. It does not look at the request's data.
SimHandler GetU16(std::uint16_t StationState::*field) {
  return [field](InstrumentState& s, const SimRequest& r) { return U16Reply(r, s.station.*field); };
}

// Any length but two bytes is refused before the field is touched. The value has no range check:
// the bytes 01 2C store 300, and 0 to 65535 are all taken.
SimHandler SetU16(std::uint16_t StationState::*field) {
  return [field](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 2) return Status(r, kRefused);
    s.station.*field = ReadU16Be(r.data.data());
    return Status(r, kAccepted);
  };
}

// Request: channel. Reply: channel, expiration date, gas count, 14 bytes a gas, 16-byte lot; a
// damaged channel ends after its gas count.
SimReply GetChannelInfo(InstrumentState& s, const SimRequest& r) {
  // The length is tested first, so the channel byte exists before it is used as a zero-based
  // index.
  if (r.data.size() != 1 || r.data[0] >= s.station.channels.size()) return One(CommandDispatcher::NotSupported());
  const auto& channel = s.station.channels[r.data[0]];
  Bytes data = {r.data[0]};
  data.insert(data.end(), channel.expiration.begin(), channel.expiration.end());
  // The count byte says 1 whatever the channel's gas list holds, and no gas or lot bytes follow
  // it, so this reply is shorter than its count announces.
  if (channel.damaged) {
    data.push_back(1);
    return One(CommandDispatcher::Reply(r, data));
  }
  data.push_back(static_cast<std::uint8_t>(channel.gases.size()));
  for (const auto& gas : channel.gases) {
    AppendU16(data, gas.id);
    AppendU32(data, gas.concentration);
    AppendU32(data, gas.decimals);
    AppendU32(data, gas.unit);
  }
  // At most 15 characters are copied into the zeroed 16 bytes, so the lot field ends in a zero
  // even for a long text. "LOT-A1" gives 6 characters and 10 zeros.
  Bytes lot(kLotBytes, 0);
  std::copy_n(channel.bottleLot.begin(), std::min(channel.bottleLot.size(), kLotBytes - 1), lot.begin());
  data.insert(data.end(), lot.begin(), lot.end());
  return One(CommandDispatcher::Reply(r, data));
}

// The request has the reply's layout without the code.
SimReply SetChannelInfo(InstrumentState& s, const SimRequest& r) {
  // Nine bytes come before the gases: the channel, the expiration date and, at offset 8, the gas
  // count. Testing for them first makes the count readable.
  if (r.data.size() < 9 || r.data[0] >= s.station.channels.size()) return Status(r, kRefused);
  const std::size_t gases = r.data[8];
  // The count must agree with the length exactly; two gases need 9 + 28 + 16 = 53 bytes. All
  // checks come before the first write, so a refused request leaves the channel as it was.
  if (r.data.size() != 9 + kGasBytes * gases + kLotBytes) return Status(r, kRefused);
  auto& channel = s.station.channels[r.data[0]];
  std::copy_n(r.data.begin() + 1, channel.expiration.size(), channel.expiration.begin());
  channel.gases.clear();
  for (std::size_t i = 0; i < gases; ++i) {
    const std::uint8_t* at = r.data.data() + 9 + kGasBytes * i;
    // Offsets 0, 2 and 6 hold the id, concentration and decimals. The unit fills the last four
    // bytes as in the reply, and its lowest byte, at offset 13, is the one kept.
    channel.gases.push_back({ReadU16Be(at), ReadU32Be(at + 2), ReadU32Be(at + 6), at[13]});
  }
  const auto* lot = reinterpret_cast<const char*>(r.data.data() + 9 + kGasBytes * gases);
  // The lot ends at its first zero, or takes all 16 bytes when there is none.
  channel.bottleLot.assign(lot, std::find(lot, lot + kLotBytes, '\0'));
  // New information repairs a damaged channel, so the next GetChannelInfo sends the full layout
  // again.
  channel.damaged = false;
  return Status(r, kAccepted);
}

// Selectors count from 1: selector 1 reads soakTimes[0]. Zero has to be turned away, since
// subtracting 1 from it would wrap to a huge index.
SimReply GetSoakTime(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1 || r.data[0] < 1 || r.data[0] > s.station.soakTimes.size()) {
    return One(CommandDispatcher::NotSupported());
  }
  Bytes data = {r.data[0]};
  AppendU16(data, s.station.soakTimes[r.data[0] - 1u]);
  return One(CommandDispatcher::Reply(r, data));
}

// Takes the selector and a 16-bit time, with the same 1-based range as GetSoakTime. A bad selector
// gets a refused status here, where the read answers not supported.
SimReply SetSoakTime(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 3 || r.data[0] < 1 || r.data[0] > s.station.soakTimes.size()) return Status(r, kRefused);
  s.station.soakTimes[r.data[0] - 1u] = ReadU16Be(r.data.data() + 1);
  return Status(r, kAccepted);
}

// Request: type mask. Reply: the test-log bit when asked, then the record count (family 16:
// the number of log files).
SimReply GetRecordCount(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  // Other mask bits are dropped: a request for 0x05 is answered with 0x04 and the count, and one
  // for 0x01 with a lone zero byte and no count.
  const std::uint8_t present = r.data[0] & kTestLogBit;
  Bytes data = {present};
  if (present != 0) {
    // The fill functions load one of the two lists and leave the other empty, so whichever is in
    // use supplies the count.
    const std::size_t count = s.station.logFiles.empty() ? s.station.testRecords.size() : s.station.logFiles.size();
    AppendU32(data, static_cast<std::uint32_t>(count));
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type, uint32 record index, records asked, 0. Reply: records in the answer, two
// unused bytes, the records.
SimReply GetLogData(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 7 || r.data[0] != kTestLogBit) return One(CommandDispatcher::NotSupported());
  const std::uint32_t index = ReadU32Be(r.data.data() + 1);
  const auto& records = s.station.testRecords;
  // Asking for no records or for an index past the end is still a normal reply, with a record
  // count of 0 and no record after it.
  if (r.data[5] == 0 || index >= records.size()) {
    const Bytes none = {0, 0, 0};
    return One(CommandDispatcher::Reply(r, none));
  }
  // One record goes out per reply even when more were asked for, so a reader must step the index
  // itself.
  Bytes data = {1, 0, 0};
  data.insert(data.end(), records[index].begin(), records[index].end());
  return One(CommandDispatcher::Reply(r, data));
}

// Request: type mask. Reply: the mask, then one result byte for the test log.
SimReply ClearDatalog(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 1) return One(CommandDispatcher::NotSupported());
  Bytes data = {r.data[0]};
  if ((r.data[0] & kTestLogBit) != 0) {
    s.station.testRecords.clear();
    data.push_back(kAccepted);
  }
  return One(CommandDispatcher::Reply(r, data));
}

// Request: uint32 first name, name count. Reply: the count, then the zero-terminated names.
SimReply GetFileNames(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 5) return One(CommandDispatcher::NotSupported());
  const std::uint32_t first = ReadU32Be(r.data.data());
  const auto& files = s.station.logFiles;
  // The comparison keeps the unsigned subtraction from wrapping when the first name lies past the
  // end. With 5 files, first 3 and 10 names asked, 2 are left and 2 are sent.
  const std::size_t left = first < files.size() ? files.size() - first : 0;
  const std::size_t count = std::min<std::size_t>(left, r.data[4]);
  // The count fits its byte because it is capped by the one-byte number in the request.
  Bytes data = {static_cast<std::uint8_t>(count)};
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = files[first + i].name;
    data.insert(data.end(), name.begin(), name.end());
    data.push_back(0);
  }
  return One(CommandDispatcher::Reply(r, data));
}

// The name runs to the first zero byte, or to the end of the request without one. It must match
// exactly, and the first file with that name is sent whole with a closing zero.
SimReply ReadFile(InstrumentState& s, const SimRequest& r) {
  const auto end = std::find(r.data.begin(), r.data.end(), std::uint8_t{0});
  const std::string name(r.data.begin(), end);
  for (const auto& file : s.station.logFiles) {
    if (file.name != name) continue;
    Bytes data(file.text.begin(), file.text.end());
    data.push_back(0);
    return One(CommandDispatcher::Reply(r, data));
  }
  return One(CommandDispatcher::NotSupported());
}

// Request: uint16 position. The relay connects the docked position to the link.
SimReply SetRelayOn(InstrumentState& s, const SimRequest& r) {
  if (r.data.size() != 2) return Status(r, kRefused);
  const std::uint16_t position = ReadU16Be(r.data.data());
  if (position >= s.station.subDeviceIds.size()) return Status(r, kRefused);
  // Relay channels are numbered one above the position: position 0 selects channel 1.
  s.relayChannel = static_cast<std::uint8_t>(position + 1);
  return Status(r, kAccepted);
}

void RegisterConfiguration(CommandDispatcher& d) {
  d.Register(0x003D, std::nullopt, GetU16(&StationState::hibernateTimeout));
  d.Register(0x003E, std::nullopt, SetU16(&StationState::hibernateTimeout));
  d.Register(0x003F, std::nullopt, GetU16(&StationState::channelBitmap));
  d.Register(0x0041, std::nullopt, GetChannelInfo);
  d.Register(0x0042, std::nullopt, SetChannelInfo);
  // The value itself travels as the status byte, so this is a reading and not an outcome. The
  // function parameters are read the same way.
  d.Register(0x0145, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.station.gasLibraryVersion);
  });
  d.Register(0x0167, std::nullopt, GetSoakTime);
  d.Register(0x0168, std::nullopt, SetSoakTime);
  d.Register(0x0169, std::nullopt, GetU16(&StationState::purgeTime));
  d.Register(0x016A, std::nullopt, SetU16(&StationState::purgeTime));
  d.Register(0x016B, std::nullopt, GetU16(&StationState::bumpTime));
  d.Register(0x016C, std::nullopt, SetU16(&StationState::bumpTime));
  d.Register(0x016D, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.station.functionParameters);
  });
  d.Register(0x016E, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 1) return Status(r, kRefused);
    s.station.functionParameters = r.data[0];
    return Status(r, kAccepted);
  });
}

// These commands share a code and are told apart by the second number, whereas the configuration
// commands register without one.
void RegisterLogsAndRelays(CommandDispatcher& d) {
  d.Register(0xFFF3, 0x00, GetRecordCount);
  d.Register(0xFFF3, 0x01, GetLogData);
  d.Register(0xFFF3, 0x02, ClearDatalog);
  d.Register(0xFFF3, 0x09, GetFileNames);
  d.Register(0xFFF3, 0x0A, ReadFile);
  d.Register(0xFFF5, 0x00, [](InstrumentState& s, const SimRequest& r) {
    return U16Reply(r, static_cast<std::uint16_t>(s.station.subDeviceIds.size()));
  });
  d.Register(0xFFF5, 0x01, SetRelayOn);
  d.Register(0xFFF5, 0x03, [](InstrumentState& s, const SimRequest& r) {
    return One(CommandDispatcher::Reply(r, s.station.subDeviceIds));
  });
}

}  // namespace

// FillStationDefaults also treats some of these families specially: 5 and 7 for their inlets, 16
// for its log files. A family added here gets two inlets and test records unless it is listed
// there too.
bool IsStationFamily(int family) {
  return family == 5 || family == 7 || family == 12 || family == 15 || family == 16;
}

void RegisterStationCommands(CommandDispatcher& dispatcher) {
  RegisterConfiguration(dispatcher);
  RegisterLogsAndRelays(dispatcher);
}

std::vector<std::uint8_t> MakeStationTestRecord(const std::string& header, const std::string& body) {
  // The body always starts on its own line behind two dashes, the two bytes that separate it from
  // the header.
  std::string text = header + "\r\n--" + body;
  // Shorter texts are not kept by the program: blank lines make up the length.
  while (text.size() < kMinTextLength) text += "\r\n";
  Bytes record;
  record.reserve(text.size() + 3);
  record.push_back(kTextBlockKind);
  // The CRC is taken after the padding and covers the text alone, without the kind byte or the
  // closing zero. Padding adds two characters at a time, so 197 characters become 201.
  record.push_back(Crc8(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint16_t>(text.size())));
  record.insert(record.end(), text.begin(), text.end());
  record.push_back(0);
  return record;
}

std::vector<std::uint8_t> MakeStationTestRecord(std::size_t index, int family, const std::string& stationSerial,
                                                const SimDate& day) {
  std::tm when{};
  // std::tm counts years from 1900 and months from 0, so the year 2024 is stored as 124 and
  // January as 0.
  when.tm_year = day.year - 1900;
  when.tm_mon = day.month - 1;
  when.tm_mday = day.day;
  when.tm_hour = 8;
  when.tm_min = 9;
  when.tm_sec = 10;
  // A negative value lets mktime work out daylight saving for that day, so the local time stays
  // 08:09:10 in summer and winter.
  when.tm_isdst = -1;
  const StationRecordText record = MakeStationRecordText(index, family, stationSerial, std::mktime(&when));
  return MakeStationTestRecord(record.name, record.body);
}

void FillStationDefaults(StationState& station, std::size_t testRecords, int family, const std::string& stationSerial,
                         const SimDate& recordDay) {
  station.channels[1].gases = {{0x840, 25000, 1, 2}, {0x250, 100000, 1, 2}};
  station.channels[1].bottleLot = "LOT-A1";
  station.channels[2].gases = {{0xBB0, 209000000, 1, 3}};
  station.channels[2].bottleLot = "LOT-B2";
  // The stations of families 5 and 7 have one gas inlet, the others two.
  constexpr int kOneInletFamilies[] = {5, 7};
  const bool oneInlet = std::find(std::begin(kOneInletFamilies), std::end(kOneInletFamilies), family) != std::end(kOneInletFamilies);
  // Bit n stands for channel n: 0x0002 is channel 1 alone, 0x0006 is channels 1 and 2. Channel 2
  // keeps its bottle data even when its bit is clear.
  station.channelBitmap = oneInlet ? 0x0002 : 0x0006;
  station.testRecords.clear();
  station.logFiles.clear();
  constexpr int kLogFileFamily = 16;
  for (std::size_t i = 0; i < testRecords; ++i) {
    if (family == kLogFileFamily) {
      station.logFiles.push_back({"LOG" + std::to_string(i) + ".TXT", "Inlet test " + std::to_string(i) + " passed"});
    } else {
      station.testRecords.push_back(MakeStationTestRecord(i, family, stationSerial, recordDay));
    }
  }
}

void FillStationReports(StationState& station, const std::vector<std::pair<std::string, std::string>>& reports,
                        int family) {
  station.testRecords.clear();
  station.logFiles.clear();
  constexpr int kLogFileFamily = 16;
  for (const auto& [name, text] : reports) {
    if (family == kLogFileFamily) {
      station.logFiles.push_back({name, text});
      continue;
    }
    // The first line names the record, the rest is its text.
    const std::size_t end = text.find('\n');
    // Without a line break the whole text becomes the header and the body stays empty. "A\r\nB"
    // gives header "A" and body "B"; the carriage return is removed because the record adds its
    // own.
    std::string header = text.substr(0, end);
    if (!header.empty() && header.back() == '\r') header.pop_back();
    station.testRecords.push_back(MakeStationTestRecord(header, end == std::string::npos ? std::string{} : text.substr(end + 1)));
  }
}

// The station's configuration: its read and write, the gas bottle channels with their
// accessors and payloads, the reset to default bottles and the tables of station gases.
#include <glog/logging.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "model/product/link_operation.h"
#include "model/station/cal_station.h"
#include "platform/local_time.h"
#include "protocol/byte_reader.h"
#include "protocol/gas_lib.h"

namespace {

// Every Parse action below returns one of these two codes: kAccept when the payload was usable,
// and kReject when it was too short, out of range or carried a refusal.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 7;
constexpr int kFourInletFamily = 16;
constexpr std::uint32_t kUidGetChannelInfo = 0x10004100;
constexpr std::uint32_t kUidSetChannelInfo = 0x10004200;
constexpr std::uint32_t kUidGetSoakTime = 0x10016700;
constexpr std::uint32_t kUidSetSoakTime = 0x10016800;
constexpr std::uint32_t kUidSetPurgeTime = 0x10016A00;
constexpr std::uint32_t kUidSetBumpTime = 0x10016C00;
constexpr std::uint32_t kUidGetGasLibraryVersion = 0x10014500;
// Channel information answers name channels 0-5 only.
constexpr std::uint8_t kAnsweredChannelLimit = 6;
constexpr std::size_t kChannelHeader = 11;  // code, channel, date, gas count
// One gas takes a two-byte id, then concentration, decimals and unit as four big-endian bytes
// each: 2 + 4 + 4 + 4 = 14. Requests and answers share this layout.
constexpr std::size_t kGasBytes = 14;
// ParseLocationName refuses answers of this length or more, so the longest one it takes is 34
// bytes: two leading bytes and 32 of text.
constexpr std::size_t kLocationAnswerLimit = 35;

// The bitmap has to be in this list, because ReadProductInfo walks the channels by it as soon as
// the list is done.
constexpr auto kReadList = JoinSteps(
    std::to_array<CommandStep>({{0x10000000, "query busy status"}}), kProductInfoSteps,
    std::to_array<CommandStep>({
        {0x10000F00, "get rtc"},
        {0x10001700, "get sn"},
        {0x10003D00, "get hibernate timeout"},
        {0x10004300, "get location name"},
        {0x10003F00, "get the bitmap of gas channel"},
    }));
// ReadProductInfo runs this list for family 16 only.
constexpr CommandStep kSettingsList[] = {{0x10016900, "get purge time"},
                                         {0x10016B00, "get bump time"},
                                         {0x10016D00, "get cali station funciton parameters"}};
constexpr CommandStep kWriteList[] = {{0x10001000, "set rtc"},
                                      {0x10003E00, "set hibernate timeout"},
                                      {0x10004400, "set location name"}};

// The order of the rows matters: GetStationGasName takes an index into the table, so moving a row
// changes which gas an index names.
constexpr StationGasEntry kSingleUnitGases[] = {
    {0x250, "CO"},   {0x840, "H2S"},   {0xBB0, "O2"},  {0xB0, "NH3"},   {0x810, "HCN"},  {0xB30, "NO"},
    {0xC40, "PH3"},  {0xD40, "SO2"},   {0xAA0, "CH3SH"}, {0x680, "ETO"}, {0x270, "Cl2"},  {0x280, "ClO2"},
    {0xB60, "NO2"},  {0x7F0, "H2"},    {0xD8C, "THT"}, {0xF0, "AsH3"},  {0x820, "HF"}};
constexpr StationGasEntry kMultiGasStationGases[] = {
    {0x250, "CO"},  {0x840, "H2S"}, {0xBB0, "O2"},    {0x990, "CH4"}, {0x8A0, "C4H8"}, {0x237, "CO2"},
    {0xB0, "NH3"},  {0x810, "HCN"}, {0xB30, "NO"},    {0xC40, "PH3"}, {0xD40, "SO2"},  {0x680, "ETO"},
    {0xAA0, "CH3SH"}, {0xD8C, "THT"}, {0xB66, "N2O"}, {0x820, "HF"}};

// Built once, on first use, and then shared. Gas ids are checked against this default library type
// whatever version the station reported in gasLibraryVersion_.
const GasLib& DefaultGasLibrary() {
  static const GasLib library = [] {
    GasLib lib;
    lib.SetDefaultType();
    return lib;
  }();
  return library;
}

// Bit n stands for channel n. A bitmap of 0x0006 has bits 1 and 2 set, so channels 1 and 2 are
// fitted.
bool ChannelFitted(std::uint16_t bitmap, unsigned channel) { return (bitmap >> channel & 1u) != 0; }

void LogBeyondChannels(std::size_t channel) {
  LOG(INFO) << "the gas channel index " << channel << " beyond default size " << CalStation::kChannelCount;
}

}  // namespace

// ---- read and write ----

bool CalStation::ReadProductInfo() {
  // The identity comes first, since it yields the family and the bitmap that steer the rest, then
  // the settings of a four-inlet station, then the fitted channels one by one. The read counts as
  // complete only if none of these failed.
  const LinkOperation operation(*this);
  SetCommandResult(0);
  // A failure is kept: a channel read that succeeds afterwards must not turn a failed
  // identity read into a complete one.
  std::uint8_t result = ExecuteCommandList(kReadList);
  const auto keep = [&result](std::uint8_t step) {
    if (result == kProductOk) result = step;
  };
  // Raised before the loop because ParseGasChannelInfo only ever lowers it. A flag left down by an
  // earlier read would otherwise end this one at its first fitted channel.
  SetGasChannelInfoValid(true);
  const bool fourInlet = GetModelFamily() == kFourInletFamily;
  if (fourInlet) keep(ExecuteCommandList(kSettingsList));
  // Channel 0 is skipped. The shift ends the loop once no higher bit is set: with 0x0006 it gives
  // 3 for channel 1, 1 for channel 2 and 0 for channel 3, where the loop stops.
  for (unsigned channel = 1; channel < kChannelCount && (gasChannelBitmap_ >> channel) != 0; ++channel) {
    if (!ChannelFitted(gasChannelBitmap_, channel)) continue;
    // The send actions take no channel argument but read selectedChannel_, so it must be set
    // before each channel command.
    selectedChannel_ = static_cast<std::uint8_t>(channel);
    // A soak time that cannot be read ends the whole read at once, unlike a failed channel
    // information command, which is noted and may let the loop go on.
    if (fourInlet && ExecuteCommandById(kUidGetSoakTime) != kProductOk) {
      SetGasChannelInfoValid(false);
      SetInfoRead(false);
      return false;
    }
    keep(ExecuteCommandById(kUidGetChannelInfo));
    // The flag is down when the answer's header was unusable. Other failures leave it up, so the
    // remaining channels are still read, although the kept result fails the read in the end.
    if (!IsGasChannelInfoValid()) {
      SetInfoRead(false);
      return false;
    }
  }
  if (result != kProductOk) {
    SetInfoRead(false);
    return false;
  }
  // The library version is optional: a station that does not answer it still gets a complete read.
  if (ExecuteCommandById(kUidGetGasLibraryVersion) == kProductOk) gasLibraryAnswered_ = 1;
  SetInfoRead(operation.Result(true));
  return IsInfoRead();
}

bool CalStation::WriteProductIdentity() {
  // Stops at the first command that fails, and the channels after it are not written. Which
  // channels are written depends on gasChannelBitmap_, so the bitmap must have been read
  // beforehand.
  const LinkOperation operation(*this);
  if (!OpenPort()) return false;
  std::uint8_t result = ExecuteCommandList(kWriteList);
  // A four-inlet station keeps no bottles but its soak, purge and bump times, which its page
  // edits: without them a Write would say it wrote what never reached the station.
  const bool fourInlet = GetModelFamily() == kFourInletFamily;
  for (unsigned channel = 1; channel < kChannelCount && result == kProductOk; ++channel) {
    if (!ChannelFitted(gasChannelBitmap_, channel)) continue;
    selectedChannel_ = static_cast<std::uint8_t>(channel);
    result = ExecuteCommandById(fourInlet ? kUidSetSoakTime : kUidSetChannelInfo);
  }
  // Purge and bump time belong to the station and not to a channel, so each is sent once, after
  // the loop over the channels.
  if (fourInlet && result == kProductOk) result = ExecuteCommandById(kUidSetPurgeTime);
  if (fourInlet && result == kProductOk) result = ExecuteCommandById(kUidSetBumpTime);
  ClosePort();
  return operation.Result(result == kProductOk);
}

// Gives the first fitted channel a three-gas default bottle and leaves the other fitted ones
// without gases. The local fields are changed before the commands go out, so they hold the
// defaults even for a channel the station refused.
bool CalStation::ResetGasChannels() {
  if (!OpenPort()) return false;
  // year_month_day is built from a count of whole days, so the time of day has to be cut off
  // first.
  const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(LocalNow())};
  const int year = static_cast<int>(today.year());
  // The year takes two bytes, high byte first: 2025 is 0x07E9 and is stored as 7 and 233. The
  // bottles thus expire on 31 December of the current year.
  const Clock7 lastDayOfYear = {static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year), 12, 31, 0, 0, 0};
  static constexpr char kDefaultLot[] = "000000000000000";
  // Marks the first fitted channel, which need not be channel 1: with a bitmap of 0x000C the gases
  // go to channel 2, and channel 3 stays empty.
  bool first = true;
  bool allSet = true;
  for (unsigned channel = 1; channel < kChannelCount; ++channel) {
    if (!ChannelFitted(gasChannelBitmap_, channel)) continue;
    selectedChannel_ = static_cast<std::uint8_t>(channel);
    SetChannelExpiration(channel, lastDayOfYear);
    // Soak times are indexed from zero while channels count from 1, so channel 1 uses index 0.
    if (GetModelFamily() == kFourInletFamily) SetChannelSoakTime(channel - 1, 0);
    SetChannelBottleLot(channel, kDefaultLot, sizeof kDefaultLot);
    channels_[channel].gases.clear();
    // The raw concentration counts thousandths of a ppm: 25 ppm is 25000, and 20.9 %, which is
    // 209000 ppm, is 209000000.
    if (first) {
      // 25 ppm H2S, 100 ppm CO and 20.9 % O2 in the raw form.
      channels_[channel].gases = {{0x840, 25000, 1, 2}, {0x250, 100000, 1, 2}, {0xBB0, 209000000, 1, 3}};
      first = false;
    }
    // Every fitted channel is tried; one the station refused leaves the reset failed.
    if (GetModelFamily() == kFourInletFamily && ExecuteCommandById(kUidSetSoakTime) != kProductOk) {
      allSet = false;
    }
    if (ExecuteCommandById(kUidSetChannelInfo) != kProductOk) allSet = false;
  }
  ClosePort();
  if (!allSet) LOG(WARNING) << "the station did not take the default gas channels";
  return allSet;
}

// ---- send actions ----

std::uint8_t CalStation::SendChannelIndex(int index) { return Transact(index, &selectedChannel_, 1); }

std::uint8_t CalStation::SendHibernateTimeout(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, hibernateTimeout_);
  return Transact(index, data, sizeof data);
}

// The terminating zero is sent along with the text, hence the added one: a three-letter name goes
// out as four bytes, and an empty name as a single zero byte.
std::uint8_t CalStation::SendLocationName(int index) {
  const std::size_t length = strnlen(locationText_.data(), kLocationSize);
  return Transact(index, reinterpret_cast<const std::uint8_t*>(locationText_.data()),
                  static_cast<std::uint16_t>(length + 1));
}

// Packs the selected channel as channel number, seven-byte date, gas count, the gases and a bottle
// lot of fixed size. ParseGasChannelInfo reads the same order, but two bytes further on, as
// answers begin with two bytes that requests do not have.
std::uint8_t CalStation::SendGasChannelInfo(int index) {
  if (selectedChannel_ >= kChannelCount) return kProductPackFailed;
  CalStationGasChannel& channel = channels_[selectedChannel_];
  const std::size_t gases = channel.gases.size();
  // The nine bytes are channel 1, date 7 and gas count 1. Three gases make 9 + 42 = 51 bytes
  // before the lot.
  const std::size_t length = 9 + kGasBytes * gases + kBottleLotSize;
  if (length > kChannelRequestCapacity) {
    // Never send a cut gas list: the station would keep a bottle it does not hold.
    LOG(WARNING) << "gas channel " << int{selectedChannel_} << " holds " << gases
                 << " gases, more than one request carries";
    return kProductPackFailed;
  }
  std::array<std::uint8_t, kChannelRequestCapacity> data{};
  data[0] = selectedChannel_;
  std::memcpy(&data[1], channel.expiration.data(), channel.expiration.size());
  data[8] = static_cast<std::uint8_t>(gases);
  std::size_t at = 9;
  for (std::size_t gas = 0; gas < gases; ++gas) {
    // Read through the accessor and not from the field, so an id the default library does not
    // define goes out as 0.
    WriteU16Be(&data[at], GetChannelGasId(selectedChannel_, gas));
    WriteU32Be(&data[at + 2], channel.gases[gas].concentration);
    WriteU32Be(&data[at + 6], channel.gases[gas].decimals);
    WriteU32Be(&data[at + 10], channel.gases[gas].unit);
    at += kGasBytes;
  }
  // Forces a terminator into the stored lot itself, so the copy in the request is terminated even
  // if the text filled the whole field.
  channel.bottleLot[kBottleLotSize - 1] = 0;
  std::memcpy(&data[at], channel.bottleLot.data(), kBottleLotSize);
  return Transact(index, data.data(), static_cast<std::uint16_t>(length));
}

std::uint8_t CalStation::SendGasChannelSoakTime(int index) {
  std::uint8_t data[3] = {selectedChannel_, 0, 0};
  // With channel 0 selected the subtraction wraps to the largest size_t, which GetChannelSoakTime
  // finds out of range and answers with 0.
  WriteU16Be(&data[1], GetChannelSoakTime(static_cast<std::size_t>(selectedChannel_) - 1));
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::SendPurgeTime(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, purgeTime_);
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::SendBumpTime(int index) {
  std::uint8_t data[2];
  WriteU16Be(data, bumpTime_);
  return Transact(index, data, sizeof data);
}

std::uint8_t CalStation::SendStationFunctionParameters(int index) {
  return Transact(index, &functionParameters_, 1);
}

// ---- response actions ----

bool CalStation::Holds(std::uint16_t length, std::size_t offset, const char* command) {
  // The offset is that of the last byte the caller will read, so the length must be greater than
  // it. A 16-bit value at bytes 2 and 3 is checked with offset 3 and needs four bytes.
  if (length > offset) return true;
  LOG(INFO) << "the length of payload is " << length << " too short for command " << command;
  return false;
}

// Judges the answer to a set command: 1 means the station took the value, and everything else is a
// refusal. A plain 0 is refused without a log line, as it is an expected answer.
std::uint8_t CalStation::ResultAt(Payload payload, std::uint16_t length, std::size_t offset, const char* what) {
  if (!Holds(length, offset, what)) return kReject;
  const std::uint8_t value = payload[offset];
  if (value == 1) return kAccept;
  if (value != 0) LOG(INFO) << "the result data of " << what << " is " << int{value} << " out of range";
  return kReject;
}

std::uint8_t CalStation::ParseHibernateTimeout(Payload payload, std::uint16_t length) {
  if (!Holds(length, 3, "get hibernate timeout")) return kReject;
  hibernateTimeout_ = ReadU16Be(payload + 2);
  return kAccept;
}

std::uint8_t CalStation::ParseGasChannelBitmap(Payload payload, std::uint16_t length) {
  // Together with the check below, this lets only answers of exactly four bytes through. The
  // stored bitmap stays as it was when one is refused.
  if (length >= 5) {
    LOG(INFO) << "the length of string for get the bitmap of gas channel";
    return kReject;
  }
  if (!Holds(length, 3, "get the bitmap of gas channel")) return kReject;
  gasChannelBitmap_ = ReadU16Be(payload + 2);
  return kAccept;
}

std::uint8_t CalStation::ParseSetHibernateTimeout(Payload payload, std::uint16_t length) {
  return ResultAt(payload, length, 2, "set hibernate timeout");
}

std::uint8_t CalStation::ParseSetLocationName(Payload payload, std::uint16_t length) {
  return ResultAt(payload, length, 2, "set location name");
}

std::uint8_t CalStation::ParseSetGasChannelInfo(Payload payload, std::uint16_t length) {
  return ResultAt(payload, length, 2, "set gas channel info");
}

std::uint8_t CalStation::ParseLocationName(Payload payload, std::uint16_t length) {
  static constexpr char kOutOfRange[] =
      "the length of string for location name is out of range for command get location name";
  // Checked before the text is cleared, so an answer that is too long leaves the old name in
  // place.
  if (length >= kLocationAnswerLimit) {
    LOG(INFO) << kOutOfRange;
    return kReject;
  }
  locationText_.fill(0);
  // The text starts after two leading bytes and ends at the first zero or at the end of the
  // payload, so the station need not send a terminator.
  for (std::size_t i = 2, n = 0; i < length && payload[i] != 0; ++i, ++n) {
    if (n == kLocationSize) {
      LOG(INFO) << kOutOfRange;
      break;
    }
    locationText_[n] = static_cast<char>(payload[i]);
  }
  return kAccept;
}

// Fails in two grades. An unusable header also lowers the validity flag, which makes
// ReadProductInfo stop; a cut gas list or an oversized lot only rejects the answer.
std::uint8_t CalStation::ParseGasChannelInfo(Payload payload, std::uint16_t length) {
  // Eleven bytes are refused too: at least one byte must follow the header, even for a channel
  // without gases.
  if (length <= kChannelHeader) {
    SetGasChannelInfoValid(false);
    LOG(INFO) << "the length of payload is " << length << " too short for command get gas channel information";
    return kReject;
  }
  const std::size_t gases = payload[10];
  // With any gas announced, the first one must be there in full, which takes 11 + 14 = 25 bytes.
  if (gases != 0 && length < kChannelHeader + kGasBytes) {
    SetGasChannelInfoValid(false);
    LOG(INFO) << "the length of payload is " << length << " too short for " << gases << " gases";
    return kReject;
  }
  // The data is stored under the channel named in the answer, not under selectedChannel_.
  const std::uint8_t channel = payload[2];
  if (channel >= kAnsweredChannelLimit) {
    SetGasChannelInfoValid(false);
    LOG(INFO) << "the gas channel " << int{channel} << " out of range";
    return kReject;
  }
  Clock7 date;
  std::memcpy(date.data(), payload + 3, date.size());
  SetChannelExpiration(channel, date);
  // Gases are stored as they are read, so when the payload ends early those before the cut stay in
  // the channel. The second gas starts at byte 25 and needs a length of 39.
  for (std::size_t gas = 0; gas < gases; ++gas) {
    const std::size_t at = kChannelHeader + kGasBytes * gas;
    if (length < at + kGasBytes) {
      LOG(INFO) << "incomplete data of gas info at index " << gas;
      return kReject;
    }
    // An undefined id is not stored, but the setters that follow still create the entry, so gas
    // indexes keep matching the positions in the answer.
    SetChannelGasId(channel, gas, ReadU16Be(payload + at));
    SetChannelGasConcentration(channel, gas, ReadU32Be(payload + at + 2));
    SetChannelGasDecimals(channel, gas, ReadU32Be(payload + at + 6));
    // The unit travels as four bytes, of which only the lowest is kept.
    SetChannelGasUnit(channel, gas, static_cast<std::uint8_t>(ReadU32Be(payload + at + 10)));
  }
  const std::size_t lotAt = kChannelHeader + kGasBytes * gases;
  // Cannot wrap: without gases the length is above 11, and otherwise the loop has checked that the
  // last gas ends within the payload. Two gases put the lot at 11 + 28 = 39, so a 55-byte answer
  // leaves 16 bytes for it.
  const std::size_t lotLength = length - lotAt;
  // A lot of exactly kBottleLotSize bytes passes here, and SetChannelBottleLot then drops its last
  // byte to make room for the terminator.
  if (lotLength > kBottleLotSize) {
    LOG(INFO) << "gas bottle lot of channel " << int{channel} << " beyond size " << kBottleLotSize;
    return kReject;
  }
  SetChannelBottleLot(channel, reinterpret_cast<const char*>(payload + lotAt), lotLength);
  return kAccept;
}

std::uint8_t CalStation::ParseGasLibraryVersion(Payload payload, std::uint16_t length) {
  if (!Holds(length, 2, "get gas library version")) return kReject;
  const std::uint8_t version = payload[2];
  // Version 8 is not among the known ones and falls back to the default type like any other
  // unknown value. The answer is accepted either way.
  if (version == 7 || (version >= 9 && version <= 12)) {
    gasLibraryVersion_ = version;
  } else {
    LOG(INFO) << "the gas library version " << int{version} << " is not known, " << int{GasLib::kDefaultType}
              << " is used";
    gasLibraryVersion_ = GasLib::kDefaultType;
  }
  return kAccept;
}

std::uint8_t CalStation::ParseGasChannelSoakTime(Payload payload, std::uint16_t length) {
  if (!Holds(length, 4, "get gas channel sock time")) return kReject;
  const std::uint8_t channel = payload[2];
  // Channel 0 must be refused here, as the index below is the channel less one.
  if (channel < 1 || channel >= kChannelCount) {
    LOG(INFO) << "the gas channel " << int{channel} << " out of range";
    return kReject;
  }
  // The selection follows the answer, so later commands that use selectedChannel_ work on the
  // channel the station named.
  selectedChannel_ = channel;
  soakTimes_[channel - 1u] = ReadU16Be(payload + 3);
  return kAccept;
}

std::uint8_t CalStation::ParsePurgeTime(Payload payload, std::uint16_t length) {
  if (!Holds(length, 3, "get purge time")) return kReject;
  purgeTime_ = ReadU16Be(payload + 2);
  return kAccept;
}

std::uint8_t CalStation::ParseBumpTime(Payload payload, std::uint16_t length) {
  if (!Holds(length, 3, "get bump time")) return kReject;
  bumpTime_ = ReadU16Be(payload + 2);
  return kAccept;
}

std::uint8_t CalStation::ParseStationFunctionParameters(Payload payload, std::uint16_t length) {
  if (!Holds(length, 2, "get cali station funciton parameters")) return kReject;
  functionParameters_ = payload[2];
  return kAccept;
}

// ---- channel accessors ----

const Product::Clock7& CalStation::GetChannelExpiration(std::size_t channel) const {
  // The method returns a reference, so the all-zero date for a channel out of range has to outlive
  // the call.
  static const Clock7 kNone{};
  return channel < kChannelCount ? channels_[channel].expiration : kNone;
}

std::string CalStation::GetChannelBottleLot(std::size_t channel) const {
  if (channel >= kChannelCount) return {};
  const auto& lot = channels_[channel].bottleLot;
  // The search for the end is bounded by the field, so a lot without a terminator is returned
  // whole.
  return std::string(lot.data(), strnlen(lot.data(), lot.size()));
}

std::uint8_t CalStation::GetChannelGasCount(std::size_t channel) const {
  return channel < kChannelCount ? static_cast<std::uint8_t>(channels_[channel].gases.size()) : 0;
}

// Lookup that never grows the list. The pointer goes into the channel's vector and is lost once
// GetOrAddChannelGas enlarges it, so it should not be kept.
const CalStationChannelGas* CalStation::FindChannelGas(std::size_t channel, std::size_t gas) const {
  if (channel >= kChannelCount) {
    LogBeyondChannels(channel);
    return nullptr;
  }
  const auto& gases = channels_[channel].gases;
  if (gas >= gases.size()) {
    LOG(INFO) << "the gas index " << gas << " beyond gas count " << gases.size();
    return nullptr;
  }
  return &gases[gas];
}

CalStationChannelGas* CalStation::GetOrAddChannelGas(std::size_t channel, std::size_t gas) {
  if (channel >= kChannelCount) {
    LogBeyondChannels(channel);
    return nullptr;
  }
  auto& gases = channels_[channel].gases;
  // Missing entries up to the index are created as well: asking for gas 2 of an empty channel
  // makes three entries. A setter can therefore be called for any index, in any order.
  if (gas >= gases.size()) gases.resize(gas + 1);
  return &gases[gas];
}

// A result of 0 has two meanings: there is no such gas, or its stored id is not defined in the
// default library.
std::uint16_t CalStation::GetChannelGasId(std::size_t channel, std::size_t gas) const {
  const CalStationChannelGas* node = FindChannelGas(channel, gas);
  if (node == nullptr || !DefaultGasLibrary().IsGasIdDefined(node->gasId)) return 0;
  return node->gasId;
}

std::uint32_t CalStation::GetChannelGasConcentration(std::size_t channel, std::size_t gas) const {
  const CalStationChannelGas* node = FindChannelGas(channel, gas);
  return node != nullptr ? node->concentration : 0;
}

std::uint32_t CalStation::GetChannelGasDecimals(std::size_t channel, std::size_t gas) const {
  const CalStationChannelGas* node = FindChannelGas(channel, gas);
  return node != nullptr ? node->decimals : 0;
}

std::uint8_t CalStation::GetChannelGasUnit(std::size_t channel, std::size_t gas) const {
  const CalStationChannelGas* node = FindChannelGas(channel, gas);
  return node != nullptr ? node->unit : 0;
}

// Takes an index from zero, unlike the other channel accessors, which take the channel number
// itself.
std::uint16_t CalStation::GetChannelSoakTime(std::size_t channelIndex) const {
  return channelIndex < soakTimes_.size() ? soakTimes_[channelIndex] : 0;
}

void CalStation::SetChannelSoakTime(std::size_t channelIndex, std::uint16_t value) {
  if (channelIndex < soakTimes_.size()) soakTimes_[channelIndex] = value;
}

void CalStation::SetChannelExpiration(std::size_t channel, const Clock7& date) {
  if (channel < kChannelCount) channels_[channel].expiration = date;
}

void CalStation::SetChannelBottleLot(std::size_t channel, const char* text, std::size_t length) {
  if (channel >= kChannelCount) {
    LOG(INFO) << "the gas channel " << channel << " out of range";
    return;
  }
  // One byte is kept back for the terminator, and longer text is cut, not refused.
  if (length > kBottleLotSize - 1) {
    LOG(INFO) << "bottle lot size " << kBottleLotSize << " less than no length " << length
              << " in local set channel bottle lot";
    length = kBottleLotSize - 1;
  }
  auto& lot = channels_[channel].bottleLot;
  // Clearing first removes the tail of a longer old lot and supplies the terminator. A null text
  // leaves the lot empty.
  lot.fill(0);
  if (text != nullptr) std::memcpy(lot.data(), text, length);
}

void CalStation::SetChannelGasId(std::size_t channel, std::size_t gas, std::uint16_t id) {
  if (channel >= kChannelCount) {
    LogBeyondChannels(channel);
    return;
  }
  // Checked before the entry is fetched, so an undefined id neither overwrites an old one nor
  // makes the list longer.
  if (!DefaultGasLibrary().IsGasIdDefined(id)) {
    LOG(INFO) << "the gas channel index " << channel << " gas index " << gas << " gas id " << id
              << " is not defined";
    return;
  }
  if (CalStationChannelGas* node = GetOrAddChannelGas(channel, gas)) node->gasId = id;
}

void CalStation::SetChannelGasConcentration(std::size_t channel, std::size_t gas, std::uint32_t value) {
  if (CalStationChannelGas* node = GetOrAddChannelGas(channel, gas)) node->concentration = value;
}

void CalStation::SetChannelGasDecimals(std::size_t channel, std::size_t gas, std::uint32_t value) {
  if (CalStationChannelGas* node = GetOrAddChannelGas(channel, gas)) node->decimals = value;
}

void CalStation::SetChannelGasUnit(std::size_t channel, std::size_t gas, std::uint8_t value) {
  if (CalStationChannelGas* node = GetOrAddChannelGas(channel, gas)) node->unit = value;
}

void CalStation::SetLocationText(const char* text, std::size_t length) {
  if (length > kLocationSize) {
    LOG(INFO) << "location name size " << kLocationSize << " less than name length " << length
              << " in local set location";
  }
  locationText_.fill(0);
  // Copies at most kLocationSize - 1 characters, so the zero fill above always leaves a terminator
  // within the first kLocationSize bytes.
  if (text != nullptr) std::memcpy(locationText_.data(), text, std::min(length, kLocationSize - 1));
}

// ---- station gases ----

bool CalStation::IsMultiGasStationFamily() const {
  // Family 16, the four-inlet station, belongs here too, so it uses the multi-gas table.
  const int family = GetModelFamily();
  return family == 12 || family == 15 || family == 16;
}

// The span refers to a constant table and stays valid, but the same index can mean another gas in
// another family: index 3 is CH4 in the multi-gas table and NH3 in the single-unit one.
std::span<const StationGasEntry> CalStation::StationGasTable() const {
  if (IsMultiGasStationFamily()) return kMultiGasStationGases;
  return kSingleUnitGases;
}

std::size_t CalStation::GetStationGasCount() const { return StationGasTable().size(); }

std::string_view CalStation::GetStationGasName(std::size_t index) const {
  const auto table = StationGasTable();
  return index < table.size() ? table[index].name : std::string_view();
}

// Names must match exactly, including case, and only the table of the current family is searched:
// "CH4" gives 0x990 on a multi-gas station and kNoStationGas on the others.
std::uint16_t CalStation::FindStationGasId(std::string_view name) const {
  std::uint16_t id = kNoStationGas;
  for (const StationGasEntry& row : StationGasTable()) {
    if (row.name == name) id = static_cast<std::uint16_t>(row.id);
  }
  if (id == kNoStationGas) LOG(INFO) << "the gas name " << name << " beyond gas set";
  return id;
}

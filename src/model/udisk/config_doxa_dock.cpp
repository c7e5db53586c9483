/*
 * Keeps the docking box's own settings as keyed rows and converts them to and from its binary
 * image. Rows are grouped into a header list, one list per channel and one flat list of gas rows
 * per channel; the accessors find them by key. Unlike fixed-size sensor records, a channel's share
 * of the image varies with its gas count, so BuildConfig and ParseConfig walk it with a moving
 * position. Texts are UTF-8 in the rows and legacy code page bytes in the image. StartConfigImage
 * has to come before the byte writes in BuildConfig, and SealConfigImage after them.
 */
#include "model/udisk/config_doxa_dock.h"

#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/legacy_code_page.h"
#include "protocol/byte_reader.h"
#include "utils/kivrel/gas_set.h"

namespace {

constexpr std::uint8_t kDefaultVersion = 1;
constexpr char kDefaultLocation[] = "Kivrel Shanghai";
constexpr std::uint16_t kDefaultAutoPowerOff = 300;
constexpr std::uint16_t kDefaultBumpTime = 30;
constexpr std::uint16_t kDefaultPurgeTime = 30;
constexpr std::uint8_t kDefaultFunctions = 3;
constexpr char kDefaultBottleLot[] = "000000000000000";
// SetDefaults stores this date, while kInitialExpiry is what the rows show right after
// construction. Both have to stay readable by ParseExpiry, or BuildConfig would write FF bytes in
// place of the date.
constexpr char kDefaultExpiry[] = "2022-10-01";
constexpr char kInitialExpiry[] = "2017-01-01";
constexpr int kDefaultGasSet = 2;
// Channel 0 holds gas set entries 0 to 3 (CO, H2S, O2, CH4), channel 1 entry 4 (SO2).
constexpr std::uint8_t kDefaultGasCount[CCfgDoxaDock::kChannels] = {4, 1};
// Index of a channel's first entry in the gas set; the slot is added to it. Channel 0 with four
// gases reaches 0 + 3 = 3, so channel 1 starts at 4.
constexpr std::size_t kDefaultFirstGas[CCfgDoxaDock::kChannels] = {0, 4};
// Must equal the number of rows BuildFieldList inserts for a gas slot, because FindGasField
// computes a slot's position in the flat list from it.
constexpr std::uint32_t kGasRowsPerSlot = 4;

// Calibration gas values for a bottle, in the raw form in which they are stored in the gas rows
// and written to the image.
struct BottleGasDefault {
  std::uint16_t gasId;
  std::int32_t concentration;
  std::uint8_t decimalPoint;
  std::uint8_t unit;
};

constexpr BottleGasDefault kBottleGasDefaults[] = {
    {0x0250, 60000, 0, 2},      // CO, ppm
    {0x0840, 15000, 0, 2},      // H2S, ppm
    {0x0BB0, 180000000, 1, 3},  // O2, %
    {0x0990, 25000000, 0, 4},   // CH4, %LEL
    {0x0D40, 5000, 0, 2},       // SO2, ppm
    {0x0680, 100000, 0, 2},     // ETO, ppm
};
// The gas id 0 is only a filler; BottleDefaultFor replaces it with the id that was asked for.
constexpr BottleGasDefault kOtherGasDefault{0, 50000, 0, 2};

// Searches the table from the top. 0x0D40 yields 5000 with decimal point 0 and unit 2; an id that
// is not listed keeps its own id and takes 50000, 0 and 2 from kOtherGasDefault.
BottleGasDefault BottleDefaultFor(std::uint16_t gasId) {
  for (const auto& row : kBottleGasDefaults) {
    if (row.gasId == gasId) return row;
  }
  return {gasId, kOtherGasDefault.concentration, kOtherGasDefault.decimalPoint,
          kOtherGasDefault.unit};
}

// Pads month and day but not the year: 2022, 10, 1 becomes "2022-10-01". Nothing is validated, so
// the FF bytes of an unset date become "65535-255-255". ParseExpiry rejects that text for its
// year, and BuildConfig then writes FF bytes again, so the unset date survives a round trip.
std::string FormatExpiry(unsigned year, unsigned month, unsigned day) {
  char text[32];
  std::snprintf(text, sizeof text, "%u-%02u-%02u", year, month, day);
  return text;
}

// Takes the leading digits off the front of text, so that the caller finds the separator next. A
// sign, a space, an empty text or a number too large for unsigned gives false and leaves text as
// it was.
bool ReadNumber(std::string_view& text, unsigned& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// "year-month-day" as a calendar date; none for any other text or an impossible date.
std::optional<std::chrono::year_month_day> ParseExpiry(std::string_view text) {
  // Leading zeros are optional, so "2022-1-5" reads the same as "2022-01-05". Anything after the
  // day, even a space, makes the whole text invalid.
  unsigned year = 0, month = 0, day = 0;
  if (!ReadNumber(text, year) || text.empty() || text.front() != '-') return std::nullopt;
  text.remove_prefix(1);
  if (!ReadNumber(text, month) || text.empty() || text.front() != '-') return std::nullopt;
  text.remove_prefix(1);
  if (!ReadNumber(text, day) || !text.empty()) return std::nullopt;
  // Bounding the year first keeps the cast to int and the chrono year within range, and it fits
  // the two bytes the image has for it.
  if (year < 1 || year > 9999) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)),
                                         std::chrono::month(month), std::chrono::day(day)};
  // Catches days that the month does not have, such as 2023-02-29, which is refused while
  // 2024-02-29 passes.
  if (!date.ok()) return std::nullopt;
  return date;
}

// A fixed-width text field: the bytes up to the first zero, at most the width.
std::string ReadText(const std::uint8_t* bytes, std::size_t width) {
  // strnlen stops at the width, so a text that fills its field completely needs no terminating
  // zero.
  const auto* chars = reinterpret_cast<const char*>(bytes);
  return LegacyCodePage::Configured().ToUtf8(std::string_view(chars, strnlen(chars, width)));
}

// Longer texts are cut so that they cannot run into the next field.
void WriteText(std::uint8_t* bytes, std::size_t width, const std::string& utf8) {
  // Conversion comes before the cut because the width counts legacy bytes, not UTF-8 bytes. A
  // shorter text gets no padding here: the rest of the field keeps what the buffer held, and
  // ReadText relies on a zero there to find the end.
  const std::string legacy = LegacyCodePage::Configured().FromUtf8(utf8);
  std::memcpy(bytes, legacy.data(), std::min(width, legacy.size()));
}

// The image bytes a channel takes: its record and its gas records.
std::size_t ChannelBytes(std::size_t gases) {
  return CCfgDoxaDock::kChannelRecordSize + CCfgDoxaDock::kGasRecordSize * gases;
}

}  // namespace

CCfgDoxaDock::CCfgDoxaDock() { BuildFieldList(); }

CCfgDoxaDock::~CCfgDoxaDock() { Clear(); }

void CCfgDoxaDock::BuildFieldList() {
  headerFields_ = {
      {"CRC Value", std::uint16_t{0}, kCrcValueKey},
      {"Config Length", std::uint16_t{0}, kConfigLengthKey},
      {"Version Number", std::uint8_t{0}, kVersionKey},
      {"Enable Function", std::uint8_t{0}, kEnableFunctionKey},
      {"Location", std::string(), kLocationKey},
      {"Auto PowerOff", std::uint16_t{0}, kAutoPowerOffKey},
      {"Bump Time", std::uint16_t{0}, kBumpTimeKey},
      {"Purge Time", std::uint16_t{0}, kPurgeTimeKey},
      {"Channel Number", std::uint8_t{0}, kChannelNumberKey},
  };
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    channelFields_[channel] = {
        {"Bottle Lot", std::string(), kBottleLotKey},
        {"Soak Time", std::uint16_t{0}, kSoakTimeKey},
        {"Expiration Date", std::string(kInitialExpiry), kExpirationDateKey},
        {"Gas Number", std::uint8_t{0}, kGasNumberKey},
    };
    // The loop below appends, so without this a second call would leave the old rows in front,
    // where FindGasField would keep finding them.
    gasFields_[channel].clear();
    for (std::size_t slot = 0; slot < kGasSlots; ++slot) {
      // Slots lie back to back in one list, each with the same four keys. The order of the four
      // within a slot is free, since they are found by key, but rows of different slots must not
      // mix.
      gasFields_[channel].insert(gasFields_[channel].end(),
                                 {{"Gas Id", std::uint16_t{0}, kGasIdKey},
                                  {"Gas Concentration", std::int32_t{0}, kGasConcentrationKey},
                                  {"Gas Decimal Point", std::uint8_t{0}, kGasDecimalPointKey},
                                  {"Gas Measurement Unit", std::uint8_t{0},
                                   kGasMeasurementUnitKey}});
    }
  }
}

// Empties the lists as well as the buffers. Later lookups then have no rows to return, and the
// setters report true for not stored.
void CCfgDoxaDock::Clear() {
  headerFields_.clear();
  for (auto& list : channelFields_) list.clear();
  for (auto& list : gasFields_) list.clear();
  FreeBuffers();
}

DoxaConfigField* CCfgDoxaDock::FindHeaderField(std::uint32_t key) {
  return FindDoxaField(headerFields_, key);
}

const DoxaConfigField* CCfgDoxaDock::FindHeaderField(std::uint32_t key) const {
  return FindDoxaField(headerFields_, key);
}

DoxaConfigField* CCfgDoxaDock::FindChannelField(std::size_t channel, std::uint32_t key) {
  return channel < kChannels ? FindDoxaField(channelFields_[channel], key) : nullptr;
}

const DoxaConfigField* CCfgDoxaDock::FindChannelField(std::size_t channel,
                                                      std::uint32_t key) const {
  // Shares the bounds check with the non-const overload. Casting const away is harmless to the
  // object because the lookup only reads, and the caller gets a pointer to const.
  return const_cast<CCfgDoxaDock*>(this)->FindChannelField(channel, key);
}

// Keys repeat from slot to slot, so the search is confined to the rows of one slot: slot 2 covers
// rows 8 to 11. A search over the whole list could return another slot's row.
DoxaConfigField* CCfgDoxaDock::FindGasField(std::size_t channel, std::size_t slot,
                                            std::uint32_t key) {
  if (channel >= kChannels || slot >= kGasSlots) return nullptr;
  DoxaFieldList& list = gasFields_[channel];
  const std::size_t first = slot * kGasRowsPerSlot;
  // Covers a list emptied by Clear, where even slot 0 has no rows.
  if (first >= list.size()) return nullptr;
  const std::size_t last = std::min<std::size_t>(first + kGasRowsPerSlot, list.size());
  return FindDoxaField(list.data() + first, list.data() + last, key);
}

const DoxaConfigField* CCfgDoxaDock::FindGasField(std::size_t channel, std::size_t slot,
                                                  std::uint32_t key) const {
  return const_cast<CCfgDoxaDock*>(this)->FindGasField(channel, slot, key);
}

// True means the channel exists, while the setters return true for a value they did not store;
// hence their "if (!CheckChannel(...)) return true".
bool CCfgDoxaDock::CheckChannel(std::size_t channel, const char* what) const {
  if (channel < kChannels) return true;
  LOG(INFO) << what << " of channel " << channel << " refused: the dock has " << kChannels
            << " channels";
  return false;
}

bool CCfgDoxaDock::CheckGasSlot(std::size_t channel, std::size_t slot, const char* what) const {
  // The channel is judged first and logs its own refusal, so a call with both numbers out of range
  // writes a single log line.
  if (!CheckChannel(channel, what)) return false;
  if (slot < kGasSlots) return true;
  LOG(INFO) << what << " of gas slot " << slot << " refused: a channel has " << kGasSlots
            << " gases";
  return false;
}

bool CCfgDoxaDock::SetVersion(std::uint8_t value) {
  return StoreDoxaField(FindHeaderField(kVersionKey), value);
}
std::uint8_t CCfgDoxaDock::GetVersion() const {
  return DoxaFieldAs<std::uint8_t>(FindHeaderField(kVersionKey));
}
bool CCfgDoxaDock::SetLocation(std::string_view text) {
  // The full text is kept in the row. Cutting to kLocationBytes happens only in BuildConfig, so
  // GetLocation can return more than a later parse of the image will give back.
  return StoreDoxaField(FindHeaderField(kLocationKey), std::string(text));
}
std::string CCfgDoxaDock::GetLocation() const {
  return DoxaFieldAs<std::string>(FindHeaderField(kLocationKey));
}
bool CCfgDoxaDock::SetAutoPowerOff(std::uint16_t value) {
  return StoreDoxaField(FindHeaderField(kAutoPowerOffKey), value);
}
std::uint16_t CCfgDoxaDock::GetAutoPowerOff() const {
  return DoxaFieldAs<std::uint16_t>(FindHeaderField(kAutoPowerOffKey));
}
bool CCfgDoxaDock::SetBumpTime(std::uint16_t value) {
  return StoreDoxaField(FindHeaderField(kBumpTimeKey), value);
}
std::uint16_t CCfgDoxaDock::GetBumpTime() const {
  return DoxaFieldAs<std::uint16_t>(FindHeaderField(kBumpTimeKey));
}
bool CCfgDoxaDock::SetPurgeTime(std::uint16_t value) {
  return StoreDoxaField(FindHeaderField(kPurgeTimeKey), value);
}
std::uint16_t CCfgDoxaDock::GetPurgeTime() const {
  return DoxaFieldAs<std::uint16_t>(FindHeaderField(kPurgeTimeKey));
}
bool CCfgDoxaDock::SetEnableFunction(std::uint8_t value) {
  return StoreDoxaField(FindHeaderField(kEnableFunctionKey), value);
}
std::uint8_t CCfgDoxaDock::GetEnableFunction() const {
  return DoxaFieldAs<std::uint8_t>(FindHeaderField(kEnableFunctionKey));
}
bool CCfgDoxaDock::SetChannelNumber(std::uint8_t value) {
  // The count itself may equal kChannels, whereas a channel index must stay below it. A refused
  // count leaves the row unchanged.
  if (value > kChannels) {
    LOG(INFO) << "Channel number " << int{value} << " refused: the dock has " << kChannels
              << " channels";
    return true;
  }
  return StoreDoxaField(FindHeaderField(kChannelNumberKey), value);
}
std::uint8_t CCfgDoxaDock::GetChannelNumber() const {
  return DoxaFieldAs<std::uint8_t>(FindHeaderField(kChannelNumberKey));
}

bool CCfgDoxaDock::SetBottleLot(std::size_t channel, std::string_view text) {
  if (!CheckChannel(channel, "Bottle lot")) return true;
  return StoreDoxaField(FindChannelField(channel, kBottleLotKey), std::string(text));
}
std::string CCfgDoxaDock::GetBottleLot(std::size_t channel) const {
  return DoxaFieldAs<std::string>(FindChannelField(channel, kBottleLotKey));
}
bool CCfgDoxaDock::SetSoakTime(std::size_t channel, std::uint16_t value) {
  if (!CheckChannel(channel, "Soak time")) return true;
  return StoreDoxaField(FindChannelField(channel, kSoakTimeKey), value);
}
std::uint16_t CCfgDoxaDock::GetSoakTime(std::size_t channel) const {
  return DoxaFieldAs<std::uint16_t>(FindChannelField(channel, kSoakTimeKey));
}
bool CCfgDoxaDock::SetExpirationDate(std::size_t channel, std::string_view text) {
  if (!CheckChannel(channel, "Expiration date")) return true;
  // Any text is stored, even one that is not a date. It is judged when read: GetExpirationDate
  // then returns nothing and BuildConfig writes FF bytes.
  return StoreDoxaField(FindChannelField(channel, kExpirationDateKey), std::string(text));
}
std::string CCfgDoxaDock::GetExpirationDateText(std::size_t channel) const {
  return DoxaFieldAs<std::string>(FindChannelField(channel, kExpirationDateKey));
}
std::optional<LocalTime> CCfgDoxaDock::GetExpirationDate(std::size_t channel) const {
  const auto date = ParseExpiry(GetExpirationDateText(channel));
  if (!date) return std::nullopt;
  return MakeLocalTime(static_cast<int>(date->year()), static_cast<unsigned>(date->month()),
                       static_cast<unsigned>(date->day()));
}
bool CCfgDoxaDock::SetGasNumber(std::size_t channel, std::uint8_t value) {
  if (!CheckChannel(channel, "Gas number")) return true;
  // Lowering the count does not erase the rows of the slots above it; they merely drop out of the
  // image and reappear there if the count is raised again.
  if (value > kGasSlots) {
    LOG(INFO) << "Gas number " << int{value} << " of channel " << channel
              << " refused: a channel has " << kGasSlots << " gases";
    return true;
  }
  return StoreDoxaField(FindChannelField(channel, kGasNumberKey), value);
}
std::uint8_t CCfgDoxaDock::GetGasNumber(std::size_t channel) const {
  return DoxaFieldAs<std::uint8_t>(FindChannelField(channel, kGasNumberKey));
}

bool CCfgDoxaDock::SetGasId(std::size_t channel, std::size_t slot, std::uint16_t value) {
  // The slot is checked against the format's limit, not against the channel's current gas number,
  // so gases can be filled in before or after SetGasNumber.
  if (!CheckGasSlot(channel, slot, "Gas id")) return true;
  return StoreDoxaField(FindGasField(channel, slot, kGasIdKey), value);
}
std::uint16_t CCfgDoxaDock::GetGasId(std::size_t channel, std::size_t slot) const {
  return DoxaFieldAs<std::uint16_t>(FindGasField(channel, slot, kGasIdKey));
}
bool CCfgDoxaDock::SetGasConcentration(std::size_t channel, std::size_t slot,
                                       std::int32_t value) {
  if (!CheckGasSlot(channel, slot, "Gas concentration")) return true;
  return StoreDoxaField(FindGasField(channel, slot, kGasConcentrationKey), value);
}
std::int32_t CCfgDoxaDock::GetGasConcentration(std::size_t channel, std::size_t slot) const {
  return DoxaFieldAs<std::int32_t>(FindGasField(channel, slot, kGasConcentrationKey));
}
bool CCfgDoxaDock::SetGasDecimalPoint(std::size_t channel, std::size_t slot,
                                      std::uint8_t value) {
  if (!CheckGasSlot(channel, slot, "Gas decimal point")) return true;
  return StoreDoxaField(FindGasField(channel, slot, kGasDecimalPointKey), value);
}
std::uint8_t CCfgDoxaDock::GetGasDecimalPoint(std::size_t channel, std::size_t slot) const {
  return DoxaFieldAs<std::uint8_t>(FindGasField(channel, slot, kGasDecimalPointKey));
}
bool CCfgDoxaDock::SetGasMeasurementUnit(std::size_t channel, std::size_t slot,
                                         std::uint8_t value) {
  if (!CheckGasSlot(channel, slot, "Gas measurement unit")) return true;
  return StoreDoxaField(FindGasField(channel, slot, kGasMeasurementUnitKey), value);
}
std::uint8_t CCfgDoxaDock::GetGasMeasurementUnit(std::size_t channel, std::size_t slot) const {
  return DoxaFieldAs<std::uint8_t>(FindGasField(channel, slot, kGasMeasurementUnitKey));
}

// The setters and the parser keep the counts within the format; the bounds keep a row changed
// behind their back from sizing an image beyond it.
std::size_t CCfgDoxaDock::ChannelsInUse() const {
  return std::min<std::size_t>(GetChannelNumber(), kChannels);
}

std::size_t CCfgDoxaDock::GasesInUse(std::size_t channel) const {
  return std::min<std::size_t>(GetGasNumber(channel), kGasSlots);
}

std::uint16_t CCfgDoxaDock::ComputeConfigLength() const {
  // Starts without the two CRC bytes, which the length field does not count. With the default
  // counts, channel 0 adds its record and four gas records, and channel 1 its record and one gas
  // record.
  std::size_t length = kHeaderSize - 2;
  for (std::size_t channel = 0; channel < ChannelsInUse(); ++channel) {
    length += ChannelBytes(GasesInUse(channel));
  }
  return static_cast<std::uint16_t>(length);
}

std::uint32_t CCfgDoxaDock::BuildConfig() {
  const std::uint16_t length = ComputeConfigLength();
  (void)StoreDoxaField(FindHeaderField(kConfigLengthKey), length);
  // The size is fixed from the counts before any byte is written, so the loops below have to use
  // the same bounded counts, ChannelsInUse and GasesInUse, to end within the image.
  const std::span<std::uint8_t> image = StartConfigImage(length);
  image[kVersionKey] = GetVersion();
  WriteText(image.data() + kLocationKey, kLocationBytes, GetLocation());
  WriteU16Le(image.data() + kAutoPowerOffKey, GetAutoPowerOff());
  WriteU16Le(image.data() + kBumpTimeKey, GetBumpTime());
  WriteU16Le(image.data() + kPurgeTimeKey, GetPurgeTime());
  image[kEnableFunctionKey] = GetEnableFunction();
  image[kChannelNumberKey] = static_cast<std::uint8_t>(ChannelsInUse());
  // Position of the record being written. It cannot be computed from the channel index, since
  // earlier channels may hold different numbers of gases.
  std::uint8_t* at = image.data() + kHeaderSize;
  for (std::size_t channel = 0; channel < ChannelsInUse(); ++channel) {
    WriteText(at + kBottleLotKey, kBottleLotBytes, GetBottleLot(channel));
    WriteU16Le(at + kSoakTimeKey, GetSoakTime(channel));
    // The date "2022-10-01" becomes the bytes 07 E6 0A 01, as 2022 is 0x07E6. A text that is no
    // date takes the other branch and still fills all four bytes.
    if (const auto date = ParseExpiry(GetExpirationDateText(channel))) {
      // The year alone is stored high byte first.
      WriteU16Be(at + kExpirationDateKey, static_cast<std::uint16_t>(int(date->year())));
      at[kExpirationDateKey + 2] = static_cast<std::uint8_t>(unsigned(date->month()));
      at[kExpirationDateKey + 3] = static_cast<std::uint8_t>(unsigned(date->day()));
    } else {
      std::memset(at + kExpirationDateKey, 0xFF, 4);
    }
    const std::size_t gases = GasesInUse(channel);
    // The reader finds the next channel from this byte, so it must match the number of gas records
    // that follow.
    at[kGasNumberKey] = static_cast<std::uint8_t>(gases);
    at += kChannelRecordSize;
    for (std::size_t slot = 0; slot < gases; ++slot) {
      WriteU16Le(at + kGasIdKey, GetGasId(channel, slot));
      WriteU32Le(at + kGasConcentrationKey,
                 static_cast<std::uint32_t>(GetGasConcentration(channel, slot)));
      at[kGasDecimalPointKey] = GetGasDecimalPoint(channel, slot);
      at[kGasMeasurementUnitKey] = GetGasMeasurementUnit(channel, slot);
      at += kGasRecordSize;
    }
  }
  // Comes after the last record because the sealed image must not change any more without its CRC
  // becoming stale.
  return SealConfigImage();
}

// Works in two passes: the first only measures the records, the second stores them. The CRC goes
// into its row unverified; CheckCrc makes the comparison.
bool CCfgDoxaDock::ParseConfig() {
  const std::span<const std::uint8_t> image = ConfigContent();
  if (image.size() < kHeaderSize) {
    LOG(INFO) << "Dock configuration of " << image.size() << " bytes is shorter than its header";
    return false;
  }
  // The image as far as its length field and its bytes both reach.
  const std::size_t end =
      std::min<std::size_t>(std::size_t{ReadU16Le(image.data() + 2)} + 2, image.size());
  const std::uint8_t channels = image[kChannelNumberKey];
  // The second test catches a length field too small to cover even the header, although the bytes
  // themselves are there.
  if (channels > kChannels || end < kHeaderSize) {
    LOG(INFO) << "Dock configuration refused: " << int{channels} << " channels in " << end
              << " bytes (at most " << kChannels << ")";
    return false;
  }
  // Walk the records before any row changes, so that a refused image leaves the rows whole.
  std::size_t offset = kHeaderSize;
  for (std::size_t channel = 0; channel < channels; ++channel) {
    // Has to precede the read of the gas number, which lies inside this record and could otherwise
    // be beyond the end.
    if (offset + kChannelRecordSize > end) {
      LOG(INFO) << "Dock configuration refused: channel " << channel << " at " << offset
                << " reaches past " << end << " bytes";
      return false;
    }
    const std::uint8_t gases = image[offset + kGasNumberKey];
    // The count is bounded first, then the channel record and its gas records are measured
    // together. An end exactly at the limit is accepted.
    if (gases > kGasSlots || offset + ChannelBytes(gases) > end) {
      LOG(INFO) << "Dock configuration refused: " << int{gases} << " gases of channel "
                << channel << " at " << offset << " in " << end << " bytes (at most "
                << kGasSlots << ")";
      return false;
    }
    offset += ChannelBytes(gases);
  }

  (void)StoreDoxaField(FindHeaderField(kCrcValueKey), ReadU16Le(image.data()));
  (void)StoreDoxaField(FindHeaderField(kConfigLengthKey), ReadU16Le(image.data() + 2));
  (void)SetVersion(image[kVersionKey]);
  (void)SetLocation(ReadText(image.data() + kLocationKey, kLocationBytes));
  (void)SetAutoPowerOff(ReadU16Le(image.data() + kAutoPowerOffKey));
  (void)SetBumpTime(ReadU16Le(image.data() + kBumpTimeKey));
  (void)SetPurgeTime(ReadU16Le(image.data() + kPurgeTimeKey));
  (void)SetEnableFunction(image[kEnableFunctionKey]);
  (void)SetChannelNumber(channels);
  // Repeats the walk of the first pass without bounds checks, which holds only as long as both
  // passes advance by the same record sizes.
  const std::uint8_t* at = image.data() + kHeaderSize;
  // Channels that the image does not contain keep their earlier rows, and so do gas slots above a
  // channel's gas number.
  for (std::size_t channel = 0; channel < channels; ++channel) {
    (void)SetBottleLot(channel, ReadText(at + kBottleLotKey, kBottleLotBytes));
    (void)SetSoakTime(channel, ReadU16Le(at + kSoakTimeKey));
    (void)SetExpirationDate(channel, FormatExpiry(ReadU16Be(at + kExpirationDateKey),
                                                  at[kExpirationDateKey + 2],
                                                  at[kExpirationDateKey + 3]));
    const std::uint8_t gases = at[kGasNumberKey];
    (void)SetGasNumber(channel, gases);
    at += kChannelRecordSize;
    for (std::size_t slot = 0; slot < gases; ++slot) {
      (void)SetGasId(channel, slot, ReadU16Le(at + kGasIdKey));
      (void)SetGasConcentration(channel, slot,
                                static_cast<std::int32_t>(ReadU32Le(at + kGasConcentrationKey)));
      (void)SetGasDecimalPoint(channel, slot, at[kGasDecimalPointKey]);
      (void)SetGasMeasurementUnit(channel, slot, at[kGasMeasurementUnitKey]);
      at += kGasRecordSize;
    }
  }
  return true;
}

std::optional<std::string> CCfgDoxaDock::CheckCrc() const {
  return CheckConfigCrc("Dock configuration");
}

// Fills the rows through the ordinary setters and leaves the image alone until BuildConfig runs.
void CCfgDoxaDock::SetDefaults() {
  (void)SetVersion(kDefaultVersion);
  (void)SetLocation(kDefaultLocation);
  (void)SetAutoPowerOff(kDefaultAutoPowerOff);
  (void)SetBumpTime(kDefaultBumpTime);
  (void)SetPurgeTime(kDefaultPurgeTime);
  (void)SetEnableFunction(kDefaultFunctions);
  (void)SetChannelNumber(static_cast<std::uint8_t>(kChannels));
  for (std::size_t channel = 0; channel < kChannels; ++channel) {
    (void)SetBottleLot(channel, kDefaultBottleLot);
    (void)SetSoakTime(channel, 0);
    (void)SetExpirationDate(channel, kDefaultExpiry);
    (void)SetGasNumber(channel, kDefaultGasCount[channel]);
    // Only the slots in use by default are written; the rows of higher gas slots keep their
    // contents but stay out of the image because of the gas number.
    for (std::size_t slot = 0; slot < kDefaultGasCount[channel]; ++slot) {
      const std::uint16_t gasId = GasSet::GasIdInSet(kDefaultGasSet, kDefaultFirstGas[channel] + slot);
      // Channel 1, slot 0 asks for entry 4 + 0 of the set, SO2, and so receives 5000 with decimal
      // point 0 and unit 2.
      const BottleGasDefault gas = BottleDefaultFor(gasId);
      (void)SetGasId(channel, slot, gasId);
      (void)SetGasConcentration(channel, slot, gas.concentration);
      (void)SetGasDecimalPoint(channel, slot, gas.decimalPoint);
      (void)SetGasMeasurementUnit(channel, slot, gas.unit);
    }
  }
}

std::uint32_t CCfgDoxaDock::GetBlockCount(int part) const {
  // Adds back the two CRC bytes that the length leaves out. The size comes from the current rows,
  // so changing a channel or gas count can change the answer without a new image being built.
  return BlockCountOf(part, std::uint32_t{ComputeConfigLength()} + 2);
}

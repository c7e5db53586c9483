/*
 * Turns the channels of a station into the records that the inlet grid shows. ReadStationInlets
 * goes through the channel bitmap in ascending order and has ReadChannel build a record for each
 * bit set. The largest gas count is gathered on the way, from the counts after their limit is
 * applied.
 */
#include "views/station/station_inlets.h"

#include <glog/logging.h>

#include <QString>

#include <algorithm>

#include "model/station/cal_station.h"
#include "platform/legacy_code_page.h"

namespace {

constexpr std::size_t kFirstChannel = 1;
constexpr std::size_t kLastChannel = 15;

GasInletRecord ReadChannel(const CalStation& station, std::size_t channel, LocalTime endOfYear) {
  GasInletRecord record;
  const QString lot = QString::fromStdString(LegacyCodePage::Configured().ToUtf8(station.GetChannelBottleLot(channel)));
  SetLotText(record, lot.toStdU16String());
  // The soak time is asked for by an index from 0, while the other getters here take the channel
  // number: channel 1 reads soak time 0.
  record.soakTime = static_cast<std::int16_t>(station.GetChannelSoakTime(channel - 1));
  const int gases = station.GetChannelGasCount(channel);
  if (gases > GasInletRecord::kMaxGases) {
    LOG(WARNING) << "station channel " << channel << " holds " << gases << " gases; the first "
                 << GasInletRecord::kMaxGases << " are shown";
  }
  // Limited before the cast to 8 bits; the loop below relies on this count to stay inside the
  // record's gas array.
  record.gasCount = static_cast<std::int8_t>(std::min(gases, GasInletRecord::kMaxGases));
  if (gases > 0) {
    const auto& date = station.GetChannelExpiration(channel);
    // The year is stored high byte first: 7 and 233 give 7 * 256 + 233 = 2025. Month and day
    // follow.
    record.expiry = OleDateTime::FromFields(date[0] << 8 | date[1], date[2], date[3]);
  } else {
    record.expiry = OleDateTime::FromLocalTime(endOfYear);
  }
  for (int i = 0; i < record.gasCount; ++i) {
    const auto gas = static_cast<std::size_t>(i);
    record.gases[gas] = InletGasEntry{station.GetChannelGasId(channel, gas),
                                      station.GetChannelGasConcentration(channel, gas),
                                      static_cast<std::uint8_t>(station.GetChannelGasDecimals(channel, gas)),
                                      station.GetChannelGasUnit(channel, gas)};
  }
  return record;
}

}  // namespace

StationInlets ReadStationInlets(const CalStation& station, LocalTime endOfYear) {
  StationInlets inlets;
  const std::uint16_t bitmap = station.GetGasChannelBitmap();
  for (std::size_t channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    // Channel 3 is present when bit 3 is set, as in a bitmap of 0x0008.
    if ((bitmap >> channel & 1U) == 0) continue;
    inlets.records.push_back(ReadChannel(station, channel, endOfYear));
    inlets.largestGasCount = std::max<int>(inlets.largestGasCount, inlets.records.back().gasCount);
  }
  return inlets;
}

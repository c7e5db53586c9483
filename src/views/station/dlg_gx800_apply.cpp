// The station view's shown page copied into the station before a Write. Every value and every
// inlet is checked first; only then is the model changed, so that a refused Write leaves the
// station as it was read.
#include <glog/logging.h>

#include <QString>

#include <array>
#include <vector>

#include "controls/inlet_column_check.h"
#include "model/station/cal_station.h"
#include "views/station/dlg_gx800.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "views/station/leading_number.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"
#include "views/view_host.h"

namespace {

constexpr int kErrorCodeText = 235;
constexpr int kContactSupportText = 674;
constexpr int kCheckInputText = 172;
constexpr int kLotTooLongText = 664;
constexpr int kMaxTextChars = 31;
constexpr std::size_t kMaxLotBytes = 15;

std::string Text(int id) { return UiText(id).toStdString(); }

std::string ErrorCodeText(std::uint32_t code) {
  return Text(kErrorCodeText) + QString::asprintf(" #%08u. ", code).toStdString() + Text(kContactSupportText);
}

// At most the first 31 characters, each cut to its low 8 bits, as the station stores them.
std::string LowBytes(const QString& text) {
  std::string bytes;
  for (const QChar c : text.left(kMaxTextChars)) bytes.push_back(static_cast<char>(c.unicode() & 0xFF));
  return bytes;
}

// One bottle channel as it will be stored.
struct StagedChannel {
  std::size_t channel;
  std::string lot;
  Product::Clock7 expiration;
  std::vector<InletGasEntry> gases;
};

// A channel as the station holds it now, to be stored back unchanged.
StagedChannel KeptChannel(const CalStation& station, std::size_t channel) {
  StagedChannel kept{channel, station.GetChannelBottleLot(channel), station.GetChannelExpiration(channel), {}};
  for (std::size_t g = 0; g < station.GetChannelGasCount(channel); ++g) {
    kept.gases.push_back({station.GetChannelGasId(channel, g), station.GetChannelGasConcentration(channel, g),
                          static_cast<std::uint8_t>(station.GetChannelGasDecimals(channel, g)),
                          station.GetChannelGasUnit(channel, g)});
  }
  return kept;
}

// What every family copies: the clock, the hibernate timeout and the location.
struct StagedCommon {
  bool usePcTime = false;
  Product::Clock7 clock{};
  std::uint16_t hibernate = 0;
  std::string location;
};

StagedCommon StageCommon(StationCfgForm& page) {
  StagedCommon staged;
  staged.usePcTime = page.IsSyncTimeChecked();
  if (!staged.usePcTime) staged.clock = page.GetDeviceTimeRecord();
  staged.hibernate = static_cast<std::uint16_t>(LeadingInteger(page.GetHibernateTimeoutText().toStdString()).value_or(0));
  staged.location = LowBytes(page.GetLocationText().trimmed());
  return staged;
}

void CopyCommon(const StagedCommon& staged, StationCfgForm& page, CalStation& station) {
  station.SetUsePcTime(staged.usePcTime);
  if (staged.usePcTime) {
    page.SetDeviceTimeToNow();
  } else {
    station.SetRtcValue(staged.clock);
  }
  station.FreeRecordList();
  station.SetHibernateTimeout(staged.hibernate);
  station.SetLocationText(staged.location.data(), staged.location.size());
}

}  // namespace

bool CDlgGX800::ApplyToProduct(std::string& statusText) {
  statusText.clear();
  if (station_ == nullptr) {
    statusText = ErrorCodeText(kNoStationCode);
    return false;
  }
  return IsLogFileStation() ? ApplyT4Page(statusText) : ApplyStationPage(statusText);
}

bool CDlgGX800::ApplyT4Page(std::string& statusText) {
  if (!t4_->ValidateAll()) {
    statusText = Text(kCheckInputText);
    return false;
  }
  const StagedCommon common = StageCommon(*t4_);
  const auto purge = LeadingInteger(t4_->GetMaxPurgeTimeText().toStdString()).value_or(0);
  const auto bump = LeadingInteger(t4_->GetMaxBumpTimeText().toStdString()).value_or(0);
  // The page's switches and inlets are set on the station itself, not written from here.
  CopyCommon(common, *t4_, *station_);
  station_->SetPurgeTime(static_cast<std::uint16_t>(purge));
  station_->SetBumpTime(static_cast<std::uint16_t>(bump));
  return true;
}

bool CDlgGX800::ApplyStationPage(std::string& statusText) {
  if (!cfg_->ValidateAll()) {
    statusText = Text(kCheckInputText);
    return false;
  }
  const StagedCommon common = StageCommon(*cfg_);
  const int inlets = cfg_->GetInletRecords();
  if (inlets < 0) return false;  // the grid said why
  const std::uint16_t bitmap = station_->GetGasChannelBitmap() & 0xFFFE;
  const LocalTime now = clock_();
  std::vector<StagedChannel> channels;
  int inlet = 0;
  for (std::size_t channel = 1; channel < CalStation::kChannelCount; ++channel) {
    if ((bitmap & 1U << channel) == 0) continue;
    // A channel beyond the family's inlets is not on the page: it keeps what the station holds.
    if (inlet >= inlets) {
      channels.push_back(KeptChannel(*station_, channel));
      continue;
    }
    const GasInletRecord record = cfg_->GetInletRecord(inlet++);
    StagedChannel staged{channel, LowBytes(QString::fromStdU16String(LotText(record))), {}, {}};
    if (staged.lot.size() > kMaxLotBytes) {
      Prompt* prompt = Host() != nullptr ? &Host()->GetPrompt() : nullptr;
      if (prompt != nullptr) prompt->ShowMessage(this, UiText(kLotTooLongText), Prompt::Icon::kNone, Prompt::Buttons::kOk);
      return false;
    }
    const int gases = UsableGasCount(record);
    if (gases > 0) {
      if (const int fault = ExpiryFault(record.expiry, now); fault != 0) {
        statusText = Text(fault);
        return false;
      }
    }
    const auto fields = record.expiry.ToFields().value_or(LocalDateTimeFields{});
    staged.expiration = {static_cast<std::uint8_t>(fields.year >> 8), static_cast<std::uint8_t>(fields.year & 0xFF),
                         static_cast<std::uint8_t>(fields.month), static_cast<std::uint8_t>(fields.day), 0, 0, 0};
    staged.gases.assign(record.gases.begin(), record.gases.begin() + gases);
    channels.push_back(std::move(staged));
  }
  CopyCommon(common, *cfg_, *station_);
  for (const StagedChannel& staged : channels) {
    station_->SetChannelBottleLot(staged.channel, staged.lot.data(), staged.lot.size());
    station_->SetChannelExpiration(staged.channel, staged.expiration);
    for (std::size_t g = 0; g < staged.gases.size(); ++g) {
      const InletGasEntry& gas = staged.gases[g];
      station_->SetChannelGasId(staged.channel, g, gas.gasId);
      station_->SetChannelGasConcentration(staged.channel, g, gas.concentration);
      station_->SetChannelGasUnit(staged.channel, g, static_cast<std::uint8_t>(gas.unitId & 0xFF));
      station_->SetChannelGasDecimals(staged.channel, g, gas.decimals);
    }
  }
  return true;
}

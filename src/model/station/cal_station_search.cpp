// Confirming a station found on a link, probing the instruments docked in it, and reporting
// the station with its docked instruments to the main window.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/product/identity_search.h"
#include "model/station/cal_station.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// Turns a station found on a link into a DeviceRecord for the search sink, together with the
// instruments docked in it. Search identifies the station, then walks its positions, switching one
// relay on at a time and probing that instrument through the station's own link. The station
// family decides which model class is used as the probe, and the casts later on rely on that
// choice. Each identified probe is handed over as a raw pointer in its record, so whoever ends up
// with the record must delete it.
constexpr unsigned kTextInBootloader = 179;
constexpr std::uint32_t kPumpStationId = 0x41F00;
constexpr std::uint32_t kDiffusionStationId = 0x42F00;
// Stations of family 5 also dock single-gas instruments, but only family 7 puts the position into
// their labels; in the same way, 16 does and 15 does not for diffusion instruments.
constexpr int kPositionLabelFamily = 7;
constexpr int kDiffusionPositionLabelFamily = 16;
constexpr std::size_t kDockedMultiGasUserChars = 12;

// Cuts the text to N - 1 characters and zeroes the rest, so the field is always terminated and
// keeps nothing of an earlier, longer text. The text must not be null.
template <std::size_t N>
void CopyCut(std::array<char, N>& field, const char* text) {
  field.fill(0);
  std::memcpy(field.data(), text, strnlen(text, N - 1));
}

}  // namespace

std::string CalStation::StationLabel(bool bootloader) const {
  std::string name;
  std::string tail;
  if (bootloader) {
    // The boot loader path reports the station without identifying it, so the name comes from the
    // instrument id and not from texts read off the station.
    name = InstrumentId::GetModelName(GetInstrumentId());
    tail = GetCommonUtils().LoadUiText(kTextInBootloader);
  } else {
    name = InstrumentText(GetProductName(), kProductNameSize);
    // A station with a location is labelled by it, and one without falls back to its serial
    // number.
    tail = locationText_[0] != 0 ? InstrumentText(locationText_.data(), locationText_.size())
                                 : InstrumentText(GetProductSn(), kSerialNumberSize);
  }
  // Bits 4 to 7 are masked out before comparing, so 0x41F00 and 0x41F30 both count as the pump
  // station.
  const std::uint32_t id = GetInstrumentId() & ~0xF0u;
  if (id == kPumpStationId) name += " Pump";
  if (id == kDiffusionStationId) name += " Diffusion";
  return SearchLabelText(name + " - " + tail);
}

bool CalStation::Search(bool bootloader) {
  DeviceRecord record;
  record.deviceIndex = GetDeviceIndex();
  record.modelFamily = GetModelFamily();
  record.model = this;
  SearchSink* sink = GetSearchSink();
  if (bootloader) {
    record.label = StationLabel(true);
    record.bootloader = 1;
    if (sink != nullptr) sink->OnDeviceFound(record);
    return true;
  }
  // The search worker owns the link and closes it; the list runner's open is not this object's.
  const bool linkWasOpen = IsLinkOpen();
  const bool identified = Identify();
  if (!identified) {
    // The flag is put back to its state before Identify on the failure path as well, so the search
    // worker still sees its own view of the link.
    SetLinkOpen(linkWasOpen);
    if (sink != nullptr) sink->OnNoAnswer();
    LOG(INFO) << "failed to search cal station at " << GetDeviceIndex();
    return false;
  }
  record.label = StationLabel(false);
  CopyCut(record.serialNumber, GetProductSn());
  if (locationText_[0] != 0) CopyCut(record.location, locationText_.data());
  record.bootloader = 0;
  // A failed or skipped probe does not fail the search: the station is reported anyway, with
  // whatever docked records were collected. This has to run before the link flag is restored,
  // since probing uses the link.
  if (subDeviceCount_ != 0) ProbeDockedPositions(record);
  SetLinkOpen(linkWasOpen);
  if (sink != nullptr) {
    sink->OnDeviceFound(record);
  } else {
    // With a sink, the records and the models in them pass to it. Without one nobody else would
    // free the models, so they are deleted here.
    for (SubDeviceRecord& docked : record.subDevices) delete docked.model;
  }
  return true;
}

// Switches each docked position onto the link in turn and identifies the instrument there with
// a model object of the class this station family docks.
bool CalStation::ProbeDockedPositions(DeviceRecord& record) {
  record.subDevices.clear();
  const int family = GetModelFamily();
  // Checked before any relay is touched, so an unsupported family leaves the relays alone.
  if (DockedKindOf(family) == DockedKind::kNone) {
    LOG(INFO) << "docked instruments of station family " << family << " are not probed: no model for them";
    return false;
  }
  for (std::uint16_t position = 0; position < subDeviceCount_; ++position) {
    (void)SetRelayOff();
    // The relay is switched off before each switch-on so that two instruments do not share the
    // link. A position that cannot be switched on is skipped and the search goes on with the next.
    if (!SetRelayOn(position)) continue;
    std::optional<SubDeviceRecord> docked = IdentifyDockedInstrument(position);
    if (docked) record.subDevices.push_back(std::move(*docked));
    // A failure is only logged, because the next pass begins by switching the relay off again.
    if (SetRelayOff() == 0) LOG(INFO) << "stop relay failed";
  }
  return true;
}

std::optional<SubDeviceRecord> CalStation::IdentifyDockedInstrument(std::uint16_t position) {
  const DockedKind kind = DockedKindOf(GetModelFamily());
  if (kind == DockedKind::kNone) return std::nullopt;
  // Held by a unique_ptr so that the model is destroyed on the path that finds nothing.
  std::unique_ptr<Product> probe = MakeDockedProbe(kind);
  // The relay puts the instrument on the station's own link, so the probe uses the same manager
  // and device entry. The sleeper is passed as a pointer and must outlive the model.
  probe->SetDeviceManager(GetDeviceManager());
  probe->SetDeviceEntry(GetDeviceEntry());
  probe->SetSleeper(&GetSleeper());
  SubDeviceRecord docked;
  docked.deviceIndex = GetDeviceIndex();
  docked.position = position;
  if (probe->Identify()) {
    FillDockedRecord(kind, *probe, GetSubDeviceName(position), docked);
  } else {
    LOG(INFO) << "failed to search " << DockedLogName(kind) << " at " << position;
    // An instrument that does not identify itself may be sitting in its boot loader, so that is
    // tried before the position is given up. Such a record gets a label but no serial number or
    // user.
    if (!TryDockedBootloader(kind, *probe)) {
      LOG(INFO) << "failed to search " << DockedLogName(kind) << " at " << position;
      return std::nullopt;
    }
    docked.label = SearchLabel(*probe, true);
    docked.bootloader = 1;
  }
  // The family must be read before the release below, which leaves probe null.
  docked.modelFamily = probe->GetModelFamily();
  docked.model = probe.release();  // the record owns it from here
  return docked;
}

// This mapping decides both which model is built and which cast is used later, so a new family
// needs a kind whose class matches its instruments.
CalStation::DockedKind CalStation::DockedKindOf(int family) {
  if (family == 5 || family == 7) return DockedKind::kSingleGas;
  if (family == 12) return DockedKind::kMultiGas;
  if (family == 15 || family == 16) return DockedKind::kDiffusion;
  return DockedKind::kNone;
}

const char* CalStation::DockedLogName(DockedKind kind) {
  switch (kind) {
    case DockedKind::kMultiGas: return "GX900";
    case DockedKind::kDiffusion: return "GX920";
    default: return "GX600";
  }
}

std::unique_ptr<Product> CalStation::MakeDockedProbe(DockedKind kind) const {
  switch (kind) {
    case DockedKind::kMultiGas: {
      // The model is built as its concrete class because the table factory is set on that class;
      // the caller receives it as a Product.
      auto multiGas = std::make_unique<MultiGas>();
      multiGas->SetUserTableFactory(GetUserTableFactory());
      return multiGas;
    }
    case DockedKind::kDiffusion: return std::make_unique<MulDiffuGas>();
    default: {
      auto singleGas = std::make_unique<SingleGas>();
      singleGas->SetUserTableFactory(GetUserTableFactory());
      return singleGas;
    }
  }
}

bool CalStation::TryDockedBootloader(DockedKind kind, Product& probe) {
  // The cast is valid because MakeDockedProbe builds a SingleGas for this kind.
  if (kind == DockedKind::kSingleGas) return static_cast<SingleGas&>(probe).TryBootloader();
  return probe.TryBootloader();
}

// The docked instrument's label, serial number and current user, by the class that found it.
void CalStation::FillDockedRecord(DockedKind kind, Product& probe, const std::string& positionName,
                                  SubDeviceRecord& docked) const {
  const int family = GetModelFamily();
  const std::string name = InstrumentText(probe.GetProductName(), kProductNameSize);
  const std::string serial = InstrumentText(probe.GetProductSn(), kSerialNumberSize);
  CopyCut(docked.serialNumber, probe.GetProductSn());
  switch (kind) {
    case DockedKind::kSingleGas: {
      auto& singleGas = static_cast<SingleGas&>(probe);
      // The serial number stands in the label unless a current user's name is found to replace it.
      std::string second = serial;
      if (singleGas.IsCurrentUserSupported()) {
        (void)singleGas.FormatUserId();  // stores the ten-digit id
        CopyCut(docked.userId, singleGas.GetEditedUserId());
        if (const auto user = singleGas.FindCurrentUserName()) second = *user;
      }
      docked.label = name + " - " + second;
      if (family == kPositionLabelFamily) docked.label += " @" + positionName;
      break;
    }
    case DockedKind::kMultiGas: {
      auto& multiGas = static_cast<MultiGas&>(probe);
      // Multi-gas labels carry the position whatever the station family, for example "name -
      // serial @7".
      docked.label = name + " - " + serial + " @" + positionName;
      (void)multiGas.ProbeInstrumentUserName();
      if (multiGas.IsInstrumentUserNameSupported()) {
        const std::string user(multiGas.GetCurrentUserName());
        // The name is cut to 12 characters first, and CopyCut may cut it further if the field is
        // smaller.
        CopyCut(docked.userName, user.substr(0, kDockedMultiGasUserChars).c_str());
      }
      break;
    }
    case DockedKind::kDiffusion: {
      auto& diffusion = static_cast<MulDiffuGas&>(probe);
      docked.label = name + " - " + serial;
      if (family == kDiffusionPositionLabelFamily) docked.label += " @" + positionName;
      // The user fields are filled only when the user was read; the label does not depend on it.
      if (diffusion.ReadCurrentUser()) {
        CopyCut(docked.userId, diffusion.GetNumericId().c_str());
        CopyCut(docked.userName, diffusion.GetCurrentUserName().c_str());
      }
      break;
    }
    case DockedKind::kNone: break;
  }
  // Runs last so that it works on the whole label, position suffix included.
  docked.label = SearchLabelText(docked.label);
}

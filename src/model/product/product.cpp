/*
 * Holds the state the instrument models share: identity texts, the instrument id, the link entry
 * and the table that maps a command's uid to its send and parse functions. The constructor and
 * CopyFrom both go through RegisterCommands, which rebuilds the table and then resets the state. A
 * probe's identity and link reach a new model through Assign. The link entry comes from the device
 * manager by device index and may be absent, so the accessors here check it before use. Access
 * codes and the flash wait limit are loaded on first request and then kept.
 */
#include "model/product/product.h"

#include <glog/logging.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "model/product/product_rows.h"
#include "platform/app_registry.h"
#include "platform/secret_memory.h"
#include "platform/sleeper.h"
#include "protocol/instrument_id.h"
#include "utils/tool/common_com.h"

namespace {

constexpr std::string_view kFlashWaitLimitKey = "FlashWaitLimitMs";

template <std::size_t N>
void ClearText(std::array<char, N>& text) {
  // Clears the whole array, so no tail of a longer earlier text remains and the field reads as
  // empty.
  text.fill(0);
}

}  // namespace

Product::Product() : sleeper_(&SystemSleeper()) { RegisterCommands(); }

Product::~Product() {
  FreeRecordList();
  // The access codes are secrets: not left in freed memory.
  if (codes_) {
    if (codes_->accessCode) WipeSecret(*codes_->accessCode);
    if (codes_->baudResetCode) WipeSecret(*codes_->baudResetCode);
  }
}

bool Product::IsSameRtc(const Clock7& clock) const { return clock == clock_; }

void Product::SetRtcValue(const Clock7& clock) { clock_ = clock; }

void Product::SetUsePcTime(bool usePcTime) { usePcTime_ = usePcTime ? 1 : 0; }

void Product::SetDeviceIndex(std::uint16_t index) { deviceIndex_ = index; }

std::uint16_t Product::GetDeviceIndex() const { return deviceIndex_; }

bool Product::PairListContains(std::vector<CommandStep> list, std::uint32_t uid) const {
  return std::any_of(list.begin(), list.end(),
                     [uid](const CommandStep& step) { return step.uid == uid; });
}

void Product::PairListAdd(std::vector<CommandStep>& list, CommandStep item) const {
  list.push_back(item);
}

void Product::PairListRemove(std::vector<CommandStep>& list, std::uint32_t uid,
                             const char* /*name*/) const {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [uid](const CommandStep& step) { return step.uid == uid; });
  // Removes the first match only. The check is needed because erasing end() is undefined.
  if (found != list.end()) list.erase(found);
}

void Product::SetGasResponseLength(std::uint8_t length) { gasResponseLength_ = length; }

std::uint8_t Product::GetGasResponseLength() const { return gasResponseLength_; }

void Product::Cleanup() {}

// Returns the identity, link and transfer state to that of an unbound product. The sleeper, the
// access codes and the flash wait limit are left alone, since they are set-up and not instrument
// data.
void Product::ResetState() {
  deviceManager_ = nullptr;
  deviceEntry_.reset();
  transferIndex_ = -1;
  encryptType_ = 0;
  instrumentId_ = 0;
  deviceIndex_ = 0;
  flashWaitMs_ = 0;
  ClearText(productModel_);
  ClearText(productName_);
  ClearText(serialNumber_);
  ClearText(versionNumber_);
  ClearText(firmwareDate_);
  ClearText(firmwareTime_);
  clock_.fill(0);
  infoRead_ = 0;
  logDownloaded_ = 0;
  compressedTransfer_ = 0;
  usePcTime_ = 0;
  FreeRecordList();
}

void Product::FreeRecordList() { receivedRecords_.clear(); }

void Product::CopyFrom(const Product& other) {
  // Has to come first: it ends in ResetState, which would wipe whatever had been copied before it.
  // For the same reason `other` must be a different object.
  RegisterCommands();
  deviceIndex_ = other.deviceIndex_;
  deviceManager_ = other.deviceManager_;
  deviceEntry_ = other.deviceEntry_;
  packer_ = other.packer_;
  parser_ = other.parser_;
  encryptType_ = other.encryptType_;
  instrumentId_ = other.instrumentId_;
  transferIndex_ = other.transferIndex_;
  productModel_ = other.productModel_;
  productName_ = other.productName_;
  serialNumber_ = other.serialNumber_;
  versionNumber_ = other.versionNumber_;
  firmwareDate_ = other.firmwareDate_;
  firmwareTime_ = other.firmwareTime_;
  usePcTime_ = other.usePcTime_;
  // The copy starts as not yet read or downloaded. The clock and the received records are not
  // taken over either and stay as the reset left them.
  infoRead_ = 0;
  logDownloaded_ = 0;
  // The program's own set-up of the link travels with it.
  sleeper_ = other.sleeper_;
  codes_ = other.codes_;
  flashWaitLimit_ = other.flashWaitLimit_;
}

void Product::RegisterHandler(std::uint32_t uid, CommandHandlers::SendAction send,
                              CommandHandlers::ResponseAction response) {
  // A uid registered twice keeps the later pair, so a row added after the shared Bind calls
  // replaces theirs.
  handlerMap_[uid] = CommandHandlers{send, response};
}

void Product::RegisterCommands() {
  handlerMap_.clear();
  BindIdentityQueryRows(handlerMap_);
  BindIdentityWriteRows(handlerMap_);
  BindClockRows(handlerMap_);
  RegisterHandler(0x10001300, &Product::SendEmptyRequest, &Product::ParseEncryptType);
  RegisterHandler(0x10001700, &Product::SendEmptyRequest, &Product::ParseProductSn);
  RegisterHandler(0x10FFF502, &Product::SendEmptyRequest, &Product::ParseSubCommandSetResult);
  RegisterHandler(0x10004300, &Product::SendEmptyRequest, &Product::ParseLocationName);
  RegisterHandler(0x10FFFB00, &Product::SendAccessCode, &Product::ParseUnlockBootloader);
  RegisterHandler(0x10FFFB01, &Product::SendEmptyRequest, &Product::ParseRunBootloader);
  RegisterHandler(0x10FFFB03, &Product::SendEmptyRequest, &Product::ParseBootloaderVersion);
  RegisterHandler(0x10FFFB08, &Product::SendEmptyRequest, &Product::ParseRunApp);
  // Shares its reply parser with the row above; the two differ in that this request carries a
  // start address.
  RegisterHandler(0x10FFFB0A, &Product::SendStartAddress, &Product::ParseRunApp);
  // Every call therefore also drops the link entry and the identity, not just the old command
  // table.
  ResetState();
}

void Product::Assign(const Product& other) {
  FreeRecordList();
  CopyFrom(other);
}

// Follows the current id, so the answer changes when the id does; after ResetState it is the
// family of id 0.
int Product::GetModelFamily() const { return InstrumentIdToFamily(instrumentId_); }

int Product::GetModelSubType() const { return InstrumentIdSubType(instrumentId_); }

bool Product::IsFourGasModel() const {
  // Bits 12 to 15 do not matter for the comparison: 0x43004 becomes 0x40004 and matches.
  const std::uint32_t id = instrumentId_ & ~0xF000u;
  return id == 0x40004 || id == 0x40084;
}

bool Product::IsStationFamily() const {
  // The upper 16 bits alone decide: 0x000C0012 gives 0x000C and counts as a station.
  const std::uint32_t line = instrumentId_ >> 16;
  return line == 0x000B || line == 0x000C || line == 0x000D;
}

void Product::BindDeviceEntry() {
  // Without a device manager the result is null, and the product lets go of an entry it held.
  std::shared_ptr<DeviceEntry> entry = deviceManager_ ? deviceManager_->GetDeviceEntry(deviceIndex_) : nullptr;
  // The window binds a product each time it looks it up, also while a worker uses the product:
  // the entry it already holds is not written again under that worker.
  if (entry != deviceEntry_) deviceEntry_ = std::move(entry);
}

bool Product::IsLinkOpen() const {
  // The product's own flag must be set as well as the port being open, and the entry is checked
  // before it is dereferenced.
  return linkOpen_ != 0 && deviceEntry_ && CommonCom::IsOpen(*deviceEntry_);
}

void Product::ClearThreadHandle() {
  if (deviceManager_ && deviceEntry_) deviceManager_->ClearWorker(*deviceEntry_);
}

std::uint32_t Product::GetBaudRate() const { return deviceEntry_ ? deviceEntry_->baudRate : 0; }

void Product::SetBaudRate(std::uint32_t baudRate) {
  // The rate is stored in the shared entry, so other products bound to the same entry see it too.
  // Without an entry the value is dropped.
  if (deviceEntry_) deviceEntry_->baudRate = baudRate;
}

std::uint8_t Product::GetPortNumber() const {
  return deviceEntry_ ? deviceEntry_->portNumber : 0;
}

void Product::SetProductModel(const std::string& model) {
  ClearText(productModel_);
  // Copies at most one character less than the field holds, so the last zero from the clearing
  // stays as terminator; longer names are cut.
  std::memcpy(productModel_.data(), model.data(),
              std::min(model.size(), productModel_.size() - 1));
}

bool Product::Sleep(std::chrono::milliseconds duration) {
  // The requested time goes through WithinSilenceLimit first, so the actual pause need not be the
  // one asked for. The link's exit event is passed along when there is an entry.
  return sleeper_->SleepFor(WithinSilenceLimit(duration),
                            deviceEntry_ ? &deviceEntry_->exitEvent : nullptr);
}

bool Product::IsSerialLink() const {
  return deviceEntry_ && deviceEntry_->kind == DeviceKind::kSerial;
}

std::chrono::milliseconds Product::FlashWaitLimit() {
  if (!flashWaitLimit_) {
    // Set before the registry is read, so a missing or unusable entry leaves the default in place.
    // The value is kept from then on, and a later registry change does not reach this object.
    flashWaitLimit_ = kDefaultFlashWaitLimit;
    const auto text = AppRegistry().Get(InstrumentCodes::kGroup, kFlashWaitLimitKey);
    if (text) {
      std::uint32_t value = 0;
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
      // The whole text must be a number: "500" is taken, while "500ms", "-5", an empty text or a
      // value beyond 32 bits keeps the default.
      if (ec == std::errc{} && end == text->data() + text->size()) {
        flashWaitLimit_ = std::chrono::milliseconds(value);
      }
    }
  }
  return *flashWaitLimit_;
}

const InstrumentCodes& Product::Codes() {
  // Loaded once, unless CopyFrom has already brought codes along. As CopyFrom replaces them, do
  // not hold the returned reference across an Assign.
  if (!codes_) codes_ = InstrumentCodes::LoadDefault();
  return *codes_;
}

// Confirming a single-gas instrument found on a link and reporting it to the main window.
#include <glog/logging.h>

#include <algorithm>
#include <cstring>

#include "model/product/identity_search.h"
#include "model/single_gas/single_gas.h"
#include "protocol/convert_helper.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

// Builds the search result for one single-gas instrument and hands it to the search sink. Search
// fills a device record, confirms the instrument with Identify unless it is in its bootloader, and
// chooses the label. The label holds the current user's name when the user tables have one,
// otherwise the serial number. The name lookup decodes the id held behind the name in
// currentUser_, so that buffer must be filled before the lookup runs.
constexpr int kFamilyWithoutUser = 17;
constexpr std::uint32_t kLineWithoutUser = 0x0014;
constexpr std::int16_t kSingleGasUserModel = 1;

// An instrument's or the database's narrow text, up to its terminator, as UTF-8.
template <std::size_t N>
std::string Widen(const std::array<char, N>& field) {
  return InstrumentText(field.data(), N);
}

template <std::size_t N>
void CopyText(std::array<char, N>& field, std::string_view text) {
  field.fill(0);
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

}  // namespace

std::string SingleGas::FormatUserId() {
  const std::span<const std::uint8_t> bcd(currentUser_.data() + kUserNameSize, kUserIdBcdSize);
  const std::string digits = GetConvertHelper().BcdToDigits(bcd);
  // The min keeps the unsigned subtraction from wrapping when there are more digits than
  // kUserIdDigits. Digits "42" get kUserIdDigits - 2 zeros in front.
  std::string padded(kUserIdDigits - std::min(digits.size(), kUserIdDigits), '0');
  padded += digits;
  userId_.value.fill(0);
  std::memcpy(userId_.value.data(), padded.data(), std::min(padded.size(), kUserIdDigits));
  // The caller gets the digits without padding, while userId_ keeps the padded form.
  return digits;
}

std::string SingleGas::GetCurrentUserName() const {
  const char* name = reinterpret_cast<const char*>(currentUser_.data());
  return std::string(name, strnlen(name, kUserNameSize));
}

std::optional<std::string> SingleGas::FindCurrentUserName() {
  if (!userTables_) return std::nullopt;
  // This also rewrites userId_, even when no table opens or no row matches.
  const std::string userId = FormatUserId();
  auto table = userTables_();
  if (!table) return std::nullopt;
  UserRecord wanted = table->MakeEmptyRecord();
  std::memcpy(wanted.instrumentSn.data(), GetProductSn(), wanted.instrumentSn.size() - 1);
  wanted.productModel = kSingleGasUserModel;
  CopyText(wanted.userId, userId);
  if (!table->SelectOrderById(kSingleGasUserModel, wanted.instrumentSn.data())) return std::nullopt;
  const int count = table->GetCount();
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      table->MoveFirst();
    } else if (!table->MoveNext()) {
      break;
    }
    const UserRecord row = table->ReadCurrent();
    const std::string_view rowId(row.userId.data(), strnlen(row.userId.data(), row.userId.size()));
    // The id must match in full; the first matching row wins.
    if (rowId == userId) return Widen(row.userName);
  }
  return std::nullopt;
}

bool SingleGas::Search(bool bootloader) {
  DeviceRecord record;
  record.deviceIndex = GetDeviceIndex();
  record.modelFamily = GetModelFamily();
  if (record.modelFamily == kFamilyWithoutUser) record.modelSubType = GetModelSubType();
  record.model = this;

  if (bootloader) {
    record.label = SearchLabel(*this, true);
    record.bootloader = 1;
    if (searchSink_) searchSink_->OnDeviceFound(record);
    return true;
  }

  if (!Identify()) {
    if (searchSink_) searchSink_->OnNoAnswer();
    LOG(INFO) << "failed to search GX600 at " << static_cast<int>(GetPortNumber());
    return false;
  }

  const std::string productName = InstrumentText(GetProductName(), kProductNameSize);
  std::string label;
  // The upper 16 bits of the id name the line: 0x00140003 >> 16 is 0x0014, which skips the user
  // lookup and leaves the serial number as label.
  if ((GetInstrumentId() >> 16) != kLineWithoutUser && IsCurrentUserSupported()) {
    if (const auto userName = FindCurrentUserName()) label = productName + " - " + *userName;
  }
  if (label.empty()) label = productName + " - " + InstrumentText(GetProductSn(), kSerialNumberSize);

  record.label = SearchLabelText(label);
  // The copy stops one byte short of the field, leaving room for the terminator.
  std::memcpy(record.serialNumber.data(), GetProductSn(),
              strnlen(GetProductSn(), record.serialNumber.size() - 1));
  record.bootloader = 0;
  if (searchSink_) searchSink_->OnDeviceFound(record);
  return true;
}

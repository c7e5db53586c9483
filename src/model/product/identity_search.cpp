/*
 * Turns a search hit into a DeviceRecord and hands it to the sink as the last step. For an
 * instrument in its boot loader RunIdentitySearch skips Identify and labels it from the instrument
 * id; otherwise the label comes from the name and serial number, which are read only after
 * Identify has succeeded. The record points at the caller's model instead of holding a copy, so
 * the model must stay alive once a sink has the record.
 */
#include "model/product/identity_search.h"

#include <glog/logging.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "model/product/product.h"
#include "platform/legacy_code_page.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

namespace {

constexpr unsigned kTextInBootloader = 179;
constexpr std::size_t kRecordSnChars = 12;

}  // namespace

std::string InstrumentText(const char* text, std::size_t size) {
  // A field filled to its last byte has no terminator, so the length is capped at the field size.
  return LegacyCodePage::Configured().ToUtf8(std::string_view(text, strnlen(text, size)));
}

std::string SearchLabelText(std::string text) {
  // The bytes of multi-byte UTF-8 characters lie outside a to z and pass unchanged, so the text
  // stays valid UTF-8.
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return text;
}

std::string SearchLabel(const Product& model, bool bootloader) {
  if (bootloader) {
    return SearchLabelText(std::string(InstrumentId::GetModelName(model.GetInstrumentId())) + " - " +
                           GetCommonUtils().LoadUiText(kTextInBootloader));
  }
  return SearchLabelText(InstrumentText(model.GetProductName(), Product::kProductNameSize) + " - " +
                         InstrumentText(model.GetProductSn(), Product::kSerialNumberSize));
}

bool RunIdentitySearch(Product& model, SearchSink* sink, bool bootloader, const IdentitySearchRule& rule,
                       const std::function<void(DeviceRecord&)>& addIdentified) {
  DeviceRecord record;
  record.deviceIndex = model.GetDeviceIndex();
  record.model = &model;
  if (rule.familyBeforeIdentify) record.modelFamily = model.GetModelFamily();
  if (bootloader) {
    record.label = SearchLabel(model, true);
    record.bootloader = 1;
  } else {
    if (!model.Identify()) {
      if (sink != nullptr) sink->OnNoAnswer();
      LOG(INFO) << "failed to search " << rule.familyName << " at " << model.GetDeviceIndex();
      return false;
    }
    record.label = SearchLabel(model, false);
    if (rule.recordSerialNumber) {
      const char* sn = model.GetProductSn();
      // Copies at most 12 characters and no terminator; the rest of the field stays as the record
      // was created.
      std::memcpy(record.serialNumber.data(), sn, strnlen(sn, kRecordSnChars));
    }
    if (addIdentified) addIdentified(record);
  }
  // Otherwise the identification may have read the id.
  if (!rule.familyBeforeIdentify) record.modelFamily = model.GetModelFamily();
  if (sink != nullptr) sink->OnDeviceFound(record);
  return true;
}

// Random XML, and random plaintext behind a valid container, into the decoding of the multi-gas
// templates' repeated elements: sensors, summary rows, user gases and the sensor check. Any
// result, never a crash, and nothing past a record's fields.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "utils/kivrel/template_container.h"
#include "utils/kivrel/template_record_decoder.h"

namespace {

// Looks for a zero byte within the N bytes of the array itself, so the check never reads past the
// field: a field filled to its last byte with text aborts.
template <std::size_t N>
void CheckTerminated(const std::array<char, N>& field) {
  if (std::memchr(field.data(), 0, N) == nullptr) std::abort();
}

void Decode(const tinyxml2::XMLDocument& document) {
  (void)TemplateRecordDecoder::ReadSensorIdentities(document);
  // Both values of the flag go over the same document, and a decode that gives no records is an
  // accepted result.
  for (const bool inert : {false, true}) {
    if (const auto sensors = TemplateRecordDecoder::DecodeSensors(document, inert)) {
      for (const TemplateSensorRecord& r : *sensors) {
        for (const auto* field : {&r.high, &r.low, &r.stel, &r.twa, &r.span, &r.span2, &r.range, &r.realRange}) {
          CheckTerminated(*field);
        }
      }
    }
  }
  if (const auto summary = TemplateRecordDecoder::DecodeSensorSummary(document)) {
    // The count is held to the table size, but the loop below goes over all of rows, so entries
    // past rowCount must be terminated too.
    if (summary->rowCount < 0 || summary->rowCount > SensorSummaryRecord::kRows) std::abort();
    for (const auto& row : summary->rows) CheckTerminated(row.name);
  }
  if (const auto gases = TemplateRecordDecoder::DecodeUserGases(document)) {
    for (const CustomGasRecord& gas : *gases) {
      // Stricter than CheckTerminated: the last element itself must be zero, even when the name
      // ends earlier.
      if (gas.name[GasRecord::kTextLength - 1] != 0) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    tinyxml2::XMLDocument document;
    // The length is passed because the fuzzer's bytes have no terminating zero.
    if (document.Parse(text.data(), text.size()) == tinyxml2::XML_SUCCESS) Decode(document);
  }
  {
    tinyxml2::XMLDocument document;
    if (TemplateContainer::ReadPlaintext({data, size}, document, "fuzz").status ==
        TemplateContainer::LoadStatus::kLoaded) {
      Decode(document);
    }
  }
  // Wrapping the text gives it a valid digest, which random bytes hardly ever carry; text that is
  // not XML still fails to load and is skipped.
  const auto plain = TemplateContainer::BuildPlaintext(0x00040002, text);
  tinyxml2::XMLDocument document;
  if (TemplateContainer::ReadPlaintext(plain, document, "fuzz").status == TemplateContainer::LoadStatus::kLoaded) {
    Decode(document);
  }
  return 0;
}

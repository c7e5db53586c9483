// Deciphered template bytes into the template reader, as they stand and wrapped in a container
// with a valid digest (so that the XML reading is reached): any result, never a crash.
#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "utils/kivrel/template_container.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    tinyxml2::XMLDocument document;
    const auto result = TemplateContainer::ReadPlaintext({data, size}, document, "fuzz");
    if (result.status == TemplateContainer::LoadStatus::kLoaded &&
        result.xmlText.size() + TemplateContainer::kMinPlaintextSize > size) {
      std::abort();
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto plain = TemplateContainer::BuildPlaintext(0x00120001, text);
  tinyxml2::XMLDocument document;
  const auto result = TemplateContainer::ReadPlaintext(plain, document, "fuzz");
  if (result.status == TemplateContainer::LoadStatus::kVerifyFailed) std::abort();
  if (result.status == TemplateContainer::LoadStatus::kLoaded && result.xmlText != text) {
    std::abort();
  }
  return 0;
}

/*
 * Converts a custom gas between the GasRecord, whose name is UTF-16, and its wire image, whose
 * name is in the configured legacy code page. Encode and Decode mirror each other: they share the
 * offsets below and list the factors and limits in the same order, so a change to one must be made
 * in the other.
 */
#include "model/product/custom_gas_wire.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/legacy_code_page.h"
#include "platform/utf16_text.h"
#include "protocol/byte_reader.h"

namespace custom_gas_wire {
namespace {

// The parts adjoin: name 3 to 26, floats 27 to 46, limits 47 to 66, which ends the 67 bytes.
constexpr std::size_t kNameAt = 3;
constexpr std::size_t kFloatsAt = 27;
constexpr std::size_t kLimitsAt = 47;
constexpr std::size_t kValues = 5;

}  // namespace

void Encode(std::uint8_t slot, const GasRecord& gas, std::span<std::uint8_t, kImageSize> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  out[0] = slot;
  const std::u16string_view wide(gas.name, std::char_traits<char16_t>::length(gas.name));
  const std::string narrow = LegacyCodePage::Configured().FromUtf8(Utf16ToUtf8(wide));
  // A 30-byte name is cut to 23, and the fill above leaves byte 26 as its terminator.
  std::memcpy(out.data() + kNameAt, narrow.data(), std::min(narrow.size(), kNameField - 1));
  const float singles[kValues] = {gas.molecularWeight, gas.cf98, gas.cf106, gas.cf117,
                                  gas.lelFactor};
  const std::uint32_t limits[kValues] = {gas.high, gas.low, gas.twa, gas.stel, gas.span};
  for (std::size_t i = 0; i < kValues; ++i) {
    WriteU32Be(out.data() + kFloatsAt + 4 * i, std::bit_cast<std::uint32_t>(singles[i]));
    WriteU32Be(out.data() + kLimitsAt + 4 * i, limits[i]);
  }
}

void Decode(std::span<const std::uint8_t, kImageSize> image, GasRecord& gas) {
  const char* name = reinterpret_cast<const char*>(image.data() + kNameAt);
  // The bounded length copes with a name that fills its field without a terminator.
  const std::string utf8 =
      LegacyCodePage::Configured().ToUtf8(std::string_view(name, strnlen(name, kNameField)));
  const std::u16string wide = Utf8ToUtf16(utf8);
  // Clearing first removes the tail of a longer earlier name and terminates the new one.
  std::fill(std::begin(gas.name), std::end(gas.name), u'\0');
  std::copy_n(wide.begin(), std::min(wide.size(), GasRecord::kTextLength - 1), gas.name);
  float* singles[kValues] = {&gas.molecularWeight, &gas.cf98, &gas.cf106, &gas.cf117,
                             &gas.lelFactor};
  std::uint32_t* limits[kValues] = {&gas.high, &gas.low, &gas.twa, &gas.stel, &gas.span};
  for (std::size_t i = 0; i < kValues; ++i) {
    *singles[i] = std::bit_cast<float>(ReadU32Be(image.data() + kFloatsAt + 4 * i));
    *limits[i] = ReadU32Be(image.data() + kLimitsAt + 4 * i);
  }
}

}  // namespace custom_gas_wire

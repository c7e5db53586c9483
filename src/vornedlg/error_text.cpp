/*
 * Builds a status text from a code and a value read according to that code: a lookup gives the
 * text id, with 0 meaning the code belongs to another group, and a suffix adds the range or the
 * error number.
 */
#include "vornedlg/error_text.h"

#include <bit>
#include <cstdio>

namespace {

constexpr int kCheckInput = 172;

// The number formats have no decimals, so the desktop's decimal separator never shows.
std::string RangeSuffix(double low, double high) {
  char buffer[64];
  // A low end outside int (or NaN) would make the conversion undefined.
  const int lowWhole = low > -2147483648.0 && low < 2147483648.0 ? static_cast<int>(low) : 0;
  // The low end is truncated while the high end is rounded and padded to seven characters: 0.9 and
  // 99.6 show as 0 and 100.
  std::snprintf(buffer, sizeof buffer, " [%d, %7.0f].", lowWhole, high);
  return buffer;
}

std::string ErrorSuffix(std::intptr_t value) {
  char buffer[32];
  // Only the low 32 bits are kept, so -1 prints as 0xffffffff.
  std::snprintf(buffer, sizeof buffer, " 0x%x.", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
  return buffer;
}

int RangeTextId(int code) {
  switch (code) {
    case 4: return 162;
    case 5: return 163;
    case 6: return 164;
    case 7: return 165;
    case 8: return 166;
    case 10: return 160;
    case 11: return 161;
    default: return 0;
  }
}

int SystemErrorTextId(int code) {
  switch (code) {
    case 12: return 168;
    case 14: return 169;
    case 16: return 170;
    case 17: return 171;
    default: return 0;
  }
}

}  // namespace

std::string ErrorTextForCode(int code, std::intptr_t value, const UiTextLoader& loadText) {
  if (code == 0) return {};
  if (const int id = RangeTextId(code)) {
    // The bits are reinterpreted, not converted: 0x42C80000 becomes 100.0.
    const float high = std::bit_cast<float>(static_cast<std::uint32_t>(value));
    return loadText(id) + RangeSuffix(0, high);
  }
  if (code == 9) {
    const auto* range = reinterpret_cast<const float*>(value);
    if (range == nullptr) return loadText(kCheckInput);
    return loadText(167) + RangeSuffix(range[0], range[1]);
  }
  if (const int id = SystemErrorTextId(code)) return loadText(id) + ErrorSuffix(value);
  return loadText(kCheckInput);
}

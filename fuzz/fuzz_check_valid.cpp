// Feeds arbitrary bytes to the text validators, the version-list matcher, the conversion
// helper and the user-interface text parser: none may crash or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/check_valid.h"
#include "protocol/convert_helper.h"
#include "utils/kivrel/ui_text_table.h"

// Results are discarded, so only a crash or a sanitizer report counts as a failure. The parity of
// the size picks the two boolean flags, which are always opposite for a given input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t half = size / 2;
  (void)CheckPrintableText15(text);
  (void)CheckDayCount(text);
  (void)CheckDigits10(text);
  (void)CheckFourDigits(text);
  (void)CheckNameText24(text);
  (void)CheckShortCode5(text);
  (void)CheckDecimalText(text);
  (void)CheckSensorSerialText(text, size % 2 == 0);
  (void)CheckUpperAlnumText8(text, size % 2 == 1);
  (void)CountDecimals(text);
  std::int64_t value = 0;
  std::uint8_t decimals = 0;
  (void)check_concentration_valid(text, value, decimals);

  // Splits the input into two owned, null-terminated strings, as c_str() below requires; 5 bytes
  // give 2 and 3, and an empty input gives two empty strings.
  const std::string version(text.substr(0, half));
  const std::string list(text.substr(half));
  (void)CompareDottedVersions(version, list);
  (void)CompareVersionText(version, list);
  (void)IsVersionInList(version.c_str(), list.c_str());

  const ConvertHelper& helper = GetConvertHelper();
  (void)helper.ToFloat(text);
  (void)helper.BcdToDigits({data, size});
  (void)helper.DigitsToBcd(text);
  // A span of fixed extent 7 over fewer bytes is undefined behaviour, so shorter inputs skip the
  // record checks.
  if (size >= 7) (void)helper.FormatDeviceDate(std::span<const std::uint8_t, 7>(data, 7));
  if (size >= 7) {
    (void)CheckRtcRecord(std::span<const std::uint8_t, 7>(data, 7));
    (void)CheckShortDateRecord(std::span<const std::uint8_t, 6>(data, 6));
  }
  (void)UiTextTable::Parse(text);
  return 0;
}

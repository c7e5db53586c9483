// Random bytes as station report names and texts: the log-file and record filters, the labels
// and the text shapings the datalog page runs on what a station sends. An answer, never a crash
// or a read outside the text; a label never longer than its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "communication/station_report_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The name up to the first NUL byte, the text after it.
  const std::size_t cut = input.find('\0');
  const std::string_view name = input.substr(0, cut);
  const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);
  const LocalTime now = MakeLocalTime(2024, 3, 10, 12, 0, 0);
  for (int filter = -1; filter <= 5; ++filter) {
    (void)StationLogPassesFilter(name, 7, filter, now);
    for (const int family : {5, 7, 9, 12, 15}) (void)StationRecordPassesFilter(name, text, family, 0, filter, now);
  }
  for (const char* locale : {"en_US.UTF-8", "zh_CN.UTF-8"}) {
    if (FormatSessionTime(name, locale).size() > kSessionLabelLimit) std::abort();
  }
  const std::string shaped = StripRawCountLines(std::string(text), true);
  if (shaped.size() > text.size()) std::abort();
  if (StripRawCountLines(std::string(text), false).size() > text.size()) std::abort();
  if (StripBumpCountLines(std::string(text)).size() > text.size()) std::abort();
  if (CsvReportToText(text).size() > text.size()) std::abort();
  return 0;
}

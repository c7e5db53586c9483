// Random texts as station reports of every certificate kind, and as family-16 logs through their
// conversion: a certificate content or an early stop, never a crash or a read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/certificate_report_reader.h"
#include "report/station_report_text.h"

namespace {

class FixedSettings final : public CertificateSettings {
 public:
  std::string Manufacturer(int index) const override { return index == 0 ? "Maker" : ""; }
  int MonitorKitComplete() const override { return 1; }
  std::string NoMissingParts() const override { return "None"; }
  std::string CalibrationGas(int) const override { return {}; }
  std::string ExpireDate(int) const override { return {}; }
  std::string Lot(int) const override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FixedSettings settings;
  static CertificateReportReader reader(settings, "en_US.UTF-8");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const int kind : {0, 1, 2, 6}) (void)reader.ParseReport(text, kind);
  (void)reader.ParseReport(station_report::CsvReportToText(text), 2);
  (void)station_report::HasBumpResultLine(text);
  return 0;
}

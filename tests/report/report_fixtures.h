/*
 * Gives report tests the exact bytes of a named station report fixture and a settings object whose
 * answers are predictable: most are built from the index asked for, and two come from public
 * fields a test may change before use.
 */
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "report/certificate_settings.h"
#include "support/test_paths.h"

// The station report fixtures of tests/fixtures/station_reports and settings to read them with.
inline std::filesystem::path StationReportFixture(const std::string& name) {
  return TestSourceDir() / "fixtures" / "station_reports" / name;
}

inline std::string ReadStationReportFixture(const std::string& name) {
  // Binary mode keeps CR LF pairs as stored. A file that cannot be opened yields an empty string,
  // not an error.
  std::ifstream file(StationReportFixture(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FakeCertificateSettings final : public CertificateSettings {
 public:
  std::string Manufacturer(int index) const override { return "Maker " + std::to_string(index); }
  int MonitorKitComplete() const override { return kitComplete; }
  std::string NoMissingParts() const override { return missingParts; }
  std::string CalibrationGas(int index) const override { return "Gas " + std::to_string(index); }
  // Indexes 0 to 8 give a two-digit month: 0 becomes 2030-01-01.
  std::string ExpireDate(int index) const override { return "2030-0" + std::to_string(index + 1) + "-01"; }
  std::string Lot(int index) const override { return "Lot " + std::to_string(index); }

  int kitComplete = 0;
  std::string missingParts = "Clip";
};

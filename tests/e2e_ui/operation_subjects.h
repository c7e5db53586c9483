#pragma once

// The instruments the window tests run one operation after another on: one of each family with
// a configuration Write, the stations with one detector docked, and those docked detectors.
#include <stdexcept>
#include <string>
#include <vector>

constexpr char kAccessCode[] = "QWERTYUI";

struct Subject {
  const char* name;
  std::vector<std::string> simArgs;
  bool docked = false;  // the detector docked in the one station found, not the station
};

inline const std::vector<Subject>& Subjects() {
  const auto detector = [](const char* family, const char* sn) {
    return std::vector<std::string>{"--family",         family, "--sn",          sn,  "--access-code", kAccessCode,
                                    "--datalog-records", "2000", "--datalog-sessions", "6", "--log-packet", "512"};
  };
  // A station with one detector docked: the detector is the other item on the station's link.
  const auto station = [](const char* family) {
    return std::vector<std::string>{"--family",          family, "--sn",           "STN000000042", "--docked", "1",
                                    "--access-code",     kAccessCode, "--datalog-records", "2000",
                                    "--datalog-sessions", "6",   "--log-packet",   "512"};
  };
  // A family-5 station docks single-gas detectors, which keep no datalog.
  const auto singleGasStation = [] {
    return std::vector<std::string>{"--family", "5", "--sn", "STN000000005", "--docked", "1", "--access-code", kAccessCode};
  };
  static const std::vector<Subject> subjects = {
      {"single_gas", {"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}},
      {"multi_gas", detector("11", "MGSIM0000011")},
      {"photo_ionisation", detector("10", "PID000000001")},
      {"formaldehyde", detector("9", "HCSIM0000009")},
      {"diffusion", detector("22", "DIF000000022")},
      {"station_5", singleGasStation()},
      {"station_12", station("12")},
      {"station_16", station("16")},
      {"docked_single_gas", singleGasStation(), true},
      {"docked_multi_gas", station("12"), true},
      {"docked_diffusion", station("16"), true},
  };
  return subjects;
}

inline const Subject& SubjectNamed(const std::string& name) {
  for (const Subject& subject : Subjects()) {
    if (name == subject.name) return subject;
  }
  throw std::invalid_argument(name);
}

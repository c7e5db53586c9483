/*
 * Decides whether the options given on the command line have any use for the chosen model family.
 * A table pairs an option with a predicate over the family and the parsed options, and with words
 * for what the family lacks. The lookup walks the table in its own order and reports the first
 * given option whose predicate fails. Several predicates also look at the docked count, because
 * some stations have logs or sensors only through the detectors docked on them.
 */
#include "option_scope.h"

#include <algorithm>
#include <string_view>

#include "single_gas_commands.h"
#include "station_commands.h"

namespace {

bool IsDetectorWithLogs(int family) { return family == 9 || family == 10 || family == 11 || family == 14 || family == 22; }

// Stations of families 12, 15 and 16 dock multi-gas or diffusion detectors, which keep datalogs.
bool DocksLoggingDetectors(int family, const SimOptions& options) {
  return options.docked > 0 && (family == 12 || family == 15 || family == 16);
}

// Any station family qualifies once something is docked, while the single-gas variant below
// accepts only stations of families 5 and 7.
bool KeepsEventLog(int family, const SimOptions& options) {
  return IsSingleGasFamily(family) || IsDetectorWithLogs(family) || (IsStationFamily(family) && options.docked > 0);
}

// Single-gas detectors, and stations of families 5 and 7, which dock them.
bool KeepsSingleGasEventLog(int family, const SimOptions& options) {
  return IsSingleGasFamily(family) || (options.docked > 0 && (family == 5 || family == 7));
}

bool KeepsDatalog(int family, const SimOptions& options) {
  return family == 8 || IsDetectorWithLogs(family) || DocksLoggingDetectors(family, options);
}

// Families 9 and 10 are absent although they keep datalogs, so --sensors is refused for them.
bool HasSensorList(int family, const SimOptions& options) {
  return family == 8 || family == 11 || family == 14 || family == 22 || DocksLoggingDetectors(family, options);
}

bool IsStation(int family, const SimOptions&) { return IsStationFamily(family); }

bool HasSensorModuleRelay(int family, const SimOptions&) { return family == 11; }

struct Scope {
  std::string_view option;
  bool (*applies)(int family, const SimOptions& options);
  std::string_view without;  // what a family the option does not apply to lacks
};

// The spelling here must equal the entry in options.given exactly; an option without a row is
// never refused.
constexpr Scope kScopes[] = {
    {"--events", KeepsEventLog, "keeps no event log"},
    {"--events-file", KeepsEventLog, "keeps no event log"},
    {"--bump-cal-events", KeepsSingleGasEventLog, "keeps no single-gas event log"},
    {"--datalog-records", KeepsDatalog, "keeps no datalog"},
    {"--datalog-sessions", KeepsDatalog, "keeps no datalog"},
    {"--log-packet", KeepsDatalog, "keeps no datalog"},
    {"--bad-block", KeepsDatalog, "keeps no datalog"},
    {"--short-block", KeepsDatalog, "keeps no datalog"},
    {"--empty-block", KeepsDatalog, "keeps no datalog"},
    {"--sensors", HasSensorList, "has no sensor list to set"},
    {"--station-records", IsStation, "is no station"},
    {"--record-date", IsStation, "is no station"},
    {"--station-reports", IsStation, "is no station"},
    {"--channel-bitmap", IsStation, "is no station"},
    {"--bottle-expiry", IsStation, "is no station"},
    {"--damaged-channels", IsStation, "is no station"},
    {"--location", IsStation, "is no station"},
    {"--docked", IsStation, "is no station"},
    {"--docked-in-bootloader", IsStation, "is no station"},
    {"--docked-silent", IsStation, "is no station"},
    {"--docked-gone", IsStation, "is no station"},
    {"--module-relay-wait", HasSensorModuleRelay, "has no sensor modules behind a relay"},
};

}  // namespace

std::optional<std::string> OptionOutOfScope(const SimOptions& options, int family) {
  for (const Scope& scope : kScopes) {
    const bool given = std::find(options.given.begin(), options.given.end(), scope.option) != options.given.end();
    if (given && !scope.applies(family, options)) {
      std::string reason(scope.option);
      reason += " does not apply to model family " + std::to_string(family) + ": it " + std::string(scope.without);
      // Asks the same predicate again as if one instrument were docked, to see whether --docked
      // would help. With --datalog-records and nothing docked, family 12 gets the hint, while
      // family 5 does not because its predicate fails either way.
      SimOptions docking = options;
      docking.docked = 1;
      if (options.docked == 0 && scope.applies(family, docking)) reason += " without --docked";
      return reason;
    }
  }
  return std::nullopt;
}

// dorod-instrument-sim: a simulated instrument on a pseudo-terminal, for the end-to-end tests
// and the demo run. See SimUsage() for the options.
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "utils/kivrel/instrument_codes.h"
#include "platform/app_registry.h"
#include "protocol/instrument_id.h"
#include "protocol/instrument_id_table.h"
#include "instrument_state.h"
#include "pty_port.h"
#include "sim_journal.h"
#include "option_scope.h"
#include "sim_options.h"
#include "simulator.h"

namespace {

std::atomic<bool> g_stop{false};

std::atomic<int> g_withhold{0};

void OnSignal(int) { g_stop.store(true); }
// SIGUSR1 stops and restarts answering, for tests of an instrument that falls silent.
void OnWithhold(int) { g_withhold.fetch_xor(1); }

// Options win; otherwise the codes configured for the program on this account are used, so
// that the demo run works with whatever the user set up.
bool ResolveCodes(SimOptions& options, std::string& error) {
  const InstrumentCodes configured = InstrumentCodes::LoadDefault();
  if (!options.accessCode) options.accessCode = configured.accessCode;
  if (!options.baudResetCode) options.baudResetCode = configured.baudResetCode;
  if (options.accessCode && !InstrumentCodes::IsValidAccessCode(*options.accessCode)) {
    error = "--access-code: 8 upper-case letters expected";
    return false;
  }
  if (options.baudResetCode && !InstrumentCodes::IsValidBaudResetCode(*options.baudResetCode)) {
    error = "--baud-reset-code: 8 ASCII characters expected";
    return false;
  }
  return true;
}

// The instrument id the simulator plays when no --product-id is given: the first of the
// --family, or the single-gas detector it plays by default.
std::uint32_t FirstIdOf(std::optional<int> family) {
  if (!family) return InstrumentState().productId;
  for (const auto& known : InstrumentIdTable()) {
    if (InstrumentIdToFamily(known.id) == *family) return known.id;
  }
  return 0;
}

bool FamilyKnown(int family) { return FirstIdOf(family) != 0; }

}  // namespace

int main(int argc, char** argv) {
  // An instrument answers on its own processor whatever load the computer is under, and the
  // program's reply limits are set for that. The stand-in runs ahead of other work where the
  // account may raise its priority (its threads, made later, inherit it), and as it is otherwise.
  (void)::setpriority(PRIO_PROCESS, 0, -10);
  std::string error;
  auto parsed = ParseSimOptions(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "dorod-instrument-sim: %s\n%s", error.c_str(), SimUsage().c_str());
    return 2;
  }
  SimOptions options = *parsed;
  if (options.help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  if (options.family && !FamilyKnown(*options.family)) {
    std::fprintf(stderr, "dorod-instrument-sim: --family: no known instrument id of family %d\n",
                 *options.family);
    return 2;
  }
  const int family = InstrumentIdToFamily(options.productId.value_or(FirstIdOf(options.family)));
  if (const auto refusal = OptionOutOfScope(options, family)) {
    std::fprintf(stderr, "dorod-instrument-sim: %s\n", refusal->c_str());
    return 2;
  }
  if (!ResolveCodes(options, error)) {
    std::fprintf(stderr, "dorod-instrument-sim: %s\n", error.c_str());
    return 2;
  }

  PtyPort port;
  if (!port.Open(error)) {
    std::fprintf(stderr, "dorod-instrument-sim: %s\n", error.c_str());
    return 1;
  }
  SimJournal journal(options.journalPath);
  Simulator simulator(options, port, journal);
  // The link appears only once the instrument is set up, so a test that waits for it finds
  // the journal lines of the set-up (such as the generated datalog) already written.
  if (!options.linkPath.empty() && !port.CreateLink(options.linkPath, error)) {
    std::fprintf(stderr, "dorod-instrument-sim: %s\n", error.c_str());
    return 1;
  }
  const std::string portPath = options.linkPath.empty() ? port.SlavePath() : options.linkPath;
  const std::string registryKey = std::filesystem::path(portPath).filename().string();
  AppRegistry registry;
  if (options.registerLink && !registry.Set("SERIALCOMM", registryKey, portPath)) {
    std::fprintf(stderr, "dorod-instrument-sim: cannot register %s\n", portPath.c_str());
    return 1;
  }

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGUSR1, OnWithhold);
  // A test's process that crashes stops no simulator: one left running would hold the test
  // runner's output open, and the crash would show as a hang.
  if (options.parentPid != 0) {
    (void)::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != static_cast<pid_t>(options.parentPid)) g_stop.store(true);
  }
  std::printf("%s\n", port.SlavePath().c_str());
  std::fflush(stdout);

  simulator.Run(g_stop, &g_withhold);

  if (options.registerLink) (void)registry.Remove("SERIALCOMM", registryKey);
  port.Close();
  return 0;
}

// dorod-instrument-sim refuses an option the model family it plays has no use for, naming the
// option and the family, rather than starting without what the option asked for.
#include <gtest/gtest.h>

#include <string>

#include "sim_process.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace {

// Runs the simulator binary with option sets that its model family can or cannot use. The refusal
// test goes through a shell command and matches both exit status and message, because a process
// that refuses leaves nothing else to inspect. The acceptance test uses SimProcess, whose
// constructor waits for the link to appear or the process to exit, so Running() alone tells the
// two outcomes apart.
struct ScopeCase {
  const char* options;
  const char* reason;  // what the refusal says after the option and family
};

TEST(SimOptionScope, AnOptionTheFamilyCannotUseIsRefusedByName) {
  const ScopeCase cases[] = {
      {"--family 24 --events 5", "--events does not apply to model family 24: it keeps no event log"},
      {"--family 8 --events-file /dev/null", "--events-file does not apply to model family 8: it keeps no event log"},
      {"--family 5 --datalog-records 10", "--datalog-records does not apply to model family 5: it keeps no datalog"},
      {"--family 12 --datalog-records 10",
       "--datalog-records does not apply to model family 12: it keeps no datalog without --docked"},
      {"--family 7 --events 5", "--events does not apply to model family 7: it keeps no event log without --docked"},
      {"--sn SIM000000001 --datalog-sessions 4", "--datalog-sessions does not apply to model family 1"},
      {"--family 11 --location Bay", "--location does not apply to model family 11: it is no station"},
      {"--family 10 --docked 1", "--docked does not apply to model family 10: it is no station"},
      {"--family 11 --damaged-channels", "--damaged-channels does not apply to model family 11: it is no station"},
      {"--family 9 --sensors 1,2", "--sensors does not apply to model family 9"},
      {"--family 11 --bump-cal-events 4",
       "--bump-cal-events does not apply to model family 11: it keeps no single-gas event log"},
      {"--family 7 --bump-cal-events 4",
       "--bump-cal-events does not apply to model family 7: it keeps no single-gas event log without --docked"},
  };
  const std::string sim = (BuildDir() / "tools" / "dorod-instrument-sim").string();
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.options);
    // -1 does not decode as a normal exit, so the check below fails if RunCommand never stores a
    // status.
    int status = -1;
    const std::string output = RunCommand(sim + " " + c.options + " 2>&1", &status);
    // This is a raw wait status: exit code 2 prints as 512 on failure, and WEXITSTATUS means
    // something only once WIFEXITED holds.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(output.find(c.reason), std::string::npos) << output;
  }
}

TEST(SimOptionScope, OptionsThatApplyStartTheInstrument) {
  // Each word is its own element because SimProcess spawns the binary without a shell to split
  // them.
  for (const auto& options : {std::vector<std::string>{"--family", "11", "--events", "5", "--datalog-records", "60"},
                              std::vector<std::string>{"--family", "12", "--docked", "1", "--datalog-records", "60",
                                                       "--events", "3", "--location", "Stores"},
                              std::vector<std::string>{"--family", "10", "--events", "4"},
                              std::vector<std::string>{"--family", "7", "--docked", "1", "--bump-cal-events", "2"},
                              std::vector<std::string>{"--sn", "SIM000000001", "--bump-cal-events", "2"}}) {
    SimProcess sim(options);
    // The value after the first option names the failing case: the family number, or the serial
    // number in the last set.
    EXPECT_TRUE(sim.Running()) << options[1];
  }
}

}  // namespace

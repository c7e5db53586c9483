// dorod-instrument-sim's --fault withhold@N: the instrument answers up to reply N, then withholds
// every reply, as after a SIGUSR1, until the test's next SIGUSR1 lets it answer again.
#include <gtest/gtest.h>

#include <string>

#include "model/single_gas/single_gas.h"
#include "sim_process.h"
#include "support/run_command.h"
#include "support/test_paths.h"

namespace {

// Checks the withhold fault from both sides: CommonCom and SingleGas send real commands over the
// simulator's terminal, while the journal shows what became of each reply. The same command is
// sent four times, so only the fault and the signal can change its result.
TEST(SimWithhold, RepliesAreWithheldFromTheGivenOneUntilTheNextSignal) {
  SimProcess sim({"--fault", "withhold@2"});
  ASSERT_TRUE(sim.Running());
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  SingleGas gas;
  gas.SetDeviceManager(&com);
  gas.SetDeviceIndex(0);
  gas.BindDeviceEntry();
  ASSERT_TRUE(gas.OpenPort());
  EXPECT_EQ(gas.ExecuteCommandById(0x10001500), kProductOk);
  EXPECT_NE(gas.ExecuteCommandById(0x10001500), kProductOk) << "answered as the withhold began";
  EXPECT_NE(gas.ExecuteCommandById(0x10001500), kProductOk) << "answered after the withhold began";
  // Reply numbers keep counting while replies are withheld: 1 is sent, 2 triggers the fault, 3 is
  // withheld and 4 is sent after the toggle. An extra retry by the host would shift these numbers.
  EXPECT_EQ(sim.JournalLines("fault withhold reply 2 ").size(), 1u);
  EXPECT_EQ(sim.JournalLines("withheld reply 3 ").size(), 1u);
  sim.ToggleWithhold();
  EXPECT_EQ(gas.ExecuteCommandById(0x10001500), kProductOk);
  EXPECT_EQ(sim.JournalLines("reply ").size(), 2u) << "replies 1 and 4 sent";
  EXPECT_EQ(sim.JournalLines("reply 4 ").size(), 1u);
  gas.ClosePort();
}

TEST(SimWithhold, AWithholdWithoutItsReplyIsRefused) {
  int status = -1;
  const std::string output =
      RunCommand((BuildDir() / "tools" / "dorod-instrument-sim").string() + " --fault withhold 2>&1", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_NE(output.find("--fault: unknown fault withhold"), std::string::npos) << output;
}

}  // namespace

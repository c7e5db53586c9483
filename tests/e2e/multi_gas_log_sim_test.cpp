// The multi-gas detector's logs against dorod-instrument-sim through the real serial transport:
// the download preparation with its encrypted transfer, the event records, a datalog of
// thousands of samples read block by block newest first and decoded whole and in order, STEL
// and TWA over it, and the clear.
#include <gtest/gtest.h>

#include <cstdlib>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "model/multi_gas/multi_gas.h"
#include "sim_process.h"
#include "support/datalog_journal.h"
#include "support/session_computed.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kParseMode = 11;  // the multi-gas download's mode

class MultiGasLogSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    oldZone_ = zone != nullptr ? zone : "";
    hadZone_ = zone != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void Start(std::vector<std::string> options) {
    options.insert(options.end(), {"--family", "11", "--sn", "MG0000000011", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    ASSERT_TRUE(sim->WaitForJournal("start"));
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    gas.SetSettingsFlags(false, false);
    ASSERT_TRUE(gas.OpenPort());
    ASSERT_TRUE(gas.ReadBusyAndProductId());
  }
  void TearDown() override {
    gas.ClosePort();
    gas.ResetState();
    com.reset();
    sim.reset();
    if (hadZone_) {
      setenv("TZ", oldZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // Every block newest first, walked into the model's sessions as the download and the parse
  // worker do.
  void DownloadBlocks() {
    gas.ClearDatalogSessions();
    gas.SetDatalogType(1);
    auto& groups = gas.GetDatalogSessions();
    DatalogParser parser(tables);
    bool first = true;
    for (int i = static_cast<int>(gas.GetFlashBlockAddress0()) - 1; i >= 0; --i) {
      const auto block = static_cast<std::uint32_t>(i);
      ASSERT_TRUE(gas.ReadLogData(nullptr, block)) << "block " << i;
      ASSERT_EQ(parser.ParseRecord(gas.GetLogBlockData(block), gas.GetLogBlockLength(block), kParseMode), 254)
          << "block " << i << " does not decode";
      (void)parser.GetSessionStore().WalkRecords(groups, first);
      first = false;
    }
    parser.GetSessionStore().AppendCurrentGroup(groups);
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  DefaultDatalogTables tables;
  MultiGas gas;

 private:
  std::string oldZone_;
  bool hadZone_ = false;
};

TEST_F(MultiGasLogSimTest, DatalogOfThousandsOfSamplesArrivesWholeAndInOrderThenClears) {
  // Blocks of three packets each exercise the join; 45 sessions over 60 blocks.
  Start({"--datalog-records", "12000", "--datalog-sessions", "45", "--log-packet", "400", "--events", "7"});
  const auto expected = ParseJournalSessions(sim->JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 45u);

  std::vector<std::pair<std::uint32_t, std::uint32_t>> progress;
  const LogProgress report = [&](std::uint32_t total, std::uint32_t done) { progress.emplace_back(total, done); };
  ASSERT_TRUE(gas.ReadDatalogInfo(report));
  EXPECT_EQ(gas.GetCommandResult(), 1) << "the download runs encrypted";
  EXPECT_GT(gas.GetFlashBlockAddress0(), 45u) << "sessions span several blocks";
  EXPECT_EQ(gas.GetFlashBlockAddress1(), 7u);
  ASSERT_TRUE(gas.ReadEventRecords(report));
  EXPECT_EQ(gas.GetReceivedRecords().size(), 7u);

  DownloadBlocks();
  EXPECT_EQ(CompareSessions(gas.GetDatalogSessions(), expected), "");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front().second, 0u);

  gas.StartStelTwaThread();
  EXPECT_EQ(WaitUntilSessionComputed(gas, 44), StelTwaWorker::kComputed);
  EXPECT_TRUE(gas.GetDatalogSessions()[44].samples.HasExposure());
  ASSERT_TRUE(gas.SetEncryption(false));
  EXPECT_EQ(gas.GetCommandResult(), 0);

  ASSERT_TRUE(gas.ClearDatalog());
  ASSERT_TRUE(gas.ReadDatalogInfo(nullptr));
  EXPECT_EQ(gas.GetFlashBlockAddress0(), 0u);
  EXPECT_EQ(gas.GetFlashBlockAddress1(), 7u) << "the event log is kept";
  EXPECT_TRUE(gas.SetEncryption(false));
}

}  // namespace

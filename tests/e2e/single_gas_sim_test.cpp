// SingleGas against dorod-instrument-sim as a single-gas detector, through the real serial
// transport: search, the configuration read, the write of edited settings read back, and the
// power off and wake-up of the family that falls asleep.
#include <gtest/gtest.h>

#include <cstring>

#include "model/single_gas/single_gas.h"
#include "sim_process.h"
#include "support/fake_sleeper.h"

namespace {

using std::chrono::milliseconds;

// Drives SingleGas against a simulator process and compares what the model holds with what the
// instrument reports. Start launches the simulator, finds its one port through CommonCom and binds
// the fixture's model; each test then opens the port itself before talking. Search results arrive
// through a sink and a one-row user table, edits are verified by a second model on the same link,
// and the simulator's journal proves retries and wake-ups that the model's return values do not
// show.
constexpr char kAccessCode[] = "QWERTYUI";

class OneUserTable final : public UserTable {
 public:
  // Ignores the order id and matches only the serial number that Start gives the simulator, so a
  // search that passes on another serial finds no user.
  bool SelectOrderById(std::int16_t, const char* sn) override {
    return std::string(sn) == "SGSIM0000042";
  }
  int GetCount() const override { return 1; }
  void MoveFirst() override {}
  bool MoveNext() override { return false; }
  UserRecord ReadCurrent() const override {
    UserRecord row;
    // Mixed case on purpose of the check: the search test expects TECH01 in the label, so the name
    // must be upper-cased on the way there.
    std::memcpy(row.userName.data(), "Tech01", 6);
    std::memcpy(row.userId.data(), "0000012345", 10);
    return row;
  }
};

class Sink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override { labels.push_back(record.label); }
  void OnNoAnswer() override {}
  std::vector<std::string> labels;
};

class SingleGasSimTest : public ::testing::Test {
 protected:
  // Leaves the port closed, so a test can still set the sleeper or activity tick before OpenPort.
  void Start(std::vector<std::string> options) {
    options.insert(options.end(), {"--sn", "SGSIM0000042", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    Bind(gas);
  }
  // Separate from Start so that a second model can be attached to the same CommonCom and
  // simulator.
  void Bind(SingleGas& model) {
    model.SetDeviceManager(com.get());
    model.SetDeviceIndex(0);
    model.BindDeviceEntry();
    model.SetBaudRate(115200);
    model.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
  }
  // Closes the port while the CommonCom it was opened through still exists, and stops the
  // simulator last. One test also calls this midway to start a second simulator, so it must leave
  // the fixture ready for another Start and tolerate running again at the end.
  void TearDown() override {
    gas.ClosePort();
    gas.ResetState();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  FakeSleeper sleeper;  // outlives the model, which reads its clock until the end
  SingleGas gas;
};

TEST_F(SingleGasSimTest, SearchLabelsTheInstrumentWithItsCurrentUser) {
  Start({"--family", "1"});
  ASSERT_TRUE(gas.OpenPort());
  Sink sink;
  gas.SetSearchSink(&sink);
  gas.SetUserTableFactory([] { return std::make_unique<OneUserTable>(); });
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.labels.size(), 1u);
  EXPECT_EQ(sink.labels[0], "SIMULATED INSTRUMENT - TECH01");
}

TEST_F(SingleGasSimTest, ReadFillsTheModelAndEditsAreWrittenAndReadBack) {
  Start({"--family", "1"});
  ASSERT_TRUE(gas.OpenPort());
  ASSERT_TRUE(gas.ReadProductInfo());
  EXPECT_TRUE(gas.IsInfoRead());
  EXPECT_STREQ(gas.GetProductSn(), "SGSIM0000042");
  EXPECT_EQ(gas.GetHighAlarm(), 35000u);
  EXPECT_EQ(gas.GetLowAlarm(), 20000u);
  EXPECT_EQ(gas.GetSensorRange(), 1000000u);
  EXPECT_EQ(gas.GetMeasurementUnit(), 2u);
  EXPECT_EQ(gas.GetDecimalPlaces(), 1);
  EXPECT_EQ(gas.GetAlarmDevice(), 7);
  EXPECT_EQ(gas.GetPasswordText(), "0000");
  EXPECT_EQ(gas.GetFeature(), 3u);
  EXPECT_EQ(gas.GetBumpInterval(), 30);
  EXPECT_EQ(gas.GetCalInterval(), 180);
  EXPECT_TRUE(gas.HasWideIntervals());
  EXPECT_EQ(gas.GetConfidenceBeepInterval(), 30);
  EXPECT_EQ(gas.GetRemainLifeTime(), 720u);
  EXPECT_EQ(gas.GetTimeInAlarm(6), 7u);
  EXPECT_EQ(gas.FormatUserId(), "0000012345");

  gas.SetHighAlarm(40000, false);
  gas.SetMeasurementUnit(3, false);
  gas.SetAlarmDevice(5, false);
  // In hex ASCII 7391 is 37333931, the text the journal must not contain after the write.
  gas.SetPassword("7391", 4, false);
  gas.SetFeature(0x10, false);
  gas.SetSilenceMode(1, false);
  gas.SetBumpInterval(45, false);
  gas.SetCalInterval(200, false);
  gas.SetUserName("NIGHTS", false);
  gas.SetUserId("777", false);
  ASSERT_TRUE(gas.WriteProductIdentity());
  // Equal counts mean that no queued edit was left unwritten; the queue must be compared before it
  // is cleared.
  EXPECT_EQ(gas.GetWrittenCommands().size(), gas.GetPendingCommands().size());
  gas.ClearPendingCommands();
  // The password travels masked in the simulator's journal too.
  for (const auto& line : sim->Journal()) EXPECT_EQ(line.find("37333931"), std::string::npos) << line;

  // A new model holds none of the values set on gas, so what it reports after the read has come
  // from the instrument.
  SingleGas fresh;
  Bind(fresh);
  // The link is already open through the shared CommonCom, so this model is only told so instead
  // of opening the port a second time. The flag is taken back at the end, which leaves closing to
  // gas in TearDown.
  fresh.SetLinkOpen(true);
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetHighAlarm(), 40000u);
  EXPECT_EQ(fresh.GetMeasurementUnit(), 3u);
  EXPECT_EQ(fresh.GetAlarmDevice(), 5);
  EXPECT_EQ(fresh.GetPasswordText(), "7391");
  EXPECT_EQ(fresh.GetFeature(), 0x10u);
  EXPECT_EQ(fresh.GetSilenceMode(), 1);
  EXPECT_EQ(fresh.GetBumpInterval(), 45);
  EXPECT_EQ(fresh.GetCalInterval(), 200);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fresh.GetCurrentUserRecord().data()), 6),
            "NIGHTS");
  // Shorter ids are padded with zeros on the left to ten digits.
  EXPECT_EQ(fresh.FormatUserId(), "0000000777");
  fresh.SetLinkOpen(false);
}

// Each damaged reply in the journal sits between two equal requests: the query was asked again.
std::size_t QueriesAskedAgain(const std::vector<std::string>& journal) {
  std::size_t asked = 0;
  std::string lastRequest;
  bool damaged = false;
  for (const std::string& line : journal) {
    if (line.rfind("fault crc ", 0) == 0 || line.rfind("fault short ", 0) == 0) damaged = true;
    if (line.rfind("request ", 0) != 0) continue;
    // For request A, fault crc, request A the count is 1. A repeat with no damage before it, or a
    // different request after the damage, adds nothing.
    if (damaged && line == lastRequest) ++asked;
    // Cleared at every request, so one damaged reply can account for one repeat at most.
    damaged = false;
    lastRequest = line;
  }
  return asked;
}

// One damaged reply no longer fails a Search or a Read: the query is asked once more.
TEST_F(SingleGasSimTest, DamagedRepliesDuringSearchAndReadAreAskedAgain) {
  Start({"--family", "1", "--fault", "crc@2"});
  ASSERT_TRUE(gas.OpenPort());
  Sink sink;
  gas.SetSearchSink(&sink);
  gas.SetUserTableFactory([] { return std::make_unique<OneUserTable>(); });
  ASSERT_TRUE(gas.Search(false));
  EXPECT_EQ(sink.labels.size(), 1u);
  // Exactly one: the single damaged reply, number 2, must cause one repeat and no more.
  EXPECT_EQ(QueriesAskedAgain(sim->Journal()), 1u);
  TearDown();

  // Two faults of different kinds, far enough apart to hit separate queries, hence the two repeats
  // expected below. Repeated queries use up reply numbers too.
  Start({"--family", "1", "--fault", "short@3", "--fault", "crc@9"});
  ASSERT_TRUE(gas.OpenPort());
  ASSERT_TRUE(gas.ReadProductInfo());
  EXPECT_STREQ(gas.GetProductSn(), "SGSIM0000042");
  EXPECT_EQ(gas.GetHighAlarm(), 35000u);
  EXPECT_EQ(QueriesAskedAgain(sim->Journal()), 2u);
}

TEST_F(SingleGasSimTest, PoweredOffInstrumentIsWokenByTheNextRead) {
  Start({"--family", "17"});
  gas.SetSleeper(&sleeper);
  // Marks the instrument as just active on the fake clock, so the first read falls inside the idle
  // window and sends no wake-up.
  gas.SetLastActivityTick(gas.CurrentTick());
  ASSERT_TRUE(gas.OpenPort());
  ASSERT_TRUE(gas.ReadSummary());
  EXPECT_EQ(gas.GetSensorCount(), 1);
  EXPECT_EQ(gas.GetSocketSensorId(0), 0xFFFE0001u);
  EXPECT_TRUE(sim->JournalLines("wake-up").empty());

  ASSERT_TRUE(gas.PowerOff());
  // The simulator journals its sleep just after the reply has gone out.
  EXPECT_TRUE(sim->WaitForJournal("asleep power-off"));

  // Past the idle window the read sends the wake-up burst first.
  sleeper.Advance(milliseconds(6000));
  // The clock was moved by hand, so the idle time passes without a real wait.
  ASSERT_TRUE(gas.ReadSummary());
  EXPECT_FALSE(sim->JournalLines("wake-up").empty());
}

}  // namespace

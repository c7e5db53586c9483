// MulDiffuGas against dorod-instrument-sim as a diffusion multi-gas detector, through the real
// serial transport: the running-mode switch that finds the detector at 19200 bit/s and moves
// the link to 115200, the search, the configuration read, the event records, a datalog of
// thousands of samples downloaded newest block first and decoded into the generated
// sessions, and the clear that empties it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/byte_reader.h"
#include "sim_process.h"
#include "support/datalog_journal.h"
#include "support/sim_event_log.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kParseMode = 11;

class Sink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override { records.push_back(record); }
  void OnNoAnswer() override {}
  std::vector<DeviceRecord> records;
};

class DiffusionSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    oldZone_ = zone != nullptr ? zone : "";
    hadZone_ = zone != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void Start(std::vector<std::string> options, std::uint32_t linkBaud = 115200) {
    options.insert(options.end(), {"--family", "14", "--sn", "DIF000000001", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    Attach(gas, linkBaud);
    gas.SetLogFlags({.gx920IntraMode = true});
  }
  // A model object on the simulator's link, as the search leaves it.
  void Attach(MulDiffuGas& target, std::uint32_t linkBaud = 115200) {
    target.SetDeviceManager(com.get());
    target.SetDeviceIndex(0);
    target.BindDeviceEntry();
    target.Product::SetBaudRate(linkBaud);
    target.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    target.SetInstrumentId(0x00120001);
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

  // The download's order: counts, then every datalog record newest first, walked into
  // sessions as the download and the parse worker do.
  std::vector<DatalogSessionGroup> Download() {
    std::vector<DatalogSessionGroup> groups;
    if (!gas.ReadLogRecordCount(nullptr)) {
      ADD_FAILURE() << "record count";
      return groups;
    }
    gas.SetDatalogType(MulDiffuGas::kDatalogType);
    gas.ClearDatalogSessions(nullptr);
    DatalogParser parser(tables);
    bool first = true;
    for (int i = static_cast<int>(gas.GetDatalogRecordCount()) - 1; i >= 0; --i) {
      const auto at = static_cast<std::uint32_t>(i);
      if (!gas.ReadDatalog(nullptr, at)) {
        ADD_FAILURE() << "record " << i;
        return groups;
      }
      if (parser.ParseRecord(gas.GetDatalogBlockData(at), gas.GetDatalogBlockLength(at), kParseMode) != 254) {
        ADD_FAILURE() << "block " << i << " does not decode";
        return groups;
      }
      (void)parser.GetSessionStore().WalkRecords(groups, first);
      first = false;
    }
    parser.GetSessionStore().AppendCurrentGroup(groups);
    return groups;
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  DefaultDatalogTables tables;
  MulDiffuGas gas;

 private:
  std::string oldZone_;
  bool hadZone_ = false;
};

TEST_F(DiffusionSimTest, ADetectorAtTheSlowSpeedIsSwitchedSearchedAndRead) {
  Start({"--baud-only", "19200"});
  ASSERT_TRUE(gas.SwitchRunningMode());
  EXPECT_EQ(gas.GetBaudRate(), 115200u);
  // The simulator notes the switch just after its reply has gone out.
  ASSERT_TRUE(sim->WaitForJournal("baud-switch 115200"));
  EXPECT_EQ(sim->JournalLines("baud-switch 115200").size(), 1u);

  Sink sink;
  gas.SetSearchSink(&sink);
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].label, "SIMULATED INSTRUMENT - DIF000000001");
  EXPECT_STREQ(sink.records[0].userId.data(), "0000012345");

  ASSERT_TRUE(gas.ReadConfiguration(false));
  EXPECT_TRUE(gas.IsInfoRead());
  EXPECT_EQ(gas.GetSensorCount(), 2);
  EXPECT_EQ(gas.GetSensorRecords()[1].sensorId, 0xFFFE0003u);
  EXPECT_EQ(gas.GetSensorRecords()[0].enabled, 1);
  EXPECT_EQ(gas.GetSensorRecords()[0].calibrationYear, 2026);
  EXPECT_EQ(gas.GetTemperatureUnit(), 10);
  EXPECT_TRUE(gas.IsPolicyRead());
}

// A detector that does not answer a command of the read list fails the read, which names that
// command and no other.
TEST_F(DiffusionSimTest, AReadThatFailsNamesTheCommandNotAnswered) {
  struct Case {
    const char* option;
    std::vector<std::string> failed;
  };
  for (const Case& c : {Case{"--no-policy", {"get policy"}}, Case{"--no-feature", {"get feature"}}}) {
    SCOPED_TRACE(c.option);
    Start({c.option});
    EXPECT_FALSE(gas.ReadConfiguration(false));
    EXPECT_FALSE(gas.IsInfoRead());
    EXPECT_EQ(gas.GetFailedReadCommands(), c.failed);
    TearDown();
  }
  Start({});
  ASSERT_TRUE(gas.ReadConfiguration(false));
  EXPECT_TRUE(gas.GetFailedReadCommands().empty());
}

TEST_F(DiffusionSimTest, EventsAndADatalogOfThousandsOfSamplesArriveWholeAndInOrderThenClear) {
  // Records of three packets each exercise the join; 45 sessions over 60 blocks.
  Start({"--datalog-records", "12000", "--datalog-sessions", "45", "--log-packet", "400", "--events", "20"});
  ASSERT_TRUE(gas.SwitchRunningMode());
  const auto expected = ParseJournalSessions(sim->JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 45u);

  ASSERT_TRUE(gas.ReadLogRecordCount(nullptr));
  ASSERT_EQ(gas.GetEventRecordCount(), 20u);
  ASSERT_TRUE(gas.ReadEventRecords(nullptr));
  ASSERT_EQ(gas.GetEventRecords().size(), 20u);
  // Alarms, bump tests and calibrations by turns, in the instrument's order, each decoding.
  const std::uint8_t kinds[] = {10, 13, 14};
  for (std::uint32_t i = 0; i < 20; ++i) {
    const auto& record = gas.GetEventRecords()[i].bytes;
    DatalogParser parser(tables);
    EXPECT_EQ(parser.ParseRecord(record.data(), record.size(), 255), DatalogParser::kEventDecoded) << i;
    EXPECT_EQ(record[0], kinds[i % 3]) << i;
    EXPECT_EQ(SimEventMinute(record), static_cast<int>(i)) << "events in the instrument's order";
  }

  const auto groups = Download();
  EXPECT_EQ(CompareSessions(groups, expected), "");
  EXPECT_GT(gas.GetDatalogRecordCount(), 45u) << "sessions span several blocks";

  ASSERT_TRUE(gas.ClearDatalog());
  ASSERT_TRUE(gas.ReadLogRecordCount(nullptr));
  EXPECT_EQ(gas.GetDatalogRecordCount(), 0u);
}

// A Write of edited settings and a sensor's alarm levels reaches the detector: another object
// reading it afterwards sees them, and a second Write without edits sends no set command.
TEST_F(DiffusionSimTest, AWriteIsReadBackByAFreshRead) {
  Start({});
  ASSERT_TRUE(gas.ReadConfiguration(false));
  const std::uint8_t backlight = gas.GetBacklightMode() == 2 ? 1 : 2;
  const std::uint16_t interval = gas.GetDatalogInterval() == 30 ? 31 : 30;
  const std::uint8_t unit = gas.GetTemperatureUnit() == 10 ? 11 : 10;
  gas.SetBacklightMode(backlight);
  gas.SetDatalogIntervalValue(interval);
  gas.SetTemperatureUnit(unit);
  std::vector<MultiGasSensorRecord> edited(gas.GetSensorRecords().begin(), gas.GetSensorRecords().end());
  const std::int32_t highAlarm = edited[0].highAlarm + 5;
  edited[0].highAlarm = highAlarm;
  gas.SetEditedSensorRecords(edited);
  ASSERT_TRUE(gas.WriteProductIdentity());
  EXPECT_TRUE(gas.GetPendingSteps().empty());
  for (const char* set : {"request 010C", "request 004A", "request FFF305", "request 001C"}) {
    EXPECT_FALSE(sim->JournalLines(set).empty()) << set;
  }

  MulDiffuGas fresh;
  Attach(fresh);
  ASSERT_TRUE(fresh.ReadConfiguration(false));
  EXPECT_EQ(fresh.GetBacklightMode(), backlight);
  EXPECT_EQ(fresh.GetDatalogInterval(), interval);
  EXPECT_EQ(fresh.GetTemperatureUnit(), unit);
  EXPECT_EQ(fresh.GetSensorRecords()[0].highAlarm, highAlarm);
  EXPECT_EQ(fresh.GetSensorRecords()[1].highAlarm, gas.GetSensorRecords()[1].highAlarm);
  fresh.ClosePort();

  const std::size_t requestsBefore = sim->JournalLines("request ").size();
  ASSERT_TRUE(gas.WriteProductIdentity());
  const auto requests = sim->JournalLines("request ");
  for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
    for (const char* set : {"request 010C", "request 004A", "request FFF305", "request 001C"}) {
      EXPECT_NE(requests[i].rfind(set, 0), 0u) << requests[i];
    }
  }
}

}  // namespace


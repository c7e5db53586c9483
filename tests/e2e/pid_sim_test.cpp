// PidGas against dorod-instrument-sim as a photo-ionisation detector, through the real serial
// transport: search, the configuration read and a write read back, a datalog of thousands of
// samples downloaded newest block first and decoded into the generated sessions, and the
// clear that empties it.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <time.h>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "model/pid/pid_gas.h"
#include "protocol/byte_reader.h"
#include "sim_process.h"
#include "support/datalog_journal.h"
#include "support/fake_sleeper.h"
#include "support/sim_event_log.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kParseMode = 11;  // the photo-ionisation download's mode

class Sink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override { labels.push_back(record.label); }
  void OnNoAnswer() override {}
  std::vector<std::string> labels;
};

class PidSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    oldZone_ = zone != nullptr ? zone : "";
    hadZone_ = zone != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void Start(std::vector<std::string> options) {
    options.insert(options.end(), {"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode});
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
    gas.SetInstrumentId(0x000A0001);
    ASSERT_TRUE(gas.OpenPort());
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
    gas.SetLogStartIndex(0);
    gas.SetLogReadOption(0);
    gas.SetLogType(11);
    if (!gas.ReadLogRecordCount(nullptr)) {
      ADD_FAILURE() << "record count";
      return groups;
    }
    gas.ClearLogBuffer(nullptr);
    DatalogParser parser(tables);
    bool first = true;
    for (int i = static_cast<int>(gas.GetLogRecordCount()) - 1; i >= 0; --i) {
      if (!gas.ReadLogData(nullptr, static_cast<std::uint32_t>(i))) {
        ADD_FAILURE() << "record " << i;
        return groups;
      }
      if (parser.ParseRecord(gas.GetDataBlock(i), gas.GetDataBlockLength(i), kParseMode) != 254) {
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
  FakeSleeper sleeper;
  DefaultDatalogTables tables;
  PidGas gas;

 private:
  std::string oldZone_;
  bool hadZone_ = false;
};

TEST_F(PidSimTest, SearchReadAndWriteReadBack) {
  Start({});
  Sink sink;
  gas.SetSearchSink(&sink);
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.labels.size(), 1u);
  EXPECT_EQ(sink.labels[0], "SIMULATED INSTRUMENT - PID000000001");

  ASSERT_TRUE(gas.ReadProductInfo());
  EXPECT_EQ(gas.GetMeasurementGasId(), 3);
  EXPECT_EQ(gas.GetCalibrationGasId(), 4);
  EXPECT_EQ(gas.GetCustomGasCount(), 15);
  EXPECT_STREQ(gas.GetSiteIdText(), "SITE0001");
  EXPECT_TRUE(gas.IsTemperatureUnitChanged());

  ASSERT_TRUE(gas.SetPumpSpeed(2));
  ASSERT_TRUE(gas.SetLcdContrast(77));
  ASSERT_TRUE(gas.WriteProductIdentity());
  PidGas fresh;
  fresh.Assign(gas);
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetPumpSpeed(), 2);
  EXPECT_EQ(fresh.GetLcdContrast(), 77);
  EXPECT_EQ(fresh.GetMeasurementGasId(), 3) << "the gases were written back unchanged";
  fresh.ResetState();
}

TEST_F(PidSimTest, DatalogOfThousandsOfSamplesArrivesWholeAndInOrderThenClears) {
  // Records of three packets each exercise the join; 45 sessions over 60 blocks.
  Start({"--datalog-records", "12000", "--datalog-sessions", "45", "--log-packet", "400"});
  const auto expected = ParseJournalSessions(sim->JournalLines("datalog-session"));
  ASSERT_EQ(expected.size(), 45u);
  const auto groups = Download();
  EXPECT_EQ(CompareSessions(groups, expected), "");
  EXPECT_GT(gas.GetLogRecordCount(), 45u) << "sessions span several blocks";

  ASSERT_TRUE(gas.ClearDatalog());
  gas.SetLogType(11);
  ASSERT_TRUE(gas.ReadLogRecordCount(nullptr));
  EXPECT_EQ(gas.GetLogRecordCount(), 0u);
}

// The event and sampling records come one by one in the download's order; each sampling record
// is a sample block that decodes with its user, site and readings.
TEST_F(PidSimTest, EventAndSamplingRecordsArriveAndDecode) {
  Start({"--events", "4"});
  gas.SetLogStartIndex(0);
  gas.SetLogReadOption(0);
  gas.SetLogType(11);
  ASSERT_TRUE(gas.ReadLogRecordCount(nullptr));
  ASSERT_EQ(gas.GetLogEventCount(), 4u);
  ASSERT_EQ(gas.GetLogSampleCount(), 2u);
  ASSERT_TRUE(gas.ReadLogRecordRange(nullptr));
  ASSERT_TRUE(gas.ReadLogRecords(nullptr));
  for (std::uint32_t i = 0; i < 4; ++i) {
    std::array<std::uint8_t, 32> event{};
    ASSERT_TRUE(gas.GetLogEvent(i, event.data())) << i;
    // Bump tests and calibrations (with a short date) by turns, in the instrument's order.
    DatalogParser parser(tables);
    EXPECT_EQ(parser.ParseRecord(event.data(), event.size(), 255), DatalogParser::kEventDecoded) << i;
    EXPECT_EQ(event[0], i % 2 == 0 ? 13 : 17) << i;
    EXPECT_EQ(SimEventMinute(event), static_cast<int>(i)) << "events in the instrument's order";
  }
  const auto described = sim->JournalLines("sampling-record ");
  ASSERT_EQ(described.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    std::array<std::uint8_t, 1024> sample{};
    ASSERT_TRUE(gas.GetLogSample(i, sample.data())) << i;
    DatalogParser parser(tables);
    ASSERT_EQ(parser.ParseRecord(sample.data(), sample.size(), 255), 252) << "sample " << i << " decodes";
    const std::string user = "SIMUSER" + std::to_string(i + 1);
    EXPECT_NE(described[i].find(user), std::string::npos) << described[i];
    EXPECT_NE(parser.GetSampleStore().GetHeaderTextA1().find(user), std::string::npos) << i;
    parser.GetSampleStore().Free();
  }
}

}  // namespace


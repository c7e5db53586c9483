// HchoGas against dorod-instrument-sim as a formaldehyde detector (family 9), through the real
// serial transport: search, the 17-command read with the diagnostic switch and wireless
// module, a write read back, the sampling records and the clear.
#include <gtest/gtest.h>

#include "model/hcho/hcho_gas.h"
#include "sim_process.h"
#include "support/fake_sleeper.h"

namespace {

// Checks an HchoGas against a simulator process, in settings and in logs. Start links the two,
// with the access code given to both sides. The settings test changes values through one object
// and reads them back through a second, while the log test counts and reads the sampling records,
// clears them and counts again.
constexpr char kAccessCode[] = "QWERTYUI";

class Sink final : public SearchSink {
 public:
  void OnDeviceFound(DeviceRecord& record) override { labels.push_back(record.label); }
  void OnNoAnswer() override { ++noAnswers; }
  std::vector<std::string> labels;
  int noAnswers = 0;
};

class HchoSimTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--family", "9", "--sn", "HCSIM0000042", "--access-code", kAccessCode});
    sim = std::make_unique<SimProcess>(std::move(options));
    ASSERT_TRUE(sim->Running());
    com = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim->Link()));
    ASSERT_EQ(com->EnumerateDevices(), 1);
    gas.SetDeviceManager(com.get());
    gas.SetDeviceIndex(0);
    gas.BindDeviceEntry();
    gas.SetBaudRate(115200);
    gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
    gas.SetSleeper(&sleeper);
    ASSERT_TRUE(gas.OpenPort());
  }
  // Closing the port needs com, and com uses the simulator's link, so they are released in this
  // order.
  void TearDown() override {
    gas.ClosePort();
    com.reset();
    sim.reset();
  }

  std::unique_ptr<SimProcess> sim;
  std::unique_ptr<CommonCom> com;
  FakeSleeper sleeper;
  HchoGas gas;
};

TEST_F(HchoSimTest, SearchReadAndWriteReadBack) {
  Start();
  Sink sink;
  gas.SetSearchSink(&sink);
  ASSERT_TRUE(gas.Search(false));
  ASSERT_EQ(sink.labels.size(), 1u);
  EXPECT_EQ(sink.labels[0], "SIMULATED INSTRUMENT - HCSIM0000042");

  ASSERT_TRUE(gas.ReadProductInfo());
  EXPECT_EQ(gas.GetLcdContrast(), 60);
  EXPECT_EQ(gas.GetTemperatureUnit(), 10);
  EXPECT_EQ(gas.GetDatalogInterval(), 60);
  EXPECT_EQ(gas.GetSensorRange(), 1000000u);
  EXPECT_EQ(gas.GetWirelessModuleType(0), 7);

  // The new values differ from those just read, contrast 60 to 35 and interval 60 to 30 for
  // example, so a write that had no effect would show.
  gas.SetLcdContrast(35);
  gas.SetLanguage(2);
  gas.SetDatalogInterval(30);
  gas.SetDiagnosticUiStatus(true);
  gas.SetPassword("4321", 4);
  gas.SetWirelessModule(0, 0);
  ASSERT_TRUE(gas.WriteProductIdentity());

  // A second object has none of the values set on the first, so what it returns must come from the
  // instrument. It shares com and opens no port of its own, as gas still has the port open.
  HchoGas again;
  again.SetDeviceManager(com.get());
  again.SetDeviceIndex(0);
  again.BindDeviceEntry();
  again.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
  again.SetSleeper(&sleeper);
  ASSERT_TRUE(again.ReadProductInfo());
  EXPECT_EQ(again.GetLcdContrast(), 35);
  EXPECT_EQ(again.GetLanguage(), 2);
  EXPECT_EQ(again.GetDatalogInterval(), 30);
  EXPECT_TRUE(again.GetDiagnosticUiStatus());
  EXPECT_EQ(again.GetPasswordText(), "4321");
  // The module choice is checked by the request sent, not by reading it back.
  EXPECT_FALSE(sim->JournalLines("request 012E 00").empty());  // no module chosen
}

TEST_F(HchoSimTest, SamplingRecordsThenClearEmptiesTheLog) {
  Start();
  gas.SetLogType(0x08);
  ASSERT_TRUE(gas.ReadLogRecordCount(nullptr));
  // The count is read before the records, and both must give 2.
  ASSERT_EQ(gas.GetLogSampleCount(), 2u);
  ASSERT_TRUE(gas.ReadLogRecords(nullptr));
  ASSERT_EQ(gas.GetSamplingRecords().size(), 2u);
  EXPECT_EQ(gas.GetSamplingRecords()[1].data[0], 252) << "a framed sample block";
  EXPECT_FALSE(sim->JournalLines("request 001E 08").empty());  // run mode 8 for the logs

  ASSERT_TRUE(gas.ClearDatalog());
  gas.SetLogType(0x08);
  // The count is asked for again after the clear, so that the 0 is the instrument's answer and not
  // the 2 read earlier.
  ASSERT_TRUE(gas.ReadLogRecordCount(nullptr));
  EXPECT_EQ(gas.GetLogSampleCount(), 0u);
}

}  // namespace

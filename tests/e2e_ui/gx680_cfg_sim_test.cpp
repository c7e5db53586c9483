// The photo-ionisation detector's configuration page against dorod-instrument-sim: the page is
// filled from a detector read through the real serial transport, a changed alarm and span go
// back through the page's sensor record, and a fresh read of the detector has them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "controls/color_edit.h"
#include "e2e/sim_process.h"
#include "model/pid/pid_gas.h"
#include "protocol/gas_lib.h"
#include "protocol/value_codec.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx680_cfg.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr std::uint32_t kGx680 = 0x000A0001;

void Bind(PidGas& gas, CommonCom& com) {
  gas.SetDeviceManager(&com);
  gas.SetDeviceIndex(0);
  gas.BindDeviceEntry();
  gas.SetBaudRate(115200);
  gas.SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});
  gas.SetInstrumentId(kGx680);
}

// What the page needs of the product after a read, in the order its host hands it over.
void FillPage(CDlgGX680Cfg& page, const PidGas& gas) {
  page.SetInstrumentId(kGx680);
  page.SetManDownAlarm(gas.GetManDownAlarm() != 0);
  page.SetMotionlessTimeText(QString::number(gas.GetManDownMotionlessTime()));
  page.SetWarningTimeText(QString::number(gas.GetManDownWarningTime()));
  page.SetDatalogIntervalText(QString::number(gas.GetDatalogInterval()));
  page.SetBumpInterval(gas.GetBumpInterval());
  page.SetCalibrationInterval(gas.GetCalInterval());
  page.SetOptionFlags(gas.GetOptionFlags());
  page.ShowUserAndSiteIds(true);
  page.SetUserId(gas.GetUserNameText());
  page.SetSiteId(gas.GetSiteIdText());
  page.ClearUserGases();
  for (std::size_t i = 0; i < gas.GetCustomGasCount(); ++i) page.AddUserGas(gas.GetCustomGas(i));
  page.ClearGasCombos();
  page.AppendUserGasNames();
  page.SetCalibrationGasId(gas.GetCalibrationGasId());
  page.SetMeasurementGasId(gas.GetMeasurementGasId());
  page.SelectGasesFromIds(kGx680);
  GetValueCodec().SetUnitType(gas.GetMeasurementUnit());
  page.SetConcentrationUnitIndex(PidGas::GetMeasurementUnitIndex(gas.GetMeasurementUnit()));
  SensorParameterRecord record;
  record.values[SensorParameterRecord::kRange] = gas.GetSensorRange();
  record.values[SensorParameterRecord::kHigh] = gas.GetHighAlarm();
  record.values[SensorParameterRecord::kLow] = gas.GetLowAlarm();
  record.values[SensorParameterRecord::kStel] = gas.GetStelAlarm();
  record.values[SensorParameterRecord::kTwa] = gas.GetTwaAlarm();
  record.values[SensorParameterRecord::kSpan] = gas.GetSpanConcentration();
  record.values[SensorParameterRecord::kUnit] = gas.GetMeasurementUnit();
  record.values[SensorParameterRecord::kParameter9] = gas.GetParameter9();
  page.SetSensorParameters(record);
}

TEST(Gx680CfgSim, PageFilledFromTheDetectorWritesItsSensorRecordBack) {
  TestApp();
  SimProcess sim({"--family", "10", "--sn", "PID000000001", "--access-code", kAccessCode, "--user-name", "TECH0001"});
  ASSERT_TRUE(sim.Running());
  ASSERT_TRUE(sim.WaitForJournal("start"));
  CommonCom com(std::make_shared<SimLinkFactory>(sim.Link()));
  ASSERT_EQ(com.EnumerateDevices(), 1);
  PidGas gas;
  Bind(gas, com);
  ASSERT_TRUE(gas.OpenPort());
  ASSERT_TRUE(gas.ReadProductInfo());

  RecordingViewHost host;
  host.prompt.AllowMessages();
  GasLib library;
  CDlgGX680Cfg page;
  page.SetViewHost(&host);
  page.SetGasLibrary(&library);
  FillPage(page, gas);
  RenderPage(&page, "gx680_cfg_from_sim");

  const ValueCodec shown = [&] {
    ValueCodec codec;
    codec.SetUnitType(gas.GetMeasurementUnit());
    return codec;
  }();
  const auto text = [&](int id) { return page.findChild<QLineEdit*>(QString::number(id))->text(); };
  ASSERT_FALSE(text(1074).isEmpty()) << "the range is shown in the detector's unit";
  EXPECT_EQ(shown.Encode(QLocale::c().toFloat(text(1040))), static_cast<std::int32_t>(gas.GetHighAlarm()));
  EXPECT_EQ(page.GetCalibrationGasId(), gas.GetCalibrationGasId());
  EXPECT_GE(page.findChild<QComboBox*>(QStringLiteral("1097"))->currentIndex(), 0);
  // The simulated detector's warning time of 15 s is below what the page lets through: while
  // man-down is off its field is disabled and goes back as it was, and blocks nothing.
  ASSERT_EQ(gas.GetManDownWarningTime(), 15);
  EXPECT_TRUE(page.ValidateAll());
  EXPECT_TRUE(host.prompt.messages.isEmpty()) << host.prompt.messages.join(" | ").toStdString();
  page.SetManDownAlarm(true);
  EXPECT_FALSE(page.ValidateAll());
  EXPECT_EQ(host.prompt.messages, QStringList{"The warning time must be in range [30, 90]."});
  auto* warning = page.findChild<CColorEdit*>(QStringLiteral("1361"));
  warning->clear();
  QTest::keyClicks(warning, "30");
  // The detector's current user shows as the user id; the user types another one.
  auto* user = page.findChild<CColorEdit*>(QStringLiteral("1509"));
  ASSERT_EQ(user->text(), "TECH0001");
  user->clear();
  QTest::keyClicks(user, "operator");
  EXPECT_EQ(user->text(), "OPERATOR");

  // The user changes the high alarm and the span as typed, in the detector's unit.
  const std::uint32_t high = gas.GetHighAlarm() - static_cast<std::uint32_t>(shown.Encode(1.0f));
  const std::uint32_t span = gas.GetSpanConcentration() + static_cast<std::uint32_t>(shown.Encode(1.0f));
  for (const auto& [id, raw] : {std::pair{1040, high}, std::pair{1048, span}}) {
    auto* edit = page.findChild<CColorEdit*>(QString::number(id));
    edit->clear();
    QTest::keyClicks(edit, QString::number(static_cast<double>(shown.Decode(static_cast<std::int32_t>(raw))), 'f', 3));
  }
  ASSERT_TRUE(page.ValidateAll()) << host.prompt.messages.join(" | ").toStdString();
  QString message;
  const SensorParameterRecord* record = page.GetSensorParameters(message);
  ASSERT_NE(record, nullptr) << message.toStdString();
  gas.ApplySensorRecord(record);
  ASSERT_TRUE(gas.WriteProductIdentity());

  PidGas fresh;
  fresh.Assign(gas);
  ASSERT_TRUE(fresh.ReadProductInfo());
  EXPECT_EQ(fresh.GetHighAlarm(), high);
  EXPECT_EQ(fresh.GetSpanConcentration(), span);
  EXPECT_EQ(fresh.GetLowAlarm(), gas.GetLowAlarm());
  EXPECT_EQ(fresh.GetMeasurementUnit(), gas.GetMeasurementUnit());
  EXPECT_STREQ(fresh.GetUserNameText(), "TECH0001") << "the write gives the detector its user back";
  fresh.ResetState();
  gas.ClosePort();
  gas.ResetState();
}

}  // namespace

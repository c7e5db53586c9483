// The station pages on stations read from dorod-instrument-sim through the real serial
// transport: families 7 and 12 fill the configuration page as the simulator holds them and read
// back into the same inlet records; family 16 fills the T4 page's read-only grid.
#include <gtest/gtest.h>

#include <QDate>

#include "controls/chanel_grid_ctrl.h"
#include "e2e/sim_process.h"
#include "model/station/cal_station.h"
#include "support/recording_view_host.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/station/dlg_gx800_cfg.h"
#include "views/station/dlg_gx920_t4_cfg.h"
#include "views/station/station_test_support.h"

namespace {

// The bottles' expiry the tests give: June 30 of next year, never past whatever day they run.
int ExpiryYear() { return QDate::currentDate().year() + 1; }

// A simulated station of the family, with the bottles of channels 1 and 2 given a known future
// expiry, read into a fresh model as a Read does.
class SimStation {
 public:
  SimStation(int family, const std::string& serial) : sim_({"--family", std::to_string(family), "--sn", serial}) {
    if (!sim_.Running()) return;
    com_ = std::make_unique<CommonCom>(std::make_shared<SimLinkFactory>(sim_.Link()));
    if (com_->EnumerateDevices() != 1) return;
    if (family != 16) {
      CalStation writer;
      Bind(writer);
      if (!writer.Identify() || !writer.ReadProductInfo()) return;
      for (std::size_t channel : {1, 2}) writer.SetChannelExpiration(channel, {static_cast<std::uint8_t>(ExpiryYear() >> 8),
                                                                        static_cast<std::uint8_t>(ExpiryYear() & 0xFF), 6,
                                                                        30, 0, 0, 0});
      if (!writer.WriteProductIdentity()) return;
      writer.ClosePort();
    }
    Bind(station);
    ready_ = station.Identify() && station.ReadProductInfo();
    station.ClosePort();
  }
  bool Ready() const { return ready_; }

  CalStation station;

 private:
  void Bind(CalStation& model) {
    model.SetDeviceManager(com_.get());
    model.SetDeviceIndex(0);
    model.BindDeviceEntry();
    model.SetBaudRate(115200);
  }

  SimProcess sim_;
  std::unique_ptr<CommonCom> com_;
  bool ready_ = false;
};

// The record holds what the station's channel holds.
void ExpectChannel(const GasInletRecord& record, const CalStation& station, std::size_t channel) {
  SCOPED_TRACE("channel " + std::to_string(channel));
  EXPECT_EQ(QString::fromStdU16String(LotText(record)).toStdString(), station.GetChannelBottleLot(channel));
  const auto& expiry = station.GetChannelExpiration(channel);
  EXPECT_EQ(record.expiry.ToFields(), (LocalDateTimeFields{expiry[0] << 8 | expiry[1], expiry[2], expiry[3], 0, 0, 0}));
  ASSERT_EQ(record.gasCount, station.GetChannelGasCount(channel));
  for (int g = 0; g < record.gasCount; ++g) {
    const auto gas = static_cast<std::size_t>(g);
    EXPECT_EQ(record.gases[gas].gasId, station.GetChannelGasId(channel, gas));
    EXPECT_EQ(record.gases[gas].concentration, station.GetChannelGasConcentration(channel, gas));
    EXPECT_EQ(record.gases[gas].decimals, station.GetChannelGasDecimals(channel, gas));
    EXPECT_EQ(record.gases[gas].unitId, station.GetChannelGasUnit(channel, gas));
  }
}

// The page filled from the station after a Read, on screen.
template <class StationPage>
void ShowStation(StationPage& page, RecordingViewHost& host, CalStation& station) {
  page.SetViewHost(&host);
  page.SetProduct(&station);
  page.LoadFromProduct();
  page.resize(900, 600);
  page.show();
  WaitForQueuedCalls();
}

TEST(StationPagesSim, Families7And12FillTheConfigurationPageAndReadBackTheSameInlets) {
  TestApp();
  for (int family : {7, 12}) {
    SCOPED_TRACE(family);
    const std::string serial = family == 7 ? "STN000000007" : "STN000000012";
    SimStation sim(family, serial);
    ASSERT_TRUE(sim.Ready());
    ASSERT_EQ(sim.station.GetModelFamily(), family);
    RecordingViewHost host;
    host.prompt.AllowMessages();
    CDlgGX800Cfg page;
    ShowStation(page, host, sim.station);

    EXPECT_EQ(FindById<QLineEdit>(&page, 1012)->text().toStdString(), serial);
    EXPECT_EQ(FindById<QLineEdit>(&page, 1023)->text(), QString::number(sim.station.GetHibernateTimeout()));
    CChanelGridCtrl* grid = page.ChannelGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetDockType(), family == 7 ? 1 : 2);
    // A family-7 station has one gas inlet, a family-12 one two.
    const int inletCount = family == 7 ? 1 : 2;
    ASSERT_EQ(grid->GetInletColumns(), inletCount);
    EXPECT_EQ(grid->CellText(CChanelGridCtrl::kLotRow, 1), "LOT-A1");
    EXPECT_EQ(grid->CellText(CChanelGridCtrl::NameRow(0), 1), "H2S");
    EXPECT_EQ(grid->CellText(CChanelGridCtrl::ConcentrationRow(1), 1), "100.0");
    if (inletCount == 2) {
      EXPECT_EQ(grid->CellText(CChanelGridCtrl::NameRow(0), 2), "O2");
      EXPECT_EQ(grid->CellText(CChanelGridCtrl::ConcentrationRow(0), 2), "20.9");
    }

    const int inlets = page.GetInletRecords();
    ASSERT_EQ(inlets, inletCount);
    EXPECT_EQ(page.GetInletRecord(0).expiry.ToFields(), (LocalDateTimeFields{ExpiryYear(), 6, 30, 0, 0, 0}));
    EXPECT_TRUE(host.prompt.messages.isEmpty()) << host.prompt.messages.join("; ").toStdString();
    for (int inlet = 0; inlet < inlets; ++inlet) {
      ExpectChannel(page.GetInletRecord(inlet), sim.station, static_cast<std::size_t>(inlet) + 1);
    }
  }
}

TEST(StationPagesSim, Family16FillsTheT4PageAsTheSimulatorHoldsIt) {
  TestApp();
  SimStation sim(16, "STN000000016");
  ASSERT_TRUE(sim.Ready());
  RecordingViewHost host;
  CDlgGX920T4Cfg page;
  ShowStation(page, host, sim.station);

  EXPECT_EQ(FindById<QLineEdit>(&page, 1012)->text(), "STN000000016");
  EXPECT_EQ(FindById<QLineEdit>(&page, 1535)->text(), "30");
  EXPECT_EQ(FindById<QLineEdit>(&page, 1523)->text(), "60");
  EXPECT_EQ(page.GetFunctionSwitches(), sim.station.GetFunctionParameters() & 0x0F);
  CChanelGridCtrl* grid = page.ChannelGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetDockType(), 4);
  EXPECT_EQ(grid->GetInletColumns(), 2);
  EXPECT_EQ(grid->GetGasRowGroups(), 2);
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::kLotRow, 2), "LOT-B2");
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::NameRow(1), 1), "CO");
  EXPECT_EQ(grid->CellText(CChanelGridCtrl::UnitRow(0), 2), "%");
  const auto& expiry = sim.station.GetChannelExpiration(2);
  EXPECT_EQ(grid->InletRecord(1)->expiry.ToFields(), (LocalDateTimeFields{expiry[0] << 8 | expiry[1], 12, 31, 0, 0, 0}));
  EXPECT_EQ(expiry[0] << 8 | expiry[1], QDate::currentDate().year() + 1) << "bottles last to the end of next year";
  // The page's records of the read-only grid hold the station's channels (a family-16 station
  // takes its bottles from its USB disk, so they are never written from here).
  for (int inlet : {0, 1}) ExpectChannel(*grid->InletRecord(inlet), sim.station, static_cast<std::size_t>(inlet) + 1);
  EXPECT_TRUE(page.ValidateAll());
}

}  // namespace

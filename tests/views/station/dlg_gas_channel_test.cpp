// The gas-channel editor of the T4 station page: its gas menu and what Add and Delete do, the
// unit column's row flag, a template's staged gases in and the record out, the field checks
// with their colours and boxes, and the expiry text.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QMenu>
#include <QTest>

#include "controls/color_edit.h"
#include "controls/edit_grid_list_ctrl.h"
#include "controls/grid_single_col_trait_combo.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/station/dlg_gas_channel.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr std::uint16_t kCo = 0x0250, kH2s = 0x0840, kO2 = 0x0BB0, kCh4 = 0x0990, kSo2 = 0x0D40, kHcn = 0x0810;
constexpr std::uint32_t kPpm = 2, kPercent = 3, kLel = 4;
const QColor kInvalidBackground(255, 250, 205);

struct Page {
  Page() {
    page.SetPrompt(&prompt);
    page.SetClock([] { return MakeLocalTime(2026, 12, 14, 9, 30); });
    page.resize(420, 320);
    page.show();
    WaitForQueuedCalls();
  }
  // A template's gas: the items of one "gas_group" in their order.
  void TemplateGas(int k, std::uint16_t id, std::uint32_t raw, std::uint32_t unit, std::uint8_t decimals) {
    page.BeginGasRow(k);
    page.SetStagedGasId(id);
    page.SetStagedConcentration(raw);
    page.SetStagedUnit(unit);
    page.SetStagedDecimals(decimals);
  }
  CEditGridListCtrl* Grid() { return page.GasList(); }
  QString Cell(int row, int column) { return Grid()->GetItemText(row, column); }
  int Rows() { return Grid()->GetItemCount(); }
  // The commands of the menu a right click on the grid opens, closed again.
  QStringList MenuCommands() {
    const QPoint at = Grid()->viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, Grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Grid()->viewport(), &event);
    WaitForQueuedCalls();
    QMenu* menu = OpenMenu();
    if (menu == nullptr) return {};
    QStringList commands;
    for (QAction* action : menu->actions()) commands << action->objectName();
    menu->close();
    WaitForQueuedCalls();
    return commands;
  }

  bool app = (TestApp(), true);
  FakePrompt prompt;
  CDlgGasChannel page;
};

TEST(GasChannel, MenuOffersAddBelowFiveRowsAndDeleteWithRows) {
  Page p;
  const QString add = QString::number(CDlgGasChannel::kAddGasCommand);
  const QString remove = QString::number(CDlgGasChannel::kDeleteGasCommand);
  EXPECT_EQ(p.MenuCommands(), QStringList{add});
  p.page.OnAddGas();
  EXPECT_EQ(p.MenuCommands(), (QStringList{add, remove}));
  for (int i = 0; i < 4; ++i) p.page.OnAddGas();
  ASSERT_EQ(p.Rows(), 5);
  EXPECT_EQ(p.MenuCommands(), QStringList{remove});
  // A sixth Add does nothing.
  p.page.OnAddGas();
  EXPECT_EQ(p.Rows(), 5);
  // Five adds took the list's gases in order.
  QStringList names;
  for (int row = 0; row < 5; ++row) names << p.Cell(row, CDlgGasChannel::kNameColumn);
  EXPECT_EQ(names, (QStringList{"CO", "H2S", "O2", "CH4", "SO2"}));
}

TEST(GasChannel, AddProposesTheFirstGasNotListedWithItsFirstUnit) {
  Page p;
  p.TemplateGas(0, kCo, 50000, kPpm, 0);
  p.TemplateGas(1, kO2, 180000000, kPercent, 1);
  p.page.OnAddGas();
  ASSERT_EQ(p.Rows(), 3);
  EXPECT_EQ(p.Cell(2, CDlgGasChannel::kNameColumn), "H2S");
  EXPECT_EQ(p.Cell(2, CDlgGasChannel::kConcentrationColumn), "");
  EXPECT_EQ(p.Cell(2, CDlgGasChannel::kUnitColumn), "ppm");
  p.page.OnAddGas();
  EXPECT_EQ(p.Cell(3, CDlgGasChannel::kNameColumn), "CH4");
  EXPECT_EQ(p.Cell(3, CDlgGasChannel::kUnitColumn), "%LEL");
  EXPECT_EQ(p.page.UnitColumn()->RowFlag(3), 0x49);
  // Every gas of the list named: the list's last gas.
  p.TemplateGas(4, kSo2, 2000, kPpm, 0);
  EXPECT_EQ(p.page.PickFreeGas(), kHcn);
  Page full;
  for (std::uint16_t id : {kCo, kH2s, kO2, kCh4, kSo2}) full.TemplateGas(full.Rows(), id, 0, kPpm, 0);
  EXPECT_EQ(full.page.PickFreeGas(), kHcn);
}

TEST(GasChannel, DeleteKeepsTheLastGasAndNeedsAFocusedRowBelowFive) {
  Page p;
  p.page.OnAddGas();
  p.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(871));  // "There must be at least one gas."
  p.page.OnDeleteGas();
  EXPECT_EQ(p.Rows(), 1);

  // Three rows, none focused: row 4 is meant, which does not exist.
  p.page.OnAddGas();
  p.page.OnAddGas();
  p.Grid()->setCurrentIndex({});
  p.page.OnDeleteGas();
  EXPECT_EQ(p.Rows(), 3);

  // The focused row goes; the unit list of the row below moves up with its gas.
  p.Grid()->SetFocusCell(1, CDlgGasChannel::kNameColumn);
  p.page.OnDeleteGas();
  ASSERT_EQ(p.Rows(), 2);
  EXPECT_EQ(p.Cell(1, CDlgGasChannel::kNameColumn), "O2");
  EXPECT_EQ(p.page.UnitColumn()->RowFlag(1), 0x30);
  EXPECT_EQ(p.page.UnitColumn()->RowFlag(2), 0);

  // Five rows and no focus: row 4 goes.
  for (int i = 0; i < 3; ++i) p.page.OnAddGas();
  p.Grid()->setCurrentIndex({});
  const QString fourth = p.Cell(3, CDlgGasChannel::kNameColumn);
  p.page.OnDeleteGas();
  ASSERT_EQ(p.Rows(), 4);
  EXPECT_EQ(p.Cell(3, CDlgGasChannel::kNameColumn), fourth);
  EXPECT_TRUE(p.prompt.Done());
}

// The unit column's flag: the first unit in the high nibble, the others ORed into the low one.
TEST(GasChannel, UnitRowFlagByGas) {
  TestApp();
  const std::pair<std::uint16_t, std::uint8_t> cases[] = {
      {kCo, 0x20}, {kH2s, 0x20}, {kO2, 0x30}, {kCh4, 0x49}, {kSo2, 0x20}, {kHcn, 0x20}, {0x1234, 0x00},
  };
  for (const auto& [gasId, flag] : cases) EXPECT_EQ(CDlgGasChannel::UnitRowFlag(gasId), flag) << std::hex << gasId;
}

TEST(GasChannel, TemplateGasesInAndTheRecordOut) {
  Page p;
  p.page.SetBottleLotText("LOT-7781");
  p.page.SetSoakTime(45);
  p.page.SetExpirationText("2027-03-09");
  p.TemplateGas(0, kCh4, 25000000, kLel, 3);  // 50 %LEL
  p.TemplateGas(1, kO2, 180000000, kPercent, 0);
  p.TemplateGas(2, kCo, 100000, kPpm, 2);
  ASSERT_EQ(p.Rows(), 3);
  EXPECT_EQ(p.Cell(0, 1), "CH4");
  EXPECT_EQ(p.Cell(0, 2), "50.000");
  EXPECT_EQ(p.Cell(0, 3), "%LEL");
  EXPECT_EQ(p.Cell(1, 2), "18");
  EXPECT_EQ(p.Cell(2, 2), "100.00");
  EXPECT_EQ(p.page.UnitColumn()->RowFlag(0), 0x49);

  const GasInletRecord record = p.page.LoadChannel();
  EXPECT_EQ(LotText(record), u"LOT-7781");
  EXPECT_EQ(record.soakTime, 45);
  EXPECT_EQ(record.expiry.ToFields(), (LocalDateTimeFields{2027, 3, 9, 0, 0, 0}));
  ASSERT_EQ(record.gasCount, 3);
  // Decimals come from the gas: O2 one, every other none, whatever the template said.
  EXPECT_EQ(record.gases[0].gasId, kCh4);
  EXPECT_EQ(record.gases[0].concentration, 25000000u);
  EXPECT_EQ(record.gases[0].unitId, 4);
  EXPECT_EQ(record.gases[0].decimals, 0);
  EXPECT_EQ(record.gases[1].decimals, 1);
  EXPECT_EQ(record.gases[1].concentration, 180000000u);
  EXPECT_EQ(record.gases[2].decimals, 0);
  EXPECT_EQ(record.gases[2].concentration, 100000u);

  // A row with an empty unit keeps concentration, unit and decimals of its entry.
  p.Grid()->SetItemText(0, 2, "75");
  p.Grid()->SetItemText(0, 3, "");
  EXPECT_EQ(p.page.LoadChannel().gases[0].concentration, 25000000u);
  EXPECT_EQ(p.page.LoadChannel().gases[0].unitId, 4);
  // An empty concentration stops the row the same way.
  p.Grid()->SetItemText(2, 2, "");
  EXPECT_EQ(p.page.LoadChannel().gases[2].concentration, 100000u);
}

TEST(GasChannel, TemplateValuesBeyondTheRecordAreRefused) {
  Page p;
  p.page.SetBottleLotText("0123456789ABCDEFGH");
  EXPECT_EQ(FindById<QLineEdit>(&p.page, 1034)->text(), "0123456789ABCDE");
  for (int k : {-1, 5, 9}) p.TemplateGas(k, kCo, 1, kPpm, 0);
  EXPECT_EQ(p.Rows(), 0);
  for (int k = 0; k < 7; ++k) p.TemplateGas(k, kCo, 1000, kPpm, 0);
  EXPECT_EQ(p.Rows(), 5);
  EXPECT_EQ(p.page.LoadChannel().gasCount, 5);
  // The expiry text: missing or impossible parts leave the picker.
  const QDate before = FindById<QDateEdit>(&p.page, 1507)->date();
  for (const char* text : {"", "2025", "2025-02-30", "garbage text", "2025-13-01"}) {
    p.page.SetExpirationText(text);
    EXPECT_EQ(FindById<QDateEdit>(&p.page, 1507)->date(), before) << text;
  }
  p.page.SetExpirationText("2025-07-04");
  EXPECT_EQ(p.page.LoadChannel().expiry.ToFields(), (LocalDateTimeFields{2025, 7, 4, 0, 0, 0}));
  p.page.SetExpirationText("2026- 1- 5");
  EXPECT_EQ(FindById<QDateEdit>(&p.page, 1507)->date(), QDate(2026, 1, 5));
}

TEST(GasChannel, PickingAGasNameBringsItsUnits) {
  Page p;
  p.TemplateGas(0, kCo, 50000, kPpm, 0);
  DoubleClickCell(p.Grid(), 0, CDlgGasChannel::kNameColumn);
  ASSERT_TRUE(TypeIntoEditor(p.Grid(), "CH4"));
  WaitForQueuedCalls();
  EXPECT_EQ(p.Cell(0, CDlgGasChannel::kNameColumn), "CH4");
  EXPECT_EQ(p.Cell(0, CDlgGasChannel::kUnitColumn), "%LEL");
  EXPECT_EQ(p.page.UnitColumn()->RowFlag(0), 0x49);
  // A concentration edit leaves the unit alone.
  DoubleClickCell(p.Grid(), 0, CDlgGasChannel::kUnitColumn);
  ASSERT_TRUE(TypeIntoEditor(p.Grid(), "%VOL"));
  DoubleClickCell(p.Grid(), 0, CDlgGasChannel::kConcentrationColumn);
  ASSERT_TRUE(TypeIntoEditor(p.Grid(), "2.5"));
  EXPECT_EQ(p.Cell(0, CDlgGasChannel::kUnitColumn), "%VOL");
}

TEST(GasChannel, FieldChecksMarkWhileTypingAndSpeakWhenLoud) {
  Page p;
  auto* lot = FindById<CColorEdit>(&p.page, 1034);
  QTest::keyClicks(lot, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(lot->BkColor(), QColor(Qt::white));
  QTest::keyClicks(lot, "P");
  EXPECT_EQ(lot->BkColor(), kInvalidBackground);
  EXPECT_EQ(lot->TextColor(), QColor(255, 0, 0));
  QTest::keyClick(lot, Qt::Key_Backspace);
  EXPECT_EQ(lot->BkColor(), QColor(Qt::white));
  EXPECT_TRUE(p.prompt.messages.isEmpty());

  p.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(790));
  lot->setText("LOT\tA");
  EXPECT_FALSE(p.page.ValidateBottleLot(false));
  p.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(320));
  lot->setText("0123456789ABCDEF");
  EXPECT_FALSE(p.page.ValidateBottleLot(false));
  lot->setText("  0123456789ABCDE  ");
  EXPECT_TRUE(p.page.ValidateBottleLot(false));

  auto* soak = FindById<CColorEdit>(&p.page, 1505);
  struct Soak {
    const char* text;
    bool valid;
  };
  for (const Soak& s : {Soak{"", true}, Soak{"0", true}, Soak{"60", true}, Soak{"61", false}, Soak{"-1", false},
                        Soak{"99999999999999999999", false}}) {
    soak->setText(s.text);
    EXPECT_EQ(p.page.ValidateSoakTime(true), s.valid) << s.text;
    EXPECT_EQ(soak->BkColor() == kInvalidBackground, !s.valid) << s.text;
  }
  p.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(791));
  soak->setText("75");
  EXPECT_FALSE(p.page.ValidateSoakTime(false));

  // Expiry from the fake today, 14 December 2026: today is expired, two years on too far.
  auto* expiry = FindById<QDateEdit>(&p.page, 1507);
  struct Expiry {
    QDate date;
    int textId;  // 0: valid
  };
  for (const Expiry& e : {Expiry{QDate(2026, 12, 15), 0}, Expiry{QDate(2028, 12, 13), 0},
                          Expiry{QDate(2026, 12, 14), 321}, Expiry{QDate(2028, 12, 14), 322}}) {
    expiry->setDate(e.date);
    EXPECT_EQ(p.page.ValidateExpiration(true), e.textId == 0) << e.date.toString().toStdString();
    if (e.textId != 0) {
      p.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(e.textId));
      EXPECT_FALSE(p.page.ValidateExpiration(false));
    }
  }
  EXPECT_TRUE(p.prompt.Done());
}

TEST(GasChannel, DisabledControlsKeepTheirLookUntilEnabled) {
  Page p;
  auto* lot = FindById<CColorEdit>(&p.page, 1034);
  lot->setText("0123456789ABCDEFG");
  EXPECT_FALSE(p.page.ValidateBottleLot(true));
  p.page.EnableControls(false);
  EXPECT_FALSE(p.page.ControlsEnabled());
  for (int id : {1437, 1440, 1435, 1034, 1505, 1507, 1506, 1508, 1534}) {
    EXPECT_FALSE(FindById<QWidget>(&p.page, id)->isEnabled()) << id;
  }
  lot->setText("SHORT");
  EXPECT_TRUE(p.page.ValidateBottleLot(true));
  const QColor disabledBackground = lot->BkColor();
  EXPECT_NE(disabledBackground, QColor(Qt::white));
  p.page.EnableControls(true);
  EXPECT_TRUE(p.page.ValidateBottleLot(true));
  EXPECT_EQ(lot->BkColor(), QColor(Qt::white));
}

TEST(GasChannel, Render) {
  Page p;
  p.page.hide();
  p.page.SetBottleLotText("MIX-4471");
  p.page.SetSoakTime(30);
  p.page.SetExpirationText("2027-06-30");
  p.TemplateGas(0, kCo, 100000, kPpm, 0);
  p.TemplateGas(1, kH2s, 25000, kPpm, 0);
  p.TemplateGas(2, kO2, 180000000, kPercent, 1);
  p.TemplateGas(3, kCh4, 25000000, kLel, 0);
  RenderPage(&p.page, "gas_channel");
  p.page.EnableControls(false);
  RenderPage(&p.page, "gas_channel_disabled");
}

}  // namespace

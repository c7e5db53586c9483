// The user-gas page on recording fake models: correction-factor columns by instrument, rows
// shown and read back under the test locale, the checks of Save with the model left as it was
// on a failure, the write sequence of each model kind on a worker, Reset, the factor repair,
// the sensor gas selections, the template calls and the page's look.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controls/edit_list_ctrl.h"
#include "model/multi_gas/multi_gas_record.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/dlg_device_custom_gas.h"

namespace {

using Kind = CustomGasModel::Kind;
using Calls = std::vector<std::string>;

// Drives the user-gas page through its widgets while a fake model and a recording host note what
// it does. Attach() hands the page a model holding gas records and fills the rows from it; Save()
// clicks the button and waits until the worker's write and the hold on the window are over. Tests
// then compare three things: the cells, the records left in the model, and the ordered calls to
// model and host. The model's calls come from the worker while the test reads them on the main
// thread, so the fake guards its list with a lock.
constexpr std::uint32_t kPid98 = 0x000A0006;
constexpr std::uint32_t kPid106 = 0x000A0001;
constexpr std::uint32_t kPidSensor = 0xFFFE0006;
constexpr std::uint32_t kLelSensor = 0xFFFE0026;
constexpr std::uint32_t kCo2Sensor = 0xFFFE001F;
constexpr std::uint32_t kCh4VolSensor = 0xFFFE003A;  // methane in %VOL: not an LEL sensor
constexpr std::uint32_t kCoSensor = 0xFFFE0001;
constexpr std::uint32_t kO2Sensor = 0xFFFE0003;

// The braces set the whole record to zero first, so the copied name ends in a zero and the gas id
// is 0. The copy has no bound of its own: the name must be shorter than the record's field.
GasRecord Gas(const std::u16string& name, float weight, float cf98, float cf106, float lel) {
  GasRecord gas{};
  std::copy(name.begin(), name.end(), gas.name);
  gas.molecularWeight = weight;
  gas.cf98 = cf98;
  gas.cf106 = cf106;
  gas.lelFactor = lel;
  return gas;
}

// Reads up to the first zero, so what lies behind the name in the field does not count.
std::u16string NameOf(const GasRecord& gas) { return std::u16string(gas.name); }

// A sensor that is not present keeps its id, so a test can tell whether the page looks at the flag
// or at the id alone.
MultiGasSensorRecord Sensor(std::uint32_t id, bool present = true, std::uint16_t calGas = 0, std::uint16_t measGas = 0) {
  MultiGasSensorRecord sensor;
  sensor.enabled = present ? 1 : 0;
  sensor.sensorId = id;
  sensor.calibrationGasId = calGas;
  sensor.measurementGasId = measGas;
  return sensor;
}

// Records the write's steps in order; the write can be held until the test lets it go.
class FakeModel : public CustomGasModel {
 public:
  FakeModel(Kind kind, std::uint32_t instrumentId, std::vector<MultiGasSensorRecord> sensors, bool owner = false)
      : kind_(kind), instrumentId_(instrumentId), sensors_(std::move(sensors)), owner_(owner) {}

  Kind GetKind() const override { return kind_; }
  std::uint32_t GetInstrumentId() const override { return instrumentId_; }
  std::span<const MultiGasSensorRecord> GetSensors() const override { return sensors_; }
  bool HasOwnerProduct() const override { return owner_; }
  int GetCustomGasCount() const override { return static_cast<int>(gases.size()); }
  // at() throws on a bad index, so a page that asked beyond the model's count would fail the test
  // instead of reading stray memory.
  GasRecord GetCustomGas(int index) const override { return gases.at(static_cast<std::size_t>(index)); }
  void SetCustomGas(int index, const GasRecord& gas) override { gases.at(static_cast<std::size_t>(index)) = gas; }
  bool OpenPort() override { return Record("OpenPort"), true; }
  bool WriteCustomGas() override {
    // The step is noted before the wait on hold, so once a test sees this call it knows that the
    // worker is inside the write.
    Record("WriteCustomGas");
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return writeResult;
  }
  void ClosePort() override { Record("ClosePort"); }
  void SetRelayOff() override { Record("SetRelayOff"); }
  void SelectSensorModule(int module) override { Record("SelectSensorModule(" + std::to_string(module) + ")"); }

  // Returns a copy made under the lock, so the caller can compare it while the worker adds more.
  Calls GetCalls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // Its size is the count the page is told. It has no lock, so tests fill it before a save starts
  // and read it when none is running.
  std::vector<GasRecord> gases;
  bool writeResult = true;
  // Atomic because the test clears it on its own thread while the worker polls it; writeResult is
  // a plain bool and has to be set before the click.
  std::atomic<bool> hold{false};

 private:
  void Record(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
  }
  Kind kind_;
  std::uint32_t instrumentId_;
  std::vector<MultiGasSensorRecord> sensors_;
  bool owner_;
  mutable std::mutex mutex_;
  Calls calls_;
};

class CustomGasPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.SetViewHost(&host);
    page.SetOnUserGasesSaved([this] {
      // The host hears of the write before the success box is shown.
      savedBeforeBoxes = host.prompt.messages.size();
      ++saved;
    });
    page.resize(640, 360);
    page.show();
  }

  // The reference returned is to a model the page owns from here on. It holds until the page lets
  // that model go, so it must not be used after DetachProduct or another Attach.
  FakeModel& Attach(Kind kind, std::uint32_t id, std::vector<MultiGasSensorRecord> sensors, std::vector<GasRecord> gases,
                    bool owner = false) {
    auto model = std::make_shared<FakeModel>(kind, id, std::move(sensors), owner);
    // The gases have to be in place before FillFromProduct, which makes the rows from them.
    model->gases = std::move(gases);
    FakeModel& fake = *model;
    page.AttachModel(std::move(model));
    page.FillFromProduct();
    return fake;
  }

  QStringList Headings() const {
    QStringList headings;
    for (int c = 0; c < page.List()->GetColumnCount(); ++c) headings << page.List()->GetColumnHeading(c);
    return headings;
  }
  QString Cell(int row, int column) const { return page.List()->GetItemText(row, column); }
  // Clicks Save and waits until the write and its hold on the window have ended.
  void Save() {
    QTest::mouseClick(FindById<QPushButton>(&page, 1081), Qt::LeftButton);
    // A save that the checks turn down starts no worker, so the same wait ends for it as well. A
    // failed ASSERT leaves only this helper; the test itself runs on.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page.IsSaving() && !host.OperationHeld(); }));
    WaitForQueuedCalls();
  }
  // Edits a cell in place as a user does: select the row, open the editor, type, Enter.
  void Edit(int row, int column, const QString& text) {
    // The first click selects the row and the second one opens the editor.
    ClickCell(page.List(), row, column);
    ClickCell(page.List(), row, column);
    // Emptying a cell is done by hand: the old text is selected, deleted and confirmed with Enter.
    if (text.isEmpty()) {
      auto* editor = qobject_cast<QLineEdit*>(OpenEditor(page.List()));
      ASSERT_NE(editor, nullptr);
      editor->selectAll();
      QTest::keyClick(editor, Qt::Key_Delete);
      QTest::keyClick(editor, Qt::Key_Return);
    } else {
      ASSERT_TRUE(TypeIntoEditor(page.List(), text));
    }
    for (int i = 0; i < 5; ++i) WaitForQueuedCalls();  // the cursor paint, then its report
  }

  QApplication& app = TestApp();  // before any widget
  // Members are destroyed in reverse order, so the host declared before the page outlives it, and
  // the page never holds a pointer to a dead host.
  RecordingViewHost host;
  CDlgDeviceCustomGas page;
  int saved = 0;
  // No test shows 99 boxes, so this value means that the callback has not run, while 0 means that
  // it ran before any box.
  std::size_t savedBeforeBoxes = 99;
};

TEST_F(CustomGasPageTest, CorrectionFactorColumnsFollowTheInstrument) {
  struct Case {
    const char* name;
    Kind kind;
    std::uint32_t id;
    std::vector<MultiGasSensorRecord> sensors;
    QStringList cfHeadings;
  };
  // The variant case turns 0x000A0006 into 0x000A1006 and gets the 10.6 eV column, so the low
  // digits alone do not make a 9.8 eV instrument. CO2 counts as an LEL/NDIR sensor on a multi-gas
  // model but not on a diffusion one.
  const Case cases[] = {
      {"photo-ionisation 9.8 eV", Kind::kPid, kPid98, {}, {"CF (9.8 eV)"}},
      {"photo-ionisation, variant nibble set", Kind::kPid, kPid98 | 0x1000, {}, {"CF (10.6 eV)"}},
      {"other photo-ionisation", Kind::kPid, kPid106, {}, {"CF (10.6 eV)"}},
      {"multi-gas PID and LEL", Kind::kMultiGas, 0, {Sensor(kCoSensor), Sensor(kLelSensor), Sensor(kPidSensor)},
       {"CF (10.6 eV)", "CF (LEL/NDIR)"}},
      {"multi-gas CO2", Kind::kMultiGas, 0, {Sensor(kCo2Sensor)}, {"CF (LEL/NDIR)"}},
      {"multi-gas CH4 in %VOL", Kind::kMultiGas, 0, {Sensor(kO2Sensor), Sensor(kCh4VolSensor)}, {"CF (LEL/NDIR)"}},
      {"multi-gas without such sensors", Kind::kMultiGas, 0, {Sensor(kCoSensor), Sensor(kO2Sensor)}, {}},
      {"multi-gas PID sensor not present", Kind::kMultiGas, 0, {Sensor(kPidSensor, false)}, {}},
      {"diffusion PID and LEL", Kind::kDiffusion, 0, {Sensor(kLelSensor), Sensor(kPidSensor)},
       {"CF (10.6 eV)", "CF (LEL/NDIR)"}},
      {"diffusion CO2 (only PID and LEL count)", Kind::kDiffusion, 0, {Sensor(kCo2Sensor)}, {}},
  };
  const GasRecord kept = Gas(u"Kept", 1, 1, 1, 1);
  page.SetUserGasAt(0, kept);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is attached without FillFromProduct, so the row set above stays and only the
    // columns can change.
    page.AttachModel(std::make_shared<FakeModel>(c.kind, c.id, c.sensors));
    EXPECT_EQ(Headings(), QStringList({"Gas Name", "M.W."}) + c.cfHeadings);
    // Attaching replaces the columns and keeps the rows.
    EXPECT_EQ(Cell(0, 0), "Kept");
  }
  // Without a model the row stays and only the name and weight columns are left.
  page.DetachProduct();
  EXPECT_EQ(page.GetUserGasCount(), 1);
  EXPECT_EQ(Headings().size(), 2);
}

TEST_F(CustomGasPageTest, RowsShowTwoDecimalsInTheCLocaleAndReadBack) {
  Attach(Kind::kMultiGas, 0, {Sensor(kPidSensor), Sensor(kLelSensor)},
         {Gas(u"Isobutylene", 56.1f, 0, 1.5f, 0.25f), Gas(u"", 0, 0, 0, 0)});
  ASSERT_EQ(page.GetUserGasCount(), 2);
  EXPECT_EQ(Cell(0, 0), "Isobutylene");
  EXPECT_EQ(Cell(0, 1), "56.10");
  EXPECT_EQ(Cell(0, 2), "1.50");
  EXPECT_EQ(Cell(0, 3), "0.25");
  EXPECT_EQ(Cell(1, 1), "0.00");

  GasRecord back{};
  ASSERT_TRUE(page.GetUserGas(0, back));
  // The id is the row's number counted from 1, not something read from a cell.
  EXPECT_EQ(back.gasId, 1);
  EXPECT_EQ(NameOf(back), u"Isobutylene");
  EXPECT_FLOAT_EQ(back.molecularWeight, 56.1f);
  EXPECT_FLOAT_EQ(back.cf106, 1.5f);
  EXPECT_FLOAT_EQ(back.lelFactor, 0.25f);
  EXPECT_EQ(back.cf98, 0.0f);  // not a shown column
  // Two rows make 0 and 1 the valid indexes; the row count itself and a negative index are
  // refused.
  EXPECT_FALSE(page.GetUserGas(2, back));
  EXPECT_FALSE(page.GetUserGas(-1, back));
}

// A gas as an instrument may hold it: values off the two-decimal grid the cells show, factors of
// lamps and sensors the page has no column for, limits and texts the page never shows.
GasRecord InstrumentGas(int slot) {
  // These values do not survive two decimals: 1.2345 would come back from its cell as 1.23 and
  // 78.114 as 78.11, so a save that took every number from the text would be noticed.
  GasRecord gas = Gas(u"Benzene", 78.114f + static_cast<float>(slot), 0.333f, 1.2345f, 0.125f);
  // Saving stores the row number as the id, so the record has to carry it already, or an untouched
  // record would come back changed.
  gas.gasId = static_cast<std::uint16_t>(slot + 1);
  const std::u16string formula = u"C6H6";
  std::copy(formula.begin(), formula.end(), gas.formula);
  gas.cf117 = 0.5f;
  gas.sixthFactor = 2.5f;
  gas.high = 50000;
  gas.low = 25000;
  gas.twa = 10000;
  gas.stel = 15000;
  gas.span = 100000;
  return gas;
}

// Compares all bytes of the two records, so a change in a field the page has no column for, or
// behind the end of the name, is found too.
bool SameBytes(const GasRecord& a, const GasRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whatever columns the instrument gets, a Save of what was read stores every record as it was,
// and an edited cell changes its own field only.
TEST_F(CustomGasPageTest, SaveKeepsWhatTheRowsDoNotShowOrWereNotEdited) {
  struct Case {
    const char* name;
    Kind kind;
    std::uint32_t id;
    std::vector<MultiGasSensorRecord> sensors;
  };
  const Case cases[] = {
      {"photo-ionisation 9.8 eV", Kind::kPid, kPid98, {}},
      {"photo-ionisation 10.6 eV", Kind::kPid, kPid106, {}},
      {"multi-gas PID and LEL", Kind::kMultiGas, 0, {Sensor(kPidSensor), Sensor(kLelSensor)}},
      {"multi-gas without factor columns", Kind::kMultiGas, 0, {Sensor(kCoSensor)}},
      {"diffusion LEL", Kind::kDiffusion, 0, {Sensor(kLelSensor)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Attach takes the gases by value, so this copy remains as the reference for both saves.
    const std::vector<GasRecord> read = {InstrumentGas(0), InstrumentGas(1), InstrumentGas(2)};
    FakeModel& model = Attach(c.kind, c.id, c.sensors, read);
    host.prompt.AllowMessages();
    Save();
    ASSERT_EQ(model.gases.size(), read.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(SameBytes(model.gases[i], read[i])) << i;

    // The texts go straight into the cells, without the in-place editor. Row 1 gets a new weight
    // and row 2 a new name, while row 0 stays as the untouched control.
    page.List()->SetItemText(1, 1, "12.5");
    page.List()->SetItemText(2, 0, "Toluene");
    Save();
    EXPECT_TRUE(SameBytes(model.gases[0], read[0]));
    GasRecord weight = read[1];
    weight.molecularWeight = 12.5f;
    EXPECT_TRUE(SameBytes(model.gases[1], weight));
    EXPECT_EQ(NameOf(model.gases[2]), u"Toluene");
    // With the old name field put back, the stored record has to equal the one that was read,
    // which shows that only the name had changed.
    GasRecord renamed = model.gases[2];
    std::copy(std::begin(read[2].name), std::end(read[2].name), renamed.name);
    EXPECT_TRUE(SameBytes(renamed, read[2]));
  }
}

TEST_F(CustomGasPageTest, TemplateRowsGoWhereTheyAreToldAndLongNamesAreCut) {
  Attach(Kind::kPid, kPid106, {}, {});
  GasRecord third = Gas(u"Third", 3, 0, 3, 0);
  third.gasId = 3;
  page.SetUserGasAt(0, Gas(u"First", 1, 0, 1, 0));
  page.SetUserGasAt(5, Gas(u"Second", 2, 0, 2, 0));  // beyond the rows: appended
  // SetUserGas takes the place from the gas id: id 3 goes to the third row, index 2.
  page.SetUserGas(third);
  ASSERT_EQ(page.GetUserGasCount(), 3);
  EXPECT_EQ(Cell(1, 0), "Second");
  EXPECT_EQ(Cell(2, 0), "Third");
  // A place that is already taken is not overwritten: the new row goes in before it and "First"
  // moves down to index 1.
  page.SetUserGasAt(0, Gas(u"New first", 1, 0, 1, 0));
  EXPECT_EQ(Cell(0, 0), "New first");
  EXPECT_EQ(Cell(1, 0), "First");

  // A cell may hold any length; the record keeps 255 code units and never half a pair.
  page.List()->SetItemText(0, 0, QString(300, 'x'));
  GasRecord back{};
  ASSERT_TRUE(page.GetUserGas(0, back));
  EXPECT_EQ(NameOf(back), std::u16string(255, u'x'));
  // The last character takes two code units, 256 in all. A cut at 255 would keep half of it, so
  // the whole pair goes and 254 units remain.
  page.List()->SetItemText(0, 0, QString(254, 'y') + QString::fromUtf16(u"\U0001F600"));
  ASSERT_TRUE(page.GetUserGas(0, back));
  EXPECT_EQ(NameOf(back), std::u16string(254, u'y'));

  // A selection is added first because Clear has to empty the selections as well as the rows.
  page.MergeSensorGasSelection({0, 1, 2, kPidSensor});
  page.Clear();
  EXPECT_EQ(page.GetUserGasCount(), 0);
  EXPECT_TRUE(page.GetSensorGasSelections().empty());
}

TEST_F(CustomGasPageTest, SaveChecksRowsAndSelectionsBeforeTheModelIsTouched) {
  struct Case {
    const char* name;
    Kind kind;
    std::uint32_t id;
    std::vector<MultiGasSensorRecord> sensors;
    std::vector<GasRecord> modelGases;  // the model's count is their number
    std::vector<GasRecord> rows;         // what the list shows
    std::vector<SensorGasSelection> selections;
    QString failedName;  // empty: the save passes
  };
  // "Good" is what the model holds and "Changed" what the rows hold, so the names tell afterwards
  // whether a row reached the model.
  const GasRecord good = Gas(u"Good", 10, 0, 1, 1);
  const GasRecord changed = Gas(u"Changed", 20, 0, 2, 2);
  const GasRecord noWeight = Gas(u"NoWeight", 0, 0, 2, 0);
  const GasRecord noWeightLel = Gas(u"NoWeightLel", 0, 0, 0, 2);
  const GasRecord noWeightNoCf = Gas(u"Blank", 0, 0, 0, 0);
  const GasRecord unnamed = Gas(u"", 5, 0, 1, 0);
  // A weight of 0 is refused when a factor that counts for the row is set, here 2. A selection
  // names channel, calibration gas, measurement gas and sensor. So {1, 3, 0, kLelSensor} brings in
  // row 3 although the model holds two gases, and its LEL factor of 2 fails it. The same row
  // chosen for a PID sensor passes, because its 10.6 eV factor is 0.
  const Case cases[] = {
      {"M.W. 0 with a CF of 2 in a shown column", Kind::kPid, kPid106, {}, {good, good}, {changed, noWeight}, {},
       "NoWeight"},
      {"M.W. 0 with every shown CF 0", Kind::kPid, kPid106, {}, {good}, {noWeightNoCf}, {}, ""},
      {"the 9.8 eV column is checked too", Kind::kPid, kPid98, {}, {good}, {Gas(u"Lamp98", 0, 2, 0, 0)}, {}, "Lamp98"},
      {"the LEL column is checked", Kind::kMultiGas, 0, {Sensor(kLelSensor)}, {good}, {noWeightLel}, {}, "NoWeightLel"},
      {"a hidden column's factor is not on the row", Kind::kMultiGas, 0, {Sensor(kLelSensor)}, {good}, {noWeight}, {}, ""},
      {"a row beyond the model's count is not checked", Kind::kPid, kPid106, {}, {good}, {changed, noWeight}, {}, ""},
      {"an LEL sensor's gas 3 is checked as LEL beyond the count", Kind::kMultiGas, 0,
       {Sensor(kPidSensor), Sensor(kLelSensor)}, {good, good}, {changed, changed, noWeightLel},
       {{1, 3, 0, kLelSensor}}, "NoWeightLel"},
      {"a PID sensor's gas 3 is checked with the 10.6 eV factor only", Kind::kMultiGas, 0,
       {Sensor(kPidSensor), Sensor(kLelSensor)}, {good, good}, {changed, changed, noWeightLel},
       {{0, 0, 3, kPidSensor}}, ""},
      {"the 9.8 eV instrument's own gas is checked with the 9.8 eV factor", Kind::kPid, kPid98, {}, {good},
       {changed, Gas(u"Lamp98", 0, 2, 0, 0)}, {{0, 2, -1, kPid98}}, "Lamp98"},
      {"library gases above 15 are not checked", Kind::kMultiGas, 0, {Sensor(kLelSensor)}, {good}, {changed},
       {{0, 16, 0, kLelSensor}}, ""},
      {"an empty name passes", Kind::kPid, kPid106, {}, {good}, {unnamed}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clear drops the selections left by the case before, which would otherwise decide this one.
    page.Clear();
    FakeModel& model = Attach(c.kind, c.id, c.sensors, c.modelGases);
    // Attach has filled the list from the model. Those rows have to go first, because SetUserGasAt
    // inserts and would leave them below the new ones.
    page.ClearList();
    for (std::size_t i = 0; i < c.rows.size(); ++i) page.SetUserGasAt(static_cast<int>(i), c.rows[i]);
    for (const SensorGasSelection& s : c.selections) page.MergeSensorGasSelection(s);
    const std::vector<GasRecord> before = model.gases;
    host.prompt.messages.clear();
    host.prompt.AllowMessages();
    Save();
    if (!c.failedName.isEmpty()) {
      EXPECT_EQ(host.prompt.messages, QStringList{c.failedName + " is not valid, please check and update!"});
      // A refused save does not even open the port. SetCustomGas is not among the recorded calls,
      // so the records are compared separately in the next step.
      EXPECT_TRUE(model.GetCalls().empty());
      for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(NameOf(model.gases[i]), NameOf(before[i])) << i;
      continue;
    }
    EXPECT_EQ(host.prompt.messages, QStringList{"Successfully saved user gas!"});
    EXPECT_FALSE(model.GetCalls().empty());
    for (std::size_t i = 0; i < before.size(); ++i) {
      // Rows up to the model's count are stored, with their row's gas id; the rest are not.
      EXPECT_EQ(NameOf(model.gases[i]), NameOf(c.rows[i])) << i;
      // The rows were set with gas id 0; the save numbers them from 1.
      EXPECT_EQ(model.gases[i].gasId, i + 1) << i;
    }
  }
}

TEST_F(CustomGasPageTest, EachModelWritesInItsOrderAndReportsTheOutcome) {
  struct Case {
    const char* name;
    Kind kind;
    bool owner;
    bool writes;
    Calls calls;
  };
  const Calls plain = {"OpenPort", "WriteCustomGas", "ClosePort"};
  // The relay is switched off both before the port opens and after it closes, and the closing
  // steps are expected after a failed write as well.
  const Calls relayed = {"SetRelayOff", "SelectSensorModule(0)", "OpenPort", "WriteCustomGas", "ClosePort",
                         "SetRelayOff"};
  // A diffusion model with an owner still gets the plain sequence: the owner matters for multi-gas
  // only.
  const Case cases[] = {
      {"photo-ionisation", Kind::kPid, false, true, plain},
      {"photo-ionisation, write fails", Kind::kPid, false, false, plain},
      {"diffusion", Kind::kDiffusion, true, true, plain},
      {"diffusion, write fails", Kind::kDiffusion, false, false, plain},
      {"multi-gas without an owner", Kind::kMultiGas, false, true, plain},
      {"multi-gas with an owner", Kind::kMultiGas, true, true, relayed},
      {"multi-gas with an owner, write fails", Kind::kMultiGas, true, false, relayed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModel& model = Attach(c.kind, kPid106, {Sensor(kPidSensor)}, {Gas(u"A", 1, 0, 1, 0)}, c.owner);
    model.writeResult = c.writes;
    saved = 0;
    // Set back for each case, or the 0 left by an earlier success would hide a callback that never
    // came.
    savedBeforeBoxes = 99;
    host.ClearCalls();
    host.prompt.messages.clear();
    host.prompt.ExpectMessage(Prompt::Answer::kOk,
                              c.writes ? "Successfully saved user gas!" : "Failed to save user gas!");
    Save();
    EXPECT_EQ(model.GetCalls(), c.calls);
    EXPECT_EQ(host.prompt.prompts.back().icon, c.writes ? Prompt::Icon::kInformation : Prompt::Icon::kError);
    EXPECT_EQ(saved, c.writes ? 1 : 0);
    if (c.writes) {
      EXPECT_EQ(savedBeforeBoxes, 0u);
    }
    // The Save is an operation of the window, its write one of the window's workers.
    EXPECT_EQ(host.Calls(), (Calls{"Press", "StartWorker"}));
    EXPECT_TRUE(host.prompt.Done());
  }
}

TEST_F(CustomGasPageTest, TheWindowKeepsWorkingWhileTheWriteRuns) {
  FakeModel& model = Attach(Kind::kPid, kPid106, {}, {Gas(u"A", 1, 0, 1, 0)});
  // Held before the click, since the worker may reach the write at once.
  model.hold = true;
  auto* save = FindById<QPushButton>(&page, 1081);
  auto* reset = FindById<QPushButton>(&page, 1084);
  QTest::mouseClick(save, Qt::LeftButton);
  // Two calls are OpenPort and WriteCustomGas, so from here on the worker is waiting inside the
  // write.
  ASSERT_TRUE(ProcessEventsUntil([&] { return model.GetCalls().size() == 2; }));
  bool ticked = false;
  // A zero timer fires only when the main thread gets back to its event loop, so its tick shows
  // that the write does not block the window.
  QTimer::singleShot(0, [&] { ticked = true; });
  EXPECT_TRUE(ProcessEventsUntil([&] { return ticked; }));
  EXPECT_TRUE(page.IsSaving());
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(reset->isEnabled());
  EXPECT_TRUE(host.OperationHeld());
  EXPECT_TRUE(host.prompt.messages.isEmpty());
  // The expected box is queued before the write is let go, because it may appear as soon as events
  // run again.
  host.prompt.ExpectMessage(Prompt::Answer::kOk, "Successfully saved user gas!");
  model.hold = false;
  ASSERT_TRUE(ProcessEventsUntil([&] { return !host.OperationHeld(); }));
  EXPECT_FALSE(page.IsSaving());
  EXPECT_EQ(host.BusyCount(), 0);
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(reset->isEnabled());
}

// While any operation holds the window Save and Reset are off; a press that arrives all the same
// is refused by the window before Reset's question, and nothing is written.
TEST_F(CustomGasPageTest, SaveAndResetAreOffWhileAnOperationHoldsTheWindow) {
  FakeModel& model = Attach(Kind::kPid, kPid106, {}, {Gas(u"A", 1, 0, 1, 0)});
  auto* save = FindById<QPushButton>(&page, CDlgDeviceCustomGas::kSaveButtonId);
  auto* reset = FindById<QPushButton>(&page, CDlgDeviceCustomGas::kResetButtonId);
  // The checks run inside the press, that is, while the host counts the window as held by another
  // operation.
  ASSERT_TRUE(host.Press([&] {
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(reset->isEnabled());
    RenderPage(&page, "custom_gas_while_held");
    host.ClearCalls();
    for (QPushButton* button : {save, reset}) {
      // click() does nothing on a disabled button, so each one is switched on by force to bring a
      // press as far as the host. The host then records a press and its refusal for each.
      button->setEnabled(true);
      button->click();
    }
    EXPECT_EQ(host.Calls(), (Calls{"Press", "PressRefused", "Press", "PressRefused"}));
  }));
  EXPECT_TRUE(model.GetCalls().empty());
  EXPECT_TRUE(host.prompt.messages.isEmpty()) << "Reset asked nothing";
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(reset->isEnabled());
}

// A reset of the page while its write runs (Search, another selection) frees nothing the write
// uses: the worker keeps its model. Ending the window's workers, as Search does before the
// device records go, waits for the write, whose end is shown before it ends.
TEST_F(CustomGasPageTest, AResetLeavesTheWriteItsModelAndEndingTheWorkersWaitsForIt) {
  // A weak pointer does not keep the model alive, so it shows when the last real owner has let go.
  std::weak_ptr<FakeModel> written;
  {
    auto model = std::make_shared<FakeModel>(Kind::kPid, kPid106, std::vector<MultiGasSensorRecord>{});
    model->gases = {Gas(u"A", 1, 0, 1, 0)};
    model->hold = true;
    model->writeResult = false;
    written = model;
    page.AttachModel(std::move(model));
    // The block ends here and with it the test's own share; the page is the only owner until the
    // write takes its part.
    page.FillFromProduct();
  }
  QTest::mouseClick(FindById<QPushButton>(&page, CDlgDeviceCustomGas::kSaveButtonId), Qt::LeftButton);
  ASSERT_TRUE(ProcessEventsUntil([&] { return written.lock()->GetCalls().size() == 2; })) << "inside the write";
  // The page gives up its share here, so what keeps the model alive afterwards is the running
  // write.
  page.DetachProduct();
  ASSERT_FALSE(written.expired()) << "the write keeps its model";
  // The link under the write ends as the workers are asked to stop: the write fails at once.
  QTimer::singleShot(0, [written] { written.lock()->hold = false; });
  // The release is already queued as a timer, since StopWorkers does not return before the write
  // has ended. It fires while that call waits, and the failure box is shown within the same call.
  host.prompt.ExpectMessage(Prompt::Answer::kOk, "Failed to save user gas!");
  host.StopWorkers();
  EXPECT_TRUE(host.prompt.Done()) << "the end was shown before the worker ended";
  EXPECT_FALSE(host.OperationHeld());
  EXPECT_FALSE(page.IsSaving());
  EXPECT_TRUE(written.expired()) << "the model went with the write";
}

TEST_F(CustomGasPageTest, ResetAsksThenWritesTheDefaultRows) {
  struct Case {
    const char* name;
    Kind kind;
    std::uint32_t id;
    std::vector<MultiGasSensorRecord> sensors;
    QString namePattern;
    int columns;
  };
  // Columns are name and weight plus one for each factor shown, which gives 4 for the diffusion
  // case with a PID and an LEL sensor. Only multi-gas models use the longer default name.
  const Case cases[] = {
      {"photo-ionisation", Kind::kPid, kPid98, {}, "Gas %1", 3},
      {"diffusion", Kind::kDiffusion, 0, {Sensor(kPidSensor), Sensor(kLelSensor)}, "Gas %1", 4},
      {"multi-gas", Kind::kMultiGas, 0, {Sensor(kLelSensor)}, "User Gas %1", 3},
  };
  const QString question =
      "Do you want to reset user gas settings to factory default?\n"
      "If click YES, ALL user gas settings will clear from the device and cannot recover.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeModel& model = Attach(c.kind, c.id, c.sensors, {Gas(u"A", 5, 2, 2, 2), Gas(u"B", 6, 3, 3, 3)});
    // Answered with No first: the rows must stay and the model must see no call.
    host.prompt.ExpectMessage(Prompt::Answer::kNo, question);
    QTest::mouseClick(FindById<QPushButton>(&page, 1084), Qt::LeftButton);
    WaitForQueuedCalls();
    EXPECT_EQ(Cell(1, 0), "B");
    EXPECT_TRUE(model.GetCalls().empty());
    EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kQuestion);
    EXPECT_EQ(host.prompt.prompts.back().buttons, Prompt::Buttons::kYesNo);

    host.prompt.ExpectMessage(Prompt::Answer::kYes, question).ExpectMessage(Prompt::Answer::kOk, "Successfully saved user gas!");
    QTest::mouseClick(FindById<QPushButton>(&page, 1084), Qt::LeftButton);
    // Waits for the queued boxes too, since the question and the success message both belong to
    // the reset.
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page.IsSaving() && host.prompt.Done() && !host.OperationHeld(); }));
    ASSERT_EQ(page.List()->GetColumnCount(), c.columns);
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(Cell(row, 0), c.namePattern.arg(row + 1));
      // The defaults are written as the text "1", not as "1.00" like numbers filled from a model.
      for (int column = 1; column < c.columns; ++column) EXPECT_EQ(Cell(row, column), "1") << row << "," << column;
      EXPECT_EQ(QString::fromStdU16String(NameOf(model.gases[row])), c.namePattern.arg(row + 1));
      EXPECT_EQ(model.gases[row].molecularWeight, 1.0f);
    }
    // No case has an owner product, so the write is the plain three steps: open, write, close.
    EXPECT_EQ(model.GetCalls().size(), 3u);
  }
}

TEST_F(CustomGasPageTest, EmptiedOrZeroFactorsBecomeOneButTheWeightStays) {
  Attach(Kind::kPid, kPid106, {}, {Gas(u"A", 5, 0, 2, 0), Gas(u"B", 6, 0, 3, 0)});
  host.prompt.AllowMessages();
  // Column 2 is the 10.6 eV factor, the only factor column of this instrument. An empty text and a
  // zero are both turned into "1".
  Edit(0, 2, "");
  EXPECT_EQ(Cell(0, 2), "1");
  Edit(1, 2, "0");
  EXPECT_EQ(Cell(1, 2), "1");
  // Column 1 is the weight, which may stay at 0; whether that goes with the row's factors is
  // checked by Save.
  Edit(1, 1, "0");
  EXPECT_EQ(Cell(1, 1), "0");
  // A typed factor stays as it was typed and is not padded to "2.50".
  Edit(0, 2, "2.5");
  EXPECT_EQ(Cell(0, 2), "2.5");
  EXPECT_TRUE(host.prompt.messages.isEmpty());
}

TEST_F(CustomGasPageTest, DiffusionRowsTakeAnyTextInTheirMarkedCells) {
  Attach(Kind::kDiffusion, 0, {Sensor(kPidSensor), Sensor(kLelSensor)}, {Gas(u"A", 5, 0, 2, 3)});
  host.prompt.AllowMessages();
  Edit(0, 2, "abc");  // taken without a check, then repaired as a factor
  EXPECT_EQ(Cell(0, 2), "1");
  // The weight is not a factor, so nothing repairs it and the text stays as typed.
  Edit(0, 1, "xyz");
  EXPECT_EQ(Cell(0, 1), "xyz");
  EXPECT_TRUE(host.prompt.messages.isEmpty());
  // Unmarked cells do not open.
  ClickCell(page.List(), 0, 0);
  // Two clicks would open an editor in a marked cell; the name cell has no mark, so none appears.
  ClickCell(page.List(), 0, 0);
  EXPECT_EQ(OpenEditor(page.List()), nullptr);
  // Another instrument's rows are checked again.
  Attach(Kind::kPid, kPid106, {}, {Gas(u"A", 5, 0, 2, 0)});
  // The marks are what let cells take unchecked text, so they must not carry over to the next
  // instrument.
  EXPECT_FALSE(page.List()->HasCellMarks());
}

TEST_F(CustomGasPageTest, ButtonsNeedAModelAndTheHostsConsent) {
  auto* save = FindById<QPushButton>(&page, 1081);
  auto* reset = FindById<QPushButton>(&page, 1084);
  // No model has been attached yet, so there is nothing to write to.
  EXPECT_FALSE(save->isEnabled());
  Attach(Kind::kPid, kPid106, {}, {});
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(reset->isEnabled());
  // The host can switch the buttons off while a model is attached, and EnableButtons brings them
  // back.
  page.DisableButtons();
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(reset->isEnabled());
  page.EnableButtons();
  EXPECT_TRUE(reset->isEnabled());
  page.DetachProduct();
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(reset->isEnabled());
  // The spaces and the line break are part of the captions, so they have to match exactly.
  EXPECT_EQ(save->text(), "Save   \nUser Gas");
  EXPECT_EQ(reset->text(), "Reset \nUser Gas");
  EXPECT_FALSE(save->icon().isNull());
}

TEST_F(CustomGasPageTest, SensorSelectionsMergeByChannel) {
  // The second sensor is not present and takes no channel: CO is 0, LEL 1, O2 2 and the last PID
  // sensor 3. Of these only 1 and 3 are kept.
  const MultiGasSensorRecord sensors[] = {
      Sensor(kCoSensor, true, 1, 1),  Sensor(kPidSensor, false, 2, 2), Sensor(kLelSensor, true, 3, 4),
      Sensor(kO2Sensor, true, 5, 5), Sensor(kPidSensor, true, 6, 7),
  };
  page.SetSensorGasSelections(sensors, 5);
  // Channels count every present sensor; only PID and LEL sensors are kept.
  ASSERT_EQ(page.GetSensorGasSelections().size(), 2u);
  EXPECT_EQ(page.GetSensorGasSelections()[0].sensorIndex, 1u);
  EXPECT_EQ(page.GetSensorGasSelections()[1].sensorIndex, 3u);

  struct Step {
    SensorGasSelection merged;
    std::size_t entries;
    std::uint32_t channel;
    std::int16_t calibration, measurement;
    std::uint32_t sensorId;
  };
  // The steps build on each other. Channel 1 starts with gases 3 and 4; the first step sets the
  // calibration gas to 9 and keeps 4, the second keeps 9 and sets the measurement gas to 10. The
  // sensor type given for a known channel is ignored.
  const Step steps[] = {
      {{1, 9, -1, kPidSensor}, 2, 1, 9, 4, kLelSensor},    // 0xFFFF keeps the word; the type stays
      {{1, -1, 10, 0}, 2, 1, 9, 10, kLelSensor},
      {{7, 11, 12, kPid98}, 3, 7, 11, 12, kPid98},         // a new channel is appended
  };
  for (const Step& s : steps) {
    page.MergeSensorGasSelection(s.merged);
    const auto& all = page.GetSensorGasSelections();
    ASSERT_EQ(all.size(), s.entries);
    // Looked up by channel, since channel 7 is the third entry and not the eighth.
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.sensorIndex == s.channel; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->calibrationGas, s.calibration);
    EXPECT_EQ(it->measurementGas, s.measurement);
    EXPECT_EQ(it->sensorId, s.sensorId);
  }
}

TEST_F(CustomGasPageTest, PagesLookWhole) {
  // Rendered at the smallest size the page allows, where a cut caption or a squeezed button would
  // show first.
  page.hide();
  page.resize(page.minimumSize());
  Attach(Kind::kPid, kPid98, {}, {Gas(u"Isobutylene", 56.11f, 1, 1, 0), Gas(u"Benzene", 78.11f, 0.55f, 0.53f, 0),
                                 Gas(u"Gas 3", 1, 1, 1, 1)});
  RenderPage(&page, "custom_gas_pid");
  Attach(Kind::kMultiGas, 0, {Sensor(kPidSensor), Sensor(kLelSensor)},
         {Gas(u"User Gas 1", 1, 0, 1, 1), Gas(u"Hexane", 86.18f, 0, 4.3f, 1.9f)});
  RenderPage(&page, "custom_gas_multi_gas");
  RenderPage(&page, "custom_gas_multi_gas_wide", QSize(900, 500));
  // The multi-gas model is still attached, so column 3 is the LEL factor; it must be at least as
  // wide as its caption even at the smallest size.
  EXPECT_GE(page.List()->GetColumnWidth(3), page.List()->fontMetrics().horizontalAdvance("CF (LEL/NDIR)"));
}

}  // namespace

// The photo-ionisation detector's sensor limits reach the instrument as shown: on both models,
// in every unit row and with the gases of both lamps, an unchanged page writes back the raw
// values it read (on and off the display grid), a limit typed as the page shows some raw value
// reads back as typed, and a unit changed and changed back leaves the raw values as read.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <random>
#include <sstream>
#include <string>

#include "protocol/check_valid.h"
#include "protocol/gas_lib.h"
#include "protocol/value_codec.h"
#include "support/recording_view_host.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx680_cfg.h"

namespace {

constexpr std::uint32_t kModels[] = {0xA0001, 0xA0006};
constexpr int kLimitFields[] = {1040, 1041, 1163, 1047, 1048};
// Whether the pages take the text as a number: at most 11 characters and 10 digits that fit 31
// bits.
bool Typable(const QString& text) {
  std::int64_t digits = 0;
  std::uint8_t decimals = 0;
  return check_concentration_valid(text.toStdString(), digits, decimals);
}
constexpr std::size_t kLimitValues[] = {SensorParameterRecord::kHigh, SensorParameterRecord::kLow,
                                        SensorParameterRecord::kStel, SensorParameterRecord::kTwa,
                                        SensorParameterRecord::kSpan};

struct PidPage {
  explicit PidPage(std::uint32_t model) {
    page.SetViewHost(&host);
    host.prompt.AllowMessages();
    library.SetDefaultType();
    page.SetGasLibrary(&library);
    page.SetInstrumentId(model);
    page.ClearUserGases();
    page.ClearGasCombos();
    page.AppendUserGasNames();
    page.FillGasCombos(model);
  }
  QComboBox* Combo(int id) { return FindById<QComboBox>(&page, id); }
  QString Text(int id) { return FindById<QLineEdit>(&page, id)->text(); }
  // The record as the host hands it over after a read, in the unit of the row.
  void Show(int unitRow, const SensorParameterRecord& record) {
    GetValueCodec().SetUnitType(page.UnitCodeAt(unitRow));
    page.SetConcentrationUnitIndex(unitRow);
    page.SetSensorParameters(record);
  }

  bool app = (TestApp(), true);
  RecordingViewHost host;
  GasLib library;
  CDlgGX680Cfg page;
};

SensorParameterRecord RandomRecord(std::mt19937& random, std::uint32_t unit) {
  std::uniform_int_distribution<std::uint32_t> range(1000, 200000000);
  SensorParameterRecord record;
  record.values[SensorParameterRecord::kRange] = range(random);
  std::uniform_int_distribution<std::uint32_t> value(0, record.values[SensorParameterRecord::kRange]);
  for (const std::size_t v : kLimitValues) record.values[v] = value(random);
  record.values[SensorParameterRecord::kUnit] = unit;
  return record;
}

std::string Where(std::uint32_t model, std::uint32_t unit, int gas, const SensorParameterRecord& r) {
  std::ostringstream text;
  text << std::hex << "model 0x" << model << std::dec << " unit " << unit << " gas row " << gas << " raws";
  for (const std::size_t v : kLimitValues) text << " " << r.values[v];
  return text.str();
}

TEST(Gx680CfgLimits, AnUnchangedPageWritesTheRawValuesItRead) {
  std::mt19937 random(142776);
  int failed = 0;
  int checked = 0;
  for (const std::uint32_t model : kModels) {
    PidPage p(model);
    const int gases = p.Combo(1097)->count();
    ASSERT_GT(gases, 0);
    for (int row = 0; row < p.Combo(1216)->count(); ++row) {
      for (int i = 0; i < 40; ++i) {
        const int gas = static_cast<int>(random() % static_cast<std::uint32_t>(gases));
        ChooseEntry(p.Combo(1097), gas);
        const std::uint32_t unit = p.page.UnitCodeAt(row);
        SensorParameterRecord read = RandomRecord(random, unit);
        if (i == 0) read.values[SensorParameterRecord::kHigh] = 142776;  // shown "142.78" in ppm
        p.Show(row, read);
        QString message;
        const SensorParameterRecord* written = p.page.GetSensorParameters(message);
        ++checked;
        bool same = written != nullptr;
        for (const std::size_t v : kLimitValues) same = same && written->values[v] == read.values[v];
        if (!same && ++failed <= 10) {
          ADD_FAILURE() << Where(model, unit, gas, read) << " -> "
                        << (written == nullptr ? message.toStdString() : Where(model, unit, gas, *written));
        }
      }
    }
  }
  EXPECT_EQ(failed, 0) << "of " << checked;
}

TEST(Gx680CfgLimits, ALimitTypedAsShownReadsBackAsTyped) {
  std::mt19937 random(2088670);
  int failed = 0;
  int checked = 0;
  for (const std::uint32_t model : kModels) {
    PidPage p(model);
    const int gases = p.Combo(1097)->count();
    for (int row = 0; row < p.Combo(1216)->count(); ++row) {
      for (int i = 0; i < 40; ++i) {
        ChooseEntry(p.Combo(1097), static_cast<int>(random() % static_cast<std::uint32_t>(gases)));
        const std::uint32_t unit = p.page.UnitCodeAt(row);
        SensorParameterRecord read = RandomRecord(random, unit);
        SensorParameterRecord other = read;
        std::uniform_int_distribution<std::uint32_t> within(0, read.values[SensorParameterRecord::kRange]);
        for (const std::size_t v : kLimitValues) other.values[v] = within(random);
        if (i == 0) other.values[SensorParameterRecord::kHigh] = 2088670;  // "2088.67" in ppm
        p.Show(row, other);
        QStringList typed;
        for (const int id : kLimitFields) typed << p.Text(id);
        p.Show(row, read);
        for (std::size_t f = 0; f < std::size(kLimitFields); ++f) {
          // A text the field checks refuse cannot be typed. those fields stay as shown.
          QString& text = typed[static_cast<int>(f)];
          if (!Typable(text)) text = p.Text(kLimitFields[f]);
          FindById<QLineEdit>(&p.page, kLimitFields[f])->setText(text);
        }
        QString message;
        const SensorParameterRecord* written = p.page.GetSensorParameters(message);
        ++checked;
        QStringList back;
        if (written != nullptr) {
          const SensorParameterRecord again = *written;
          p.Show(row, again);
          for (const int id : kLimitFields) back << p.Text(id);
        }
        if (back != typed && ++failed <= 10) {
          ADD_FAILURE() << Where(model, unit, 0, read) << ": typed " << typed.join(' ').toStdString()
                        << ", reads back " << back.join(' ').toStdString() << " " << message.toStdString();
        }
      }
    }
  }
  EXPECT_EQ(failed, 0) << "of " << checked;
}

// ppm to mg/m3 and back: the fields left as shown keep their raw values.
TEST(Gx680CfgLimits, AUnitChangedAndBackKeepsTheRawValues) {
  PidPage p(0xA0006);
  ChooseEntry(p.Combo(1097), 1);
  SensorParameterRecord read;
  read.values[SensorParameterRecord::kRange] = 10000000;
  read.values[SensorParameterRecord::kHigh] = 142776;
  read.values[SensorParameterRecord::kLow] = 2088670;
  read.values[SensorParameterRecord::kStel] = 12345;
  read.values[SensorParameterRecord::kTwa] = 7;
  read.values[SensorParameterRecord::kSpan] = 999999;
  read.values[SensorParameterRecord::kUnit] = 2;
  p.Show(1, read);
  ChooseEntry(p.Combo(1216), 2);  // mg/m³
  ASSERT_EQ(p.page.GetCurrentUnit(), 5U);
  ChooseEntry(p.Combo(1216), 1);  // ppm
  QString message;
  const SensorParameterRecord* written = p.page.GetSensorParameters(message);
  ASSERT_NE(written, nullptr) << message.toStdString();
  for (const std::size_t v : kLimitValues) EXPECT_EQ(written->values[v], read.values[v]) << v;
}

}  // namespace

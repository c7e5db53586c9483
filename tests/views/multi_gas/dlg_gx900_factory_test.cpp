// The factory data page: calibration points as text per row, and the serial-number edits.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

#include "model/multi_gas/multi_gas.h"
#include "support/model_read_state.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx900_factory.h"

namespace {

using Page = CDlgGX900Factory;

// Reads the row's box as plain text, with lines parted by \n. The row indexes the id table
// directly, so callers keep it from 0 to kRows - 1.
QString Box(Page& page, int row) {
  return FindById<QTextEdit>(&page, Page::kCalibrationIds[static_cast<std::size_t>(row)])->toPlainText();
}

TEST(FactoryDataPage, CalibrationPointsPerRow) {
  // Qt needs its application object before any widget is built.
  TestApp();
  Page page;
  for (int row = 0; row < Page::kRows; ++row) {
    EXPECT_TRUE(Box(page, row).isEmpty());
    EXPECT_EQ(FindById<QLabel>(&page, Page::kDataLabelIds[static_cast<std::size_t>(row)])->text(), "Calibration data");
  }
  MultiGas gas;
  // ppb first, then counts, as the model keeps them.
  gas.calibrationPoints_[0] = {{{0, 120}, {50000, 2480}, {100000, 0xFFFFFFFF}}};
  const std::span<const MultiGasCalibrationPoint> points(gas.GetCalibrationPoints(0), MultiGas::kCalibrationPointsPerSensor);

  // Stored pairs are swapped in the text and numbered from 1: {50000, 2480} as the second point
  // reads "2480 counts at 50000 ppb".
  page.SetCalibrationPoints(points, 2, 0);
  EXPECT_EQ(Box(page, 0), "The 1 Cal Point:120 counts at 0 ppb.\nThe 2 Cal Point:2480 counts at 50000 ppb.");
  // Counts print as signed 32-bit, so 0xFFFFFFFF shows as -1.
  page.SetCalibrationPoints(points, 3, 4);
  EXPECT_EQ(Box(page, 4).split('\n').back(), "The 3 Cal Point:-1 counts at 100000 ppb.");
  // More points than the model keeps: only those it keeps.
  page.SetCalibrationPoints(points, 9, 1);
  // Exactly three parts also means no trailing line break, which would add an empty fourth.
  EXPECT_EQ(Box(page, 1).split('\n').size(), 3);
  RenderPage(&page, "factory_data");

  page.SetCalibrationPoints(points, 0, 0);
  EXPECT_TRUE(Box(page, 0).isEmpty());
  // Rows 1 and 4 still hold their earlier text and row 0 was just cleared, so text landing in any
  // other row would show here.
  for (const int row : {5, -1}) {
    page.SetCalibrationPoints(points, 2, row);
    for (int shown = 0; shown < Page::kRows; ++shown) EXPECT_EQ(Box(page, shown).contains("counts"), shown == 1 || shown == 4);
  }
}

TEST(FactoryDataPage, SerialTextByRow) {
  TestApp();
  Page page;
  // Disabling an edit blocks only user input, so setText still works.
  page.SerialEdit(2)->setText("SN-3");
  EXPECT_FALSE(page.SerialEdit(2)->isEnabled());
  QString text = "kept";
  page.GetSensorSerialText(text, 2);
  EXPECT_EQ(text, "SN-3");
  // The marker is set again to show that a row without an edit leaves the caller's string
  // untouched.
  text = "kept";
  page.GetSensorSerialText(text, 5);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(FindById<QLabel>(&page, 1312)->text(), "Sensor-1 SN");
  EXPECT_EQ(FindById<QLabel>(&page, 1312)->buddy(), page.SerialEdit(0));
  EXPECT_TRUE(FindById<QLineEdit>(&page, 1306)->isReadOnly());
}

}  // namespace

// The about box, the please-wait dialog and the print drawing operations.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include "controls/print_drawing.h"
#include "support/fake_prompt.h"
#include "support/widget_test_app.h"
#include "vornedlg/about_dlg.h"
#include "vornedlg/revolv_dlg.h"
#include "vornedlg/vorne_app.h"

namespace {

// Looks a control up by its object name, which is the resource id written in decimal. findChild
// gives null unless a descendant has both that name and the type W. The tests use the result
// directly, so the id and type passed here must match a control that exists.
template <class W>
W* Child(QWidget& parent, int id) {
  return parent.findChild<W*>(QString::number(id));
}

TEST(AboutBox, TextsAreFilledWhenShown) {
  TestApp();
  CAboutDlg about;
  about.show();
  EXPECT_EQ(about.windowTitle(), "About Brevanta Dorod");
  EXPECT_EQ(Child<QLabel>(about, 1098)->text(), QString::fromStdString(GetProductVersion()));
  EXPECT_FALSE(Child<QLabel>(about, 1098)->text().startsWith("V"));
  EXPECT_EQ(Child<QLabel>(about, 1365)->text(), "Brevanta Dorod");
  EXPECT_TRUE(Child<QLabel>(about, 1366)->text().startsWith("Copyright"));
  EXPECT_EQ(Child<QGroupBox>(about, 1368)->title(), "Supported Devices");
  const QString link = Child<QLabel>(about, 1164)->text();
  EXPECT_TRUE(link.contains("href=\"https://www.brevanta.example\"")) << link.toStdString();
  EXPECT_TRUE(link.contains("Visit Brevanta web site"));
  const QString devices = Child<QPlainTextEdit>(about, 1014)->toPlainText();
  // Checking the start of the text fixes the order and layout as well as the words: heading, one
  // tab-indented line of models joined by slashes, then the next heading.
  EXPECT_TRUE(devices.startsWith("Test Stations:\n\tGX600T/GX800T/GX900T/GX920T/GX842\nGas Monitors:"))
      << devices.toStdString();
  EXPECT_TRUE(devices.contains("\tGX920 series"));
  EXPECT_TRUE(Child<QPlainTextEdit>(about, 1014)->isReadOnly());
}

TEST(PleaseWait, ProgressLineSkipShowAndClose) {
  TestApp();
  CRevolvCDlg dialog;
  QLabel* line = Child<QLabel>(dialog, 1174);
  EXPECT_EQ(line->text(), "Current Progress:0%");
  dialog.SetProgress(42);
  EXPECT_EQ(line->text(), "Current Progress:42%");
  // The dialog has not been shown yet, so isVisible() would be false for every child and prove
  // nothing. isVisibleTo() tells whether this child would appear once the dialog does.
  EXPECT_FALSE(Child<QWidget>(dialog, 1183)->isVisibleTo(&dialog));

  // A show request that arrives after the loading ended is ignored once.
  dialog.SetSkipNextShow(true);
  dialog.show();
  EXPECT_FALSE(dialog.isVisible());
  dialog.show();
  EXPECT_TRUE(dialog.isVisible());

  // Enter and Escape leave it open; the close box stops the scrolling only.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  QTest::keyClick(&dialog, Qt::Key_Return);
  // QDialog rejects on Escape by default, so staying visible depends on the dialog's own handling
  // of these keys.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(dialog.IsScrolling());
  dialog.close();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.IsScrolling());
}

// Each step moves the text 5 pixels left, and it restarts at the right edge once the new position
// would leave no pixel in view. With width 100, x = -95 would become -100, which puts the right
// end at 0, so the result is 410 instead.
TEST(PleaseWait, TextWrapsOnceItsRightEndPassesTheLeftEdge) {
  const int width = 100, right = 410;
  EXPECT_EQ(CRevolvCDlg::NextScrollX(right, width, right), right - 5);
  EXPECT_EQ(CRevolvCDlg::NextScrollX(-94, width, right), -99);  // 1 pixel still visible
  EXPECT_EQ(CRevolvCDlg::NextScrollX(-95, width, right), right);  // right end reaches 0
  EXPECT_EQ(CRevolvCDlg::NextScrollX(-97, width, right), right);

  TestApp();
  CRevolvCDlg dialog;
  // The starting position is read from the dialog rather than assumed, so only the size of the
  // timer's step is tested, not the layout.
  const int start = dialog.TextX();
  dialog.OnTimer();
  EXPECT_EQ(dialog.TextX(), start - 5);
}

QImage WhiteImage() {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

// Takes mid-grey as the limit, so a test need not rely on the exact colour of a drawn pixel. The
// coordinates must lie inside the 20 by 20 image.
bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

TEST(PrintDrawing, ScaledFrameTruncatesTowardZero) {
  QImage image = WhiteImage();
  PrintDrawing drawing;
  drawing.SetPrintScale(2.5, 2.5);
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    painter.setPen(Qt::black);
    drawing.DrawRect(painter, 1, 1, 3, 3);  // (2, 2) to (7, 7): 2.5 -> 2, 7.5 -> 7
  }
  for (const QPoint corner : {QPoint(2, 2), QPoint(7, 2), QPoint(7, 7), QPoint(2, 7), QPoint(4, 2), QPoint(2, 5)}) {
    EXPECT_TRUE(Dark(image, corner.x(), corner.y())) << corner.x() << "," << corner.y();
  }
  // The points (8, 7) and (7, 8) would be dark if 7.5 were rounded up to 8. The point (4, 4) shows
  // that the inside of the frame is not filled.
  for (const QPoint outside : {QPoint(1, 2), QPoint(8, 7), QPoint(4, 4), QPoint(7, 8)}) {
    EXPECT_FALSE(Dark(image, outside.x(), outside.y())) << outside.x() << "," << outside.y();
  }
  EXPECT_EQ(drawing.CurrentPosition(), QPoint(2, 2));  // back at the top-left corner
}

TEST(PrintDrawing, SingleSidesAndNoSides) {
  struct Case {
    int side;
    QPoint onLine;
    // The expected positions fit a walk around the frame whose last leg is the left edge. Drawing
    // that edge ends at the top-left corner (2, 2); otherwise the position stays at the
    // bottom-left corner (2, 10).
    QPoint end;
  };
  const Case cases[] = {
      {PrintDrawing::kLeft, QPoint(2, 8), QPoint(2, 2)},     {PrintDrawing::kTop, QPoint(8, 2), QPoint(2, 10)},
      {PrintDrawing::kRight, QPoint(12, 8), QPoint(2, 10)},  {PrintDrawing::kBottom, QPoint(8, 10), QPoint(2, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    QImage image = WhiteImage();
    PrintDrawing drawing;
    QPainter painter(&image);
    painter.setPen(Qt::black);
    drawing.DrawRectSide(painter, 2, 2, 12, 10, c.side);
    painter.end();
    EXPECT_TRUE(Dark(image, c.onLine.x(), c.onLine.y()));
    int darkPixels = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) darkPixels += Dark(image, x, y);
    // A horizontal edge covers x 2 to 12, which is 11 pixels, and a vertical one y 2 to 10, which
    // is 9. Any second edge would push the count over 11.
    EXPECT_LE(darkPixels, 11);  // one edge only
    EXPECT_EQ(drawing.CurrentPosition(), c.end);
  }
  // No flag: nothing drawn, the walk ends at (left, bottom).
  QImage image = WhiteImage();
  PrintDrawing drawing;
  QPainter painter(&image);
  painter.setPen(Qt::black);
  drawing.DrawRectSides(painter, 2, 2, 12, 10, false, false, false, false);
  // A side value of 7 must draw nothing either. The image is compared after both calls, so a stray
  // pixel from one or the other fails the test.
  drawing.DrawRectSide(painter, 2, 2, 12, 10, 7);
  painter.end();
  EXPECT_EQ(image, WhiteImage());
  EXPECT_EQ(drawing.CurrentPosition(), QPoint(2, 10));
}

TEST(PrintDrawing, FillCellCoversTheScaledCellOnly) {
  QImage image = WhiteImage();
  PrintDrawing drawing;
  drawing.SetPrintScale(2.0, 3.0);
  QPainter painter(&image);
  // The last two numbers are the far corner, not a size, and the scaled far edge is left out: 4 *
  // 2 = 8 ends the fill at x 7, and 3 * 3 = 9 ends it at y 8. Unequal factors reveal swapped axes.
  drawing.FillCell(painter, 1, 1, 4, 3, Qt::black);  // x 2..7, y 3..8
  painter.end();
  EXPECT_TRUE(Dark(image, 2, 3));
  EXPECT_TRUE(Dark(image, 7, 8));
  EXPECT_FALSE(Dark(image, 8, 8));
  EXPECT_FALSE(Dark(image, 7, 9));
  EXPECT_FALSE(Dark(image, 1, 3));
}

TEST(DpiScale, StepsOfAQuarterPer24Dpi) {
  // The rows fit the average dpi divided by 96, never below 1: 108 / 96 = 1.125, while 72 would
  // give 0.75 and is held at 1. In the last row (96 + 145) / 2 is 120.5 and counts as 120, giving
  // exactly 1.25.
  const std::tuple<int, int, double> cases[] = {
      {72, 72, 1.0}, {96, 96, 1.0}, {108, 108, 1.125}, {120, 120, 1.25}, {144, 144, 1.5}, {192, 192, 2.0},
      {96, 145, 1.25},  // average 120
  };
  for (const auto& [x, y, want] : cases) EXPECT_DOUBLE_EQ(DpiScaleFor(x, y), want) << x << "," << y;
}

}  // namespace

/*
 * Turns the texts gathered from a certificate dialog into one printed page at fixed millimetre
 * positions. Draw places the logo and title, then the upper block, whose rows have one set of
 * heights for reports and a tighter one for records. After that the two layouts part: reports get
 * result rows, a fixed sensor table and bottle tables at a fixed height, while the records' sensor
 * table grows and hands its end position to the bottle tables. Drawing goes through PageWriter,
 * which shares the caller's painter, so the font and background mode set on the painter carry over
 * from one step to the next.
 */
#include "views/certificate_page.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "report/certificate_text_ids.h"
#include "controls/print_drawing.h"
#include "utils/kivrel/kvcommon.h"
#include "vornedlg/ui_text.h"

namespace {

using namespace certificate_text;

const QColor kBand(0xF0, 0xF0, 0xF0);
constexpr double kPageWidth = 210.0;

// What surrounds a Text cell. Both frames have a fixed width, independent of the text: a value box
// spans 38 mm, and the grey band runs from 17 to 89 mm.
enum class Frame { kNone, kValueBox, kGreyBand };

// Draws the page's cells and frames in millimetres.
class PageWriter {
 public:
  // The scales are device pixels per millimetre. PrintDrawing keeps them, so callers pass plain
  // millimetres. The painter is held by reference and must outlive the writer.
  PageWriter(QPainter& painter, double scaleX, double scaleY) : painter_(painter) {
    drawing_.SetPrintScale(scaleX, scaleY);
  }

  // Applies to later Text calls only; Cell takes its own bottom edge.
  void SetCellHeight(int height) { cellHeight_ = height; }

  // Length as AnsiLength counts it on the UTF-8 text, not the number of QString characters. Cell
  // widths and the title position are both computed from it.
  static int Bytes(const QString& text) {
    return static_cast<int>(GetCommonUtils().AnsiLength(text.toStdString()));
  }

  // A left-aligned upper-block text: its cell runs from left to left + perByte × n + margin.
  void Text(const QString& text, int left, int top, int perByte, int margin, Frame frame = Frame::kNone) {
    // A 10-byte value at left 52 with 2 mm per byte and margin 20 gets a cell from 52 to 92.
    const int right = left + perByte * Bytes(text) + margin;
    const int bottom = top + cellHeight_;
    // The band has to be filled before the text, or it would cover it. The transparent mode then
    // keeps the text from painting the white background set in Draw over the grey; PageWriter does
    // not switch it back.
    if (frame == Frame::kGreyBand) {
      drawing_.FillCell(painter_, 17, top - 1, 89, bottom + 1, kBand);
      drawing_.DrawRect(painter_, 17, top - 1, 89, bottom + 1);
      painter_.setBackgroundMode(Qt::TransparentMode);
    }
    drawing_.DrawTextInCell(text, painter_, left, top, right, bottom, Qt::AlignLeft);
    if (frame == Frame::kValueBox) drawing_.DrawRect(painter_, left - 1, top - 1, left + 37, bottom + 1);
  }

  void Cell(const QString& text, int left, int top, int right, int bottom, bool centred) {
    drawing_.DrawTextInCell(text, painter_, left, top, right, bottom, centred ? Qt::AlignHCenter : Qt::AlignLeft);
  }
  // A rectangle collapsed to zero height, of which one side is drawn; Divider does the same with
  // zero width.
  void Line(int left, int y, int right) { drawing_.DrawRectSide(painter_, left, y, right, y, PrintDrawing::kTop); }
  void Divider(int x, int top, int bottom) { drawing_.DrawRectSide(painter_, x, top, x, bottom, PrintDrawing::kLeft); }
  void Rect(int left, int top, int right, int bottom) { drawing_.DrawRect(painter_, left, top, right, bottom); }
  void BottomEdge(int left, int top, int right, int bottom) { drawing_.DrawBottomEdge(painter_, left, top, right, bottom); }
  void Band(int left, int top, int right, int bottom) { drawing_.FillCell(painter_, left, top, right, bottom, kBand); }

 private:
  QPainter& painter_;
  PrintDrawing drawing_;
  int cellHeight_ = 8;
};

// The size is set in pixels from the device's own resolution: 10 points at 600 dpi give 83 pixels.
// The title flag changes the family only for Chinese pages.
QFont PageFont(bool chinese, bool title, int points, int dpiY) {
  QFont font;
  font.setFamily(chinese ? (title ? QStringLiteral("黑体") : QStringLiteral("宋体")) : QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(QFont::Normal);
  font.setPixelSize(CertificatePage::MulDiv(points, dpiY, 72));
  return font;
}

// Each row's top comes as a pair, report first and records second. Text lengths decide cell
// widths, and labels on pages that are not Chinese get a wider margin: a 5-byte label with 2 mm
// per byte is 10 mm wide in Chinese and 30 mm otherwise. Changing a top here can make the block
// run into the tables, which start at 165 for reports and 123 for records.
void DrawUpperBlock(PageWriter& w, const CertificatePageData& p) {
  const bool ch = p.chinese;
  const bool record = p.recordDialog;
  const auto top = [&](int report, int records) { return record ? records : report; };
  const int height = record ? 7 : 8;
  w.SetCellHeight(height);
  w.Text(UiText(kDateLabel), 18, 46, 4, 0);
  w.Text(p.date, 52, 46, 2, 20, Frame::kValueBox);
  w.Text(UiText(kAssetId), 100, 46, 4, 0);
  w.Text(p.assetId, 135, 46, 2, 20, Frame::kValueBox);
  const int calibrated = top(61, 56);
  w.Text(p.peopleHeading, 18, calibrated, 2, ch ? 0 : 20);
  w.Text(p.calibratedBy, 52, calibrated, 2, 20, Frame::kValueBox);
  w.Text(UiText(kTitleLabel), 100, calibrated, 2, 0);
  w.Text(p.calibratedTitle, 135, calibrated, 2, 20, Frame::kValueBox);
  const int approved = top(76, 64);
  w.Text(UiText(kApprovedBy), 18, approved, 2, ch ? 0 : 20);
  w.Text(p.approvedBy, 52, approved, 2, 20, Frame::kValueBox);
  w.Text(UiText(kTitleLabel), 100, approved, 2, 0);
  w.Text(p.approvedTitle, 135, approved, 2, 20, Frame::kValueBox);
  const int signing = top(92, 72);
  w.Text(UiText(kSignature), 18, signing, 2, 0);
  // The signature has no value to print, only a line to sign on, one millimetre below the row's
  // cell.
  w.BottomEdge(69, signing - 1, 119, signing + height + 1);
  const int information = top(105, 82);
  w.Text(p.information, 18, information, 2, ch ? 2 : 22, Frame::kGreyBand);
  w.Text(p.resultHeading, 100, information, 2, ch ? 0 : 22);
  w.Text(p.result, ch ? 135 : 140, information, 2, 20, Frame::kValueBox);
  const int brand = top(119, 92), serial = top(129, 102), model = top(139, 112);
  w.Text(UiText(kBrandLabel), 18, brand, 2, 0);
  w.Text(p.brand, 52, brand, 2, 20, Frame::kValueBox);
  w.Text(UiText(kSerialLabel), 18, serial, 2, 0);
  w.Text(p.serial, 52, serial, 2, 20, Frame::kValueBox);
  w.Text(UiText(kModelLabel), 18, model, 2, 20);
  w.Text(p.model, 52, model, 2, 22, Frame::kValueBox);
}

// The report dialog's buzzer and LED rows beside the brand, serial and model rows.
void DrawResultRows(PageWriter& w, const CertificatePageData& p) {
  const bool ch = p.chinese;
  // The lambda captures this by reference and moves it to 137 after its first use, so a page with
  // only the LED row prints it at 121, where the buzzer row would otherwise go.
  int top = 121;
  const auto row = [&](const QString& label, const QString& value) {
    w.Text(label, 100, top, 2, ch ? 0 : 22);
    w.Text(value, ch ? 135 : 140, top, 2, 20, Frame::kValueBox);
    top = 137;
  };
  if (p.hasBuzzer) row(p.buzzerLabel, p.buzzer);
  if (p.hasLed) row(p.ledLabel, p.led);
}

// Left and right text limits in millimetres, set a little inside the divider lines: 44 to 80 lies
// between the dividers at 43 and 81.
struct Column {
  int left, right;
};

// A table's rows, cells from firstTop + 10 r to firstTop + 8 + 10 r; columns beyond the list's
// header, and beyond the table, are not printed.
void DrawRows(PageWriter& w, const CertificatePageData::Table& table, const std::vector<Column>& columns,
              int firstTop, bool centred) {
  // Rows may hold fewer cells than the header has columns, so the inner loop checks each row's
  // size as well.
  const std::size_t count = std::min<std::size_t>(columns.size(), static_cast<std::size_t>(table.headerCount));
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const int top = firstTop + 10 * static_cast<int>(r);
    for (std::size_t c = 0; c < count && c < static_cast<std::size_t>(table.rows[r].size()); ++c) {
      w.Cell(table.rows[r][static_cast<int>(c)], columns[c].left, top, columns[c].right, top + 8, centred);
    }
  }
}

void DrawReportSensorTable(PageWriter& w, const CertificatePageData& p) {
  w.Band(18, 165, 190, 175);
  w.Rect(18, 165, 190, 225);
  for (int y = 175; y <= 215; y += 10) w.Line(18, y, 190);
  for (const int x : {43, 81, 119, 153}) w.Divider(x, 165, 225);
  const std::vector<Column> columns = {{19, 42}, {44, 80}, {82, 118}, {120, 148}, {150, 197}};
  // Text id 0 stands for no heading. Kind 3 keeps it in every case and kind 0 for a bump report;
  // the column's cells are still printed if the list has them.
  int fourth = 0;
  if (p.kind == 0) {
    fourth = p.isBump ? 0 : kPostCalReadingColumn;
  } else if (p.kind != 3) {
    fourth = p.isBump ? kTestResultHeading : kPostCalReadingColumn;
  }
  // Kind 1 without bump prints all five headings, while kind 2 leaves the fifth blank.
  const int headers[] = {kSensorTypeColumn, kGasColumn, kConcentrationColumn, fourth, p.kind == 1 || p.kind == 4 ? kSensorSerialColumn : 0};
  if (p.sensors.headerCount > 0) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (headers[c] != 0) w.Cell(UiText(headers[c]), columns[c].left, 166, columns[c].right, 174, true);
    }
  }
  DrawRows(w, p.sensors, columns, 176, true);
}

// Frames of ten-millimetre rows with a divider, and the list's two columns in them.
void DrawBottleTable(PageWriter& w, const CertificatePageData::Table& table, int left, int top, int width,
                     int divider) {
  // The frame is always 40 mm high, four rows, however many the list holds. Cells start 1 mm
  // inside it.
  w.Rect(left, top, left + width, top + 40);
  for (int y = top + 10; y <= top + 30; y += 10) w.Line(left, y, left + width);
  w.Divider(left + divider, top, top + 40);
  DrawRows(w, table, {{left + 1, left + divider - 1}, {left + divider + 1, left + width - 1}}, top + 1, false);
}

void DrawReportGasTables(PageWriter& w, const CertificatePageData& p) {
  if (p.gasTables.empty()) return;
  // One table 72 mm wide for these kinds, and two of 53 mm with a 2 mm gap for kinds 1 and 2.
  // Other kinds print none.
  if (p.kind == 0 || p.kind == 4 || p.kind == 5) {
    DrawBottleTable(w, p.gasTables[0], 18, 227, 72, 36);
  } else if (p.kind == 1 || p.kind == 2) {
    for (std::size_t t = 0; t < 2 && t < p.gasTables.size(); ++t) {
      DrawBottleTable(w, p.gasTables[t], t == 0 ? 18 : 73, 227, 53, 27);
    }
  }
}

// The records' sensor table grows with its rows; the gas tables follow 1 mm below it.
int DrawRecordSensorTable(PageWriter& w, const CertificatePageData& p) {
  // At least five rows are ruled, even for an empty list: five end the frame at 183 and seven at
  // 203.
  const int rows = std::max<int>(5, static_cast<int>(p.sensors.rows.size()));
  const int bottom = 133 + 10 * rows;
  w.Band(18, 123, 190, 133);
  w.Rect(18, 123, 190, bottom);
  for (int i = 0; i < rows; ++i) w.Line(18, 133 + 10 * i, 190);
  // For a bump certificate this falls on the third divider at 119, so the last column stays
  // undivided; otherwise it splits that space at 149.
  const int fourth = 119 + (p.isBump ? 0 : 30);
  for (const int x : {43, 81, 119, fourth}) w.Divider(x, 123, bottom);
  const bool recordKind = p.kind >= 3 && p.kind <= 5;
  if (p.sensors.headerCount > 0) {
    w.Cell(UiText(kSensorColumn), 19, 124, 42, 132, true);
    w.Cell(UiText(kTypeColumn), 44, 124, 80, 132, true);
    w.Cell(UiText(kResultColumn), 82, 124, 118, 132, true);
    if (recordKind && p.isBump) w.Cell(UiText(kTimeColumn), 120, 124, 207, 132, true);
    if (recordKind && !p.isBump) {
      w.Cell(UiText(kReadingAfterCalColumn), 120, 124, 148, 132, true);
      w.Cell(UiText(kTimeColumn), 150, 124, 197, 132, true);
    }
  }
  std::vector<Column> columns = {{19, 42}, {44, 80}, {82, 118}};
  if (p.isBump) {
    columns.push_back({120, 197});
  } else {
    columns.push_back({120, 148});
    columns.push_back({150, 197});
  }
  DrawRows(w, p.sensors, columns, 134, true);
  return bottom + 1;
}

void DrawRecordGasTables(PageWriter& w, const CertificatePageData& p, int top) {
  if (p.kind < 3 || p.kind > 5) return;
  // Three 56 mm tables with 2 mm gaps end at 190, level with the sensor table's right edge.
  const int lefts[] = {18, 76, 134};
  for (std::size_t t = 0; t < p.gasTables.size() && t < 3; ++t) DrawBottleTable(w, p.gasTables[t], lefts[t], top, 56, 28);
}

}  // namespace

void CertificatePage::Draw(QPainter& painter, const CertificatePageData& page, int dpiX, int dpiY) {
  // Pixels per millimetre: 254 dpi gives 10. The axes are kept apart because a printer's
  // resolutions may differ.
  const double scaleX = dpiX * 10.0 / 254.0;
  const double scaleY = dpiY * 10.0 / 254.0;
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  if (!page.logo.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(LogoRect(page.logo.size(), scaleX, scaleY), page.logo);
  }
  PageWriter writer(painter, scaleX, scaleY);
  painter.setFont(PageFont(page.chinese, true, kTitlePoints, dpiY));
  const int titleLeft = TitleLeft(PageWriter::Bytes(page.title), dpiY);
  // Left-aligned because TitleLeft has already worked out the centring; the 148 mm are only room
  // for the text.
  writer.Cell(page.title, titleLeft, 31, titleLeft + 148, 37, false);
  painter.setFont(PageFont(page.chinese, false, kBodyPoints, dpiY));
  DrawUpperBlock(writer, page);
  if (page.recordDialog) {
    // The sensor table is drawn first, as the argument, and its result is the top of the bottle
    // tables.
    DrawRecordGasTables(writer, page, DrawRecordSensorTable(writer, page));
  } else {
    DrawResultRows(writer, page);
    DrawReportSensorTable(writer, page);
    DrawReportGasTables(writer, page);
  }
}

// Multiplies in double, so a × b cannot overflow an int. 14 × 96 / 72 is 18.67 and gives 19; a
// zero divisor gives -1.
int CertificatePage::MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const double exact = static_cast<double>(a) * b / c;
  return static_cast<int>(exact < 0 ? std::ceil(exact - 0.5) : std::floor(exact + 0.5));
}

int CertificatePage::TitleLeft(int titleBytes, int dpiY) {
  const double scaleY = dpiY * 10.0 / 254.0;
  // Title font height in millimetres; each byte is taken as half that height wide. At 600 dpi it
  // is about 4.95, so a 20-byte title is about 49.5 wide and starts at 80.
  const double height = MulDiv(kTitlePoints, dpiY, 72) / scaleY;
  return static_cast<int>(std::trunc((kPageWidth - titleBytes * height / 2) / 2));
}

// Three layouts by width over height, all starting 18 mm from the left. An empty size returns an
// empty rectangle, which also avoids dividing by zero.
QRect CertificatePage::LogoRect(QSize logo, double scaleX, double scaleY) {
  if (logo.isEmpty()) return {};
  const float ratio = static_cast<float>(logo.width()) / static_cast<float>(logo.height());
  // The ratio in 72nds, used only for logos no wider than high: a ratio of 0.5 gives 36, so the
  // logo is 16 mm wide and 32 mm high.
  const int k = static_cast<int>(ratio * 72);
  const int left = static_cast<int>(18 * scaleX);
  if (ratio <= 1.0f) {
    // k × 32 / 72 in whole numbers first, then scaled.
    return QRect(left, static_cast<int>(10 * scaleY), static_cast<int>(k * 32 / 72 * scaleX),
                 static_cast<int>(32 * scaleY));
  }
  // Up to twice as wide as high: the height is fixed at 30 mm from the top and the width follows.
  if (ratio <= 2.0f) {
    const int height = static_cast<int>(30 * scaleY);
    return QRect(left, 0, static_cast<int>(height * ratio), height);
  }
  // Wider logos are fixed at 60 mm and centred vertically in the same 30 mm. At 10 pixels per
  // millimetre a 4:1 logo is 600 by 150 with its top at 75.
  const int width = static_cast<int>(60 * scaleX);
  const int height = static_cast<int>(width / ratio);
  return QRect(left, static_cast<int>((30 * scaleY - height) / 2), width, height);
}

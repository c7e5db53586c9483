/*
 * Scales cell corners given in logical units, truncates them to whole device units and passes them
 * to the caller's painter. The edge methods all go through DrawRectSides, so the order of the walk
 * is kept in one place. The factors apply at the moment of each call, so SetPrintScale has to come
 * before the drawing it is meant for. The DPI functions at the end use no PrintDrawing state and
 * share only the truncation.
 */
#include "controls/print_drawing.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Converting NaN or an out-of-range double to int is undefined, so NaN becomes 0 and the rest is
// clamped first: 2.9 gives 2, -2.9 gives -2, 1e12 gives 2147483647.
int Truncate(double value) {
  constexpr double kMax = std::numeric_limits<int>::max();
  constexpr double kMin = std::numeric_limits<int>::min();
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), kMin, kMax));
}

}  // namespace

void PrintDrawing::SetPrintScale(double x, double y) {
  scaleX_ = x;
  scaleY_ = y;
}

int PrintDrawing::ScaleX(int value) const { return Truncate(value * scaleX_); }
int PrintDrawing::ScaleY(int value) const { return Truncate(value * scaleY_); }

void PrintDrawing::LineTo(QPainter& painter, QPoint to) {
  painter.drawLine(position_, to);
  position_ = to;
}

void PrintDrawing::DrawRectSides(QPainter& painter, int left, int top, int right, int bottom, bool topEdge,
                                 bool rightEdge, bool bottomEdge, bool leftEdge) {
  const QPoint topLeft(ScaleX(left), ScaleY(top));
  const QPoint topRight(ScaleX(right), ScaleY(top));
  const QPoint bottomRight(ScaleX(right), ScaleY(bottom));
  const QPoint bottomLeft(ScaleX(left), ScaleY(bottom));
  const struct {
    QPoint from, to;
    bool draw;
  } edges[] = {{topLeft, topRight, topEdge},
               {topRight, bottomRight, rightEdge},
               {bottomRight, bottomLeft, bottomEdge},
               {bottomLeft, topLeft, leftEdge}};
  for (const auto& edge : edges) {
    // Set for skipped edges too, so that the next drawn line starts at its own corner and not
    // where the last line ended.
    position_ = edge.from;
    if (edge.draw) LineTo(painter, edge.to);
  }
}

void PrintDrawing::DrawRect(QPainter& painter, int left, int top, int right, int bottom) {
  DrawRectSides(painter, left, top, right, bottom, true, true, true, true);
}

void PrintDrawing::DrawRectSide(QPainter& painter, int left, int top, int right, int bottom, int side) {
  DrawRectSides(painter, left, top, right, bottom, side == kTop, side == kRight, side == kBottom, side == kLeft);
}

void PrintDrawing::DrawBottomEdge(QPainter& painter, int left, int top, int right, int bottom) {
  DrawRectSide(painter, left, top, right, bottom, kBottom);
}

void PrintDrawing::DrawTextInCell(const QString& text, QPainter& painter, int left, int top, int right,
                                  int bottom, int alignment) {
  position_ = QPoint(left + 1, top);
  // QRect includes both corner points, hence the - 1: at scale 2, a cell from 10 to 20 covers 20
  // to 39 and its neighbour starts at 40.
  const QRect cell(QPoint(ScaleX(left), ScaleY(top)), QPoint(ScaleX(right) - 1, ScaleY(bottom) - 1));
  painter.drawText(cell, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void PrintDrawing::FillCell(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour) {
  // Right and bottom edges are outside the cell, as with the frame's lines of the next cell.
  painter.fillRect(QRect(QPoint(ScaleX(left), ScaleY(top)), QPoint(ScaleX(right) - 1, ScaleY(bottom) - 1)),
                   colour);
}

double DpiScaleFor(int dpiX, int dpiY) {
  // Integer division drops a half: 96 and 121 average to 108, a factor of 1.125. At 72 the formula
  // gives 0.75, which the lower bound raises to 1.0.
  const int average = (dpiX + dpiY) / 2;
  return std::max(1.0, (average - 96) / 24.0 * 0.25 + 1.0);
}

double GetDpiScale() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return 1.0;
  return DpiScaleFor(Truncate(screen->logicalDotsPerInchX()), Truncate(screen->logicalDotsPerInchY()));
}

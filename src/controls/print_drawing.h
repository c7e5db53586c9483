#pragma once

#include <QColor>
#include <QPoint>
#include <QString>

class QPainter;

// Cell drawing for printouts laid out in logical units: each coordinate is scaled by its
// factor (x for left and right, y for top and bottom) and truncated toward zero. Lines walk
// with a current position, as a pen plotter would.
class PrintDrawing {
 public:
  enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  void SetPrintScale(double x, double y);

  // Walks the frame clockwise from the top-left corner, drawing the edges whose flag is set;
  // the current position ends at the last corner reached.
  void DrawRectSides(QPainter& painter, int left, int top, int right, int bottom, bool topEdge,
                     bool rightEdge, bool bottomEdge, bool leftEdge);
  void DrawRect(QPainter& painter, int left, int top, int right, int bottom);
  // One edge (Side); any other value only moves.
  void DrawRectSide(QPainter& painter, int left, int top, int right, int bottom, int side);
  void DrawBottomEdge(QPainter& painter, int left, int top, int right, int bottom);
  // Text in the cell, single line and centred vertically on top of the caller's alignment.
  void DrawTextInCell(const QString& text, QPainter& painter, int left, int top, int right, int bottom,
                      int alignment);
  void FillCell(QPainter& painter, int left, int top, int right, int bottom, const QColor& colour);

  QPoint CurrentPosition() const { return position_; }

 private:
  int ScaleX(int value) const;
  int ScaleY(int value) const;
  void LineTo(QPainter& painter, QPoint to);

  double scaleX_ = 1.0;
  double scaleY_ = 1.0;
  QPoint position_;
};

// The display scale factor for a screen's logical DPI: 1.0 at 96 or less, +0.25 per 24 DPI
// (1.25 at 120, 1.5 at 144, 2.0 at 192), from the average of x and y.
double DpiScaleFor(int dpiX, int dpiY);
// The factor of the primary screen.
double GetDpiScale();

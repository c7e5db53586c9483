#pragma once

#include <QHeaderView>

#include <functional>

// A horizontal header whose sections may carry a small menu button at their right edge. The
// button shows one of six glyphs (0 menu arrow, 1 and 2 with an up or down arrow, 3 funnel,
// 4 and 5 with an up or down arrow); a press on it is reported instead of sorting, and its
// tool tip comes from the owner.
class FilterHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  // −1: the section has no button.
  using GlyphOf = std::function<int(int section)>;
  using TooltipOf = std::function<QString(int section)>;

  explicit FilterHeaderView(QWidget* parent = nullptr);

  void SetGlyphSource(GlyphOf glyphOf) { glyphOf_ = std::move(glyphOf); }
  void SetTooltipSource(TooltipOf tooltipOf) { tooltipOf_ = std::move(tooltipOf); }
  // The button of a section in the header's coordinates; empty without one.
  QRect ButtonRect(int section) const;
  // Paints glyph into rect (for the header and for tests).
  static void PaintGlyph(QPainter& painter, const QRect& rect, int glyph, const QColor& colour);

 signals:
  void MenuButtonClicked(int section, QRect buttonRect);

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int ButtonAt(const QPoint& position) const;
  QRect ButtonRectIn(const QRect& sectionRect) const;

  GlyphOf glyphOf_;
  TooltipOf tooltipOf_;
  bool pressedOnButton_ = false;
};

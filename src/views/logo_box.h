#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

class Prompt;

// The company logo in a certificate's top-left corner, read from the logo path on every paint.
// A double-click in the logo's area chooses another picture, which is stored at once; the
// mouse over it asks for the hint. Without a logo the box keeps its 72 x 72 area, so that a
// lost picture can still be replaced.
class LogoBox : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLeft = 14;
  static constexpr int kBandHeight = 72;
  static constexpr int kMaxWidth = 144;

  // Where a picture of width x height pixels is drawn: at most 144 x 72, on the left edge.
  static QRect Placement(int width, int height, int left = kLeft);

  explicit LogoBox(QWidget* parent = nullptr);

  // The choice of a new logo and the logo path it is stored under.
  void SetPrompt(Prompt* prompt) { prompt_ = prompt; }
  // The area that reacts to the mouse: where the logo was last drawn, or the empty box.
  QRect LogoRect() const { return logoRect_; }

  // The picture of the stored logo path; null when it does not load.
  static QImage LoadLogo();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  // The status hint to show: the logo hint over the logo, empty elsewhere.
  void HintChanged(const QString& hint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  Prompt* prompt_ = nullptr;
  QRect logoRect_;
};

#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QLabel;
class QTimer;

// The please-wait dialog shown while a long read runs: a text scrolls from right to left and
// a line below shows the progress. Its owner hides it; the close box only stops the scrolling.
class CRevolvCDlg : public QDialog {
 public:
  static constexpr int kScrollStepPixels = 5;
  static constexpr int kScrollPeriodMs = 60;

  explicit CRevolvCDlg(QWidget* parent = nullptr);

  // "Current Progress:42%".
  void SetProgress(int percent);
  // Shows the window over the middle of owner's window, progress 0.
  void ShowCentredOver(QWidget* owner);
  int Progress() const { return progress_; }
  // When set, the next show request is ignored once (one may still be on its way when the
  // loading it announced has already ended).
  void SetSkipNextShow(bool skip) { skipNextShow_ = skip; }
  void setVisible(bool visible) override;

  // One scrolling step (the timer's work).
  void OnTimer();
  int TextX() const { return textX_; }
  bool IsScrolling() const;

  // The left edge after one step: 5 pixels further left, or back to the right edge once the
  // text's right end has passed the left edge.
  static int NextScrollX(int x, int textWidth, int rightEdge);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* progressLine_ = nullptr;
  QTimer* timer_ = nullptr;
  QRect scrollArea_;
  int textX_ = 0;
  int textTop_ = 0;
  QString text_;
  int progress_ = 0;
  bool skipNextShow_ = false;
};

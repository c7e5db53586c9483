/*
 * Scrolls a waiting text across a small dialog and shows a percentage below it. Each timer tick
 * moves textX_ and asks for a repaint, and paintEvent draws the text at that position. The timer
 * runs from construction on, whether or not the dialog is shown.
 */
#include "vornedlg/revolv_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include "controls/print_drawing.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kProgressLineId = 1174;
constexpr int kScrollAreaId = 1183;
constexpr int kWaitText = 857;
constexpr int kProgressText = 858;
// The text runs this far below the top of the scroll area, scaled with the display.
constexpr int kDropPixels = 100;

}  // namespace

CRevolvCDlg::CRevolvCDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Kivrel message"));
  setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation));
  setFixedSize(420, 200);

  // Marks where the text scrolls; never shown.
  auto* area = new QWidget(this);
  area->setObjectName(QString::number(kScrollAreaId));
  scrollArea_ = QRect(10, 10, 400, 40);
  area->setGeometry(scrollArea_);
  area->hide();

  progressLine_ = new QLabel(this);
  progressLine_->setObjectName(QString::number(kProgressLineId));
  progressLine_->setGeometry(10, 160, 400, 24);

  text_ = UiText(kWaitText);
  // QRect::right() is the last pixel inside, 10 + 400 - 1 = 409, so the text starts at 410, just
  // outside the area.
  textX_ = scrollArea_.right() + 1;
  textTop_ = scrollArea_.top();
  timer_ = new QTimer(this);
  timer_->setInterval(kScrollPeriodMs);
  connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
  timer_->start();
  SetProgress(0);
}

void CRevolvCDlg::SetProgress(int percent) {
  progress_ = percent;
  progressLine_->setText(UiText(kProgressText) + QString::number(percent) + QStringLiteral("%"));
  progressLine_->show();
}

void CRevolvCDlg::ShowCentredOver(QWidget* owner) {
  QWidget* main = owner->window();
  // setFixedSize also set the minimum, so the size is at least 420 by 200 whatever the hint says.
  const QSize size = sizeHint().expandedTo(minimumSize());
  const QPoint centre = main->mapToGlobal(QPoint((main->width() - size.width()) / 2, (main->height() - size.height()) / 2));
  resize(size);
  // move() takes screen coordinates for a window but the parent's for an embedded child, so only
  // the latter needs mapping back.
  move(parentWidget() != nullptr && !isWindow() ? parentWidget()->mapFromGlobal(centre) : centre);
  SetProgress(0);
  show();
}

void CRevolvCDlg::setVisible(bool visible) {
  // Only a show request uses up the flag; a hide passes through and leaves it set.
  if (visible && skipNextShow_) {
    skipNextShow_ = false;
    return;
  }
  QDialog::setVisible(visible);
}

int CRevolvCDlg::NextScrollX(int x, int textWidth, int rightEdge) {
  x -= kScrollStepPixels;
  // With a text 100 wide, x = -94 becomes -99, which leaves one pixel in view; the next step gives
  // -104 and wraps to rightEdge.
  return x + textWidth <= 0 ? rightEdge : x;
}

void CRevolvCDlg::OnTimer() {
  textX_ = NextScrollX(textX_, fontMetrics().horizontalAdvance(text_), scrollArea_.right() + 1);
  update();
}

bool CRevolvCDlg::IsScrolling() const { return timer_->isActive(); }

void CRevolvCDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  // drawText takes the point as the text's baseline: 10 + 100 = 110 at a scale of 1.
  const int baseline = textTop_ + static_cast<int>(kDropPixels * GetDpiScale());
  painter.drawText(QPoint(textX_, baseline), text_);
}

void CRevolvCDlg::closeEvent(QCloseEvent* event) {
  timer_->stop();
  // Ignoring the event keeps the dialog open.
  event->ignore();
}

void CRevolvCDlg::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // QDialog would reject on Escape and press a default button on Enter; swallowing these keys
  // keeps the user from ending the wait.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

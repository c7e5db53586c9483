#include "views/logo_box.h"

#include <QFileDialog>
#include <QMouseEvent>
#include <QPainter>

#include <string>

#include "report/certificate_text_ids.h"
#include "platform/app_folders.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

using namespace certificate_text;

namespace {

constexpr int kLowBandMargin = 23;

// A relative logo path names a picture of the read-only data folder.
QString LogoFile(const std::string& path) {
  std::filesystem::path file(path);
  if (file.is_relative()) file = AppFolders::ShareRoot() / file;
  return QString::fromStdString(file.string());
}

}  // namespace

QRect LogoBox::Placement(int width, int height, int left) {
  if (width <= 0 || height <= 0) return {};
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  const int scaledWidth = static_cast<int>(ratio * kBandHeight);
  if (scaledWidth < kMaxWidth) return QRect(left, 0, scaledWidth, kBandHeight);
  const int scaledHeight = static_cast<int>(kBandHeight * (static_cast<float>(kMaxWidth) / scaledWidth));
  // A low logo sits on the bottom of the band; a taller one is centred in it.
  const int top = scaledHeight + kLowBandMargin <= kBandHeight ? kBandHeight - scaledHeight
                                                                : (kBandHeight - scaledHeight) / 2;
  return QRect(left, top, kMaxWidth, scaledHeight);
}

LogoBox::LogoBox(QWidget* parent) : QWidget(parent), logoRect_(kLeft, 0, kBandHeight, kBandHeight) {
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LogoBox::sizeHint() const { return QSize(kLeft + kMaxWidth, kBandHeight); }

QImage LogoBox::LoadLogo() {
  std::string path;
  GetSettingsStore().GetLogoPath(path);
  return path.empty() ? QImage() : QImage(LogoFile(path));
}

void LogoBox::paintEvent(QPaintEvent*) {
  const QImage logo = LoadLogo();
  if (logo.isNull()) return;
  logoRect_ = Placement(logo.width(), logo.height());
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(logoRect_, logo);
}

void LogoBox::mouseMoveEvent(QMouseEvent* event) {
  emit HintChanged(logoRect_.contains(event->position().toPoint()) ? UiText(kLogoHint) : QString());
  QWidget::mouseMoveEvent(event);
}

void LogoBox::leaveEvent(QEvent* event) {
  emit HintChanged(QString());
  QWidget::leaveEvent(event);
}

void LogoBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!logoRect_.contains(event->position().toPoint()) || prompt_ == nullptr) {
    QWidget::mouseDoubleClickEvent(event);
    return;
  }
  const QString chosen =
      prompt_->ChooseOpenFile(this, QString(), QString(), QStringLiteral("Logo Files (*.bmp);;All Files (*)"));
  if (chosen.isEmpty()) return;
  GetSettingsStore().SetLogoPath(chosen.toStdString());
  // The old area is cleared and the new picture placed at once; a file that is no picture leaves
  // the box empty, still open to a double-click.
  const QImage logo(chosen);
  logoRect_ = logo.isNull() ? QRect(kLeft, 0, kBandHeight, kBandHeight) : Placement(logo.width(), logo.height());
  update();
}

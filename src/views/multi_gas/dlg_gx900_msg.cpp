/*
 * Lays out an icon, a bold title and a wrapped text, and accepts itself when a single-shot timer
 * runs out. Build fills the lines with default texts; the constructor with texts then replaces
 * them from its shortened 8-bit copies, converted to Unicode. Showing starts the timer and hiding
 * stops it.
 */
#include "views/multi_gas/dlg_gx900_msg.h"

#include <QGridLayout>
#include <QLabel>
#include <QStyle>

#include "platform/legacy_code_page.h"
#include "vornedlg/ui_text.h"

namespace {

// The window's own texts before any is given.
const char kDefaultTitle[] = "Firmware Version";
const char kDefaultText[] = "Failed to get firmware version.\nPlease upgrade.";
constexpr int kCaptionTextId = 677;

QString FromLegacy(const std::string& text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text));
}

}  // namespace

CDlgGX900Msg::CDlgGX900Msg(std::string_view title, std::string_view text, QWidget* parent)
    : QDialog(parent),
      title_(LegacyCodePage::Configured().CutLegacy(title, kTitleBytes)),
      text_(LegacyCodePage::Configured().CutLegacy(text, kTextBytes)) {
  // Build has to come first: it creates the two labels that ShowStoredTexts writes to.
  Build();
  ShowStoredTexts();
}

// No texts are stored here, so the defaults stay until a setter replaces them.
CDlgGX900Msg::CDlgGX900Msg(QWidget* parent) : QDialog(parent) { Build(); }

void CDlgGX900Msg::Build() {
  setWindowTitle(UiText(kCaptionTextId));
  auto* icon = new QLabel;
  const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(extent, extent));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  titleLine_ = new QLabel(QString::fromLatin1(kDefaultTitle));
  titleLine_->setObjectName(QString::number(kTitleId));
  // Plain text keeps markup characters in a given title literal; the message line does the same.
  titleLine_->setTextFormat(Qt::PlainText);
  QFont bold = titleLine_->font();
  bold.setBold(true);
  titleLine_->setFont(bold);
  textLine_ = new QLabel(QString::fromLatin1(kDefaultText));
  textLine_->setObjectName(QString::number(kMessageLineId));
  textLine_->setTextFormat(Qt::PlainText);
  textLine_->setWordWrap(true);
  textLine_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* grid = new QGridLayout(this);
  // The icon spans both rows, beside title and text.
  grid->addWidget(icon, 0, 0, 2, 1);
  grid->addWidget(titleLine_, 0, 1);
  grid->addWidget(textLine_, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
  grid->setHorizontalSpacing(16);
  setMinimumWidth(fontMetrics().averageCharWidth() * 45);

  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &QDialog::accept);
}

void CDlgGX900Msg::ShowStoredTexts() {
  // The title decides for both lines: with an empty one the default text stays too, even if a text
  // was stored.
  if (title_.empty()) return;
  if (!titleSet_) titleLine_->setText(FromLegacy(title_));
  if (!textSet_) textLine_->setText(FromLegacy(text_));
}

void CDlgGX900Msg::SetTitleText(const QString& text) {
  titleSet_ = true;
  titleLine_->setText(text);
}

void CDlgGX900Msg::SetMessageText(const QString& text) {
  textSet_ = true;
  textLine_->setText(text);
}

// The timeout counts from each showing.
void CDlgGX900Msg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Starting a running timer restarts it, so the full timeout applies again.
  timer_.start(timeout_);
}

void CDlgGX900Msg::hideEvent(QHideEvent* event) {
  // Without this, a notice already hidden could still be accepted when the timer fires.
  timer_.stop();
  QDialog::hideEvent(event);
}

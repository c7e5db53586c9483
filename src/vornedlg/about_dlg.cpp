/*
 * Builds a dialog whose child widgets carry a numeric id as their object name, and finds them
 * again by that name to set their texts. The constructor creates and lays out the widgets;
 * showEvent then has FillTexts put the looked-up texts in. The two halves share nothing but the
 * ids, so an id or a widget type changed in one must be changed in the other.
 */
#include "vornedlg/about_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_app.h"

namespace {

enum : int {
  kIcon = 1367,
  kSuiteName = 1365,
  kCopyright = 1366,
  kVersion = 1098,
  kDevicesGroup = 1368,
  kDevicesList = 1014,
  kWebLink = 1164,
  kOk = 1,
};

// Hands back the pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <class W>
W* Named(W* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  auto* grid = new QGridLayout(this);
  auto* icon = Named(new QLabel(this), kIcon);
  icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  grid->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  auto* suite = Named(new QLabel(this), kSuiteName);
  auto* version = Named(new QLabel(this), kVersion);
  auto* copyright = Named(new QLabel(this), kCopyright);
  // Plain format keeps Qt from guessing: a text that happens to look like markup is shown
  // character for character.
  for (QLabel* label : {suite, version, copyright}) label->setTextFormat(Qt::PlainText);
  grid->addWidget(suite, 0, 1);
  grid->addWidget(version, 1, 1);
  grid->addWidget(copyright, 2, 1);

  auto* group = Named(new QGroupBox(this), kDevicesGroup);
  auto* groupLayout = new QVBoxLayout(group);
  auto* list = Named(new QPlainTextEdit(group), kDevicesList);
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  groupLayout->addWidget(list);
  grid->addWidget(group, 3, 0, 1, 2);

  auto* link = Named(new QLabel(this), kWebLink);
  link->setTextFormat(Qt::RichText);
  // Lets Qt open the address itself; without it a click would only emit linkActivated, which
  // nothing here is connected to.
  link->setOpenExternalLinks(true);
  grid->addWidget(link, 4, 0, 1, 2);

  auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), kOk);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(ok, 5, 1, Qt::AlignRight);
  resize(420, 360);
}

void CAboutDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FillTexts();
}

void CAboutDlg::FillTexts() {
  findChild<QLabel*>(QString::number(kVersion))->setText(QString::fromStdString(GetProductVersion()));
  findChild<QGroupBox*>(QString::number(kDevicesGroup))->setTitle(UiText(380));
  setWindowTitle(UiText(671));
  findChild<QLabel*>(QString::number(kSuiteName))->setText(UiText(673));
  findChild<QLabel*>(QString::number(kCopyright))->setText(UiText(670));
  // The address is a bare host name; the link gets its scheme here.
  const QString host = UiText(638);
  // Both texts are escaped because the label is rich text, where an ampersand or angle bracket
  // would be read as markup. The two-argument arg fills both places in one pass, so a percent
  // sequence in the host is not replaced in turn.
  findChild<QLabel*>(QString::number(kWebLink))
      ->setText(QStringLiteral("<a href=\"https://%1\">%2</a>").arg(host.toHtmlEscaped(), UiText(637).toHtmlEscaped()));
  QString devices = UiText(737);
  devices.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  findChild<QPlainTextEdit*>(QString::number(kDevicesList))->setPlainText(devices);
}

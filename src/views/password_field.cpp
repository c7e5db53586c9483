/*
 * Builds a masked password edit and a checkable button that switches its echo mode, names both
 * after the given id and hands them back in a row layout.
 */
#include "views/password_field.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "controls/color_edit.h"
#include "vornedlg/ui_text.h"

namespace {
constexpr int kRevealTextId = 880;
}  // namespace

PasswordField MakePasswordField(int id) {
  PasswordField field;
  field.edit = new CColorEdit;
  field.edit->setObjectName(QString::number(id));
  field.edit->setEchoMode(QLineEdit::Password);
  field.reveal = new QToolButton;
  field.reveal->setObjectName(QString::number(id) + QStringLiteral("-reveal"));
  field.reveal->setCheckable(true);
  field.reveal->setText(UiText(kRevealTextId));
  field.reveal->setToolTip(UiText(kRevealTextId));
  // The lambda captures this pointer by value, since field is a local that is gone when the button
  // is toggled.
  CColorEdit* edit = field.edit;
  QObject::connect(field.reveal, &QToolButton::toggled, edit,
                   [edit](bool shown) { edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password); });
  field.row = new QHBoxLayout;
  field.row->addWidget(field.edit, 1);
  field.row->addWidget(field.reveal);
  return field;
}

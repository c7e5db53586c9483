#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QWidget>

#include <map>
#include <string>

// Every named control's text, check, selection, position and enabled state, to compare a form
// before and after an operation that must change nothing (or must give back what it took).
inline std::map<std::string, std::string> FormState(QWidget* form) {
  std::map<std::string, std::string> state;
  const auto put = [&](const char* kind, const QWidget* w, const QString& value) {
    if (w->objectName().isEmpty()) return;
    const QString key = QString::fromLatin1(kind) + ' ' + w->objectName();
    state[key.toStdString()] = (value + (w->isEnabled() ? QString() : QStringLiteral(" (disabled)"))).toStdString();
  };
  for (const QLineEdit* e : form->findChildren<QLineEdit*>()) put("edit", e, e->text());
  for (const QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
    if (b->isCheckable()) put("button", b, QString::number(b->isChecked()));
  }
  for (const QComboBox* c : form->findChildren<QComboBox*>()) put("combo", c, QString::number(c->currentIndex()) + c->currentText());
  for (const QAbstractSlider* s : form->findChildren<QAbstractSlider*>()) put("slider", s, QString::number(s->value()));
  for (const QDateTimeEdit* d : form->findChildren<QDateTimeEdit*>()) put("time", d, d->dateTime().toString(Qt::ISODate));
  return state;
}

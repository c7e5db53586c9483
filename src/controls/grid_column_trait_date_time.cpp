/*
 * Edits a cell in a date-time field, converting between its text and a time by the one format in
 * both directions.
 */
#include "controls/grid_column_trait_date_time.h"

#include <QDateTimeEdit>
#include <QLocale>

#include "controls/grid_list_ctrl_ex.h"

QWidget* CGridColumnTraitDateTime::OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column) {
  auto* editor = new QDateTimeEdit(parent);
  editor->setDisplayFormat(format_);
  const QDateTime value = QLocale::c().toDateTime(list.GetItemText(row, column), format_);
  // An empty or unparsable text gives an invalid date, replaced here.
  editor->setDateTime(value.isValid() ? value : QDateTime::currentDateTime());
  return editor;
}

QString CGridColumnTraitDateTime::EditorText(QWidget* editor) const {
  const auto* field = qobject_cast<QDateTimeEdit*>(editor);
  return field != nullptr ? QLocale::c().toString(field->dateTime(), format_) : QString();
}

int CGridColumnTraitDateTime::Compare(const QString& a, const QString& b) const {
  const QDateTime x = QLocale::c().toDateTime(a, format_);
  const QDateTime y = QLocale::c().toDateTime(b, format_);
  // With one date and one other text, the date is the greater; two other texts compare as texts.
  if (x.isValid() != y.isValid()) return x.isValid() ? 1 : -1;
  if (!x.isValid()) return QString::compare(a, b, Qt::CaseInsensitive);
  return x < y ? -1 : (y < x ? 1 : 0);
}

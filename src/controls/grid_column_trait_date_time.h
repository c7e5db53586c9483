#pragma once

#include "controls/grid_column_trait.h"

// A column of dates and times edited in a date-time field; the cells hold the text in the
// trait's format (C conventions), and a text in another form opens the field at the current time.
class CGridColumnTraitDateTime : public CGridColumnTrait {
  Q_OBJECT

 public:
  using CGridColumnTrait::CGridColumnTrait;

  void SetFormat(const QString& format) { format_ = format; }
  const QString& Format() const { return format_; }

  bool Edits() const override { return true; }
  QWidget* OnEditBegin(CGridListCtrlEx& list, QWidget* parent, int row, int column) override;
  QString EditorText(QWidget* editor) const override;
  // Dates compare by time; texts that are no date sort first.
  int Compare(const QString& a, const QString& b) const override;

 private:
  QString format_ = QStringLiteral("yyyy-MM-dd hh:mm:ss");
};

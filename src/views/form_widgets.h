#pragma once

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QString>

#include "vornedlg/ui_text.h"

// Small builders the configuration pages share: a control named by its numeric id, a label
// with its buddy, and a label/field row of a grid.

template <class Widget>
Widget* Named(Widget* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

// A label with the UI text textId (none for 0) as the buddy of field.
inline QLabel* Label(int id, int textId, QWidget* buddy) {
  auto* label = Named(new QLabel(textId > 0 ? UiText(textId) : QString()), id);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

// Label in column 0 and field in column 1 of row.
inline void AddFieldRow(QGridLayout* grid, int row, QLabel* label, QWidget* field) {
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row, 1);
}

// A dialog template's size in dialog units as pixels in the widget's font: the least size of a
// page laid out from that template.
inline QSize TemplateSize(const QWidget* widget, int widthDlu, int heightDlu) {
  const QFontMetrics metrics(widget->font());
  return {widthDlu * metrics.averageCharWidth() / 4, heightDlu * metrics.height() / 8};
}

// A radio with the UI text textId, in group under value.
inline QRadioButton* GroupRadio(QButtonGroup* group, int id, int textId, int value) {
  auto* radio = Named(new QRadioButton(UiText(textId)), id);
  group->addButton(radio, value);
  return radio;
}

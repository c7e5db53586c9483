#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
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

inline QLineEdit* ReadOnlyEdit(int id) {
  auto* edit = Named(new QLineEdit, id);
  edit->setReadOnly(true);
  return edit;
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

// Checks the group's radio under value and unchecks the others; a value without a radio leaves
// all of them unchecked.
inline void CheckGroupRadio(QButtonGroup* group, int value) {
  // An exclusive group cannot otherwise uncheck its radios.
  const bool exclusive = group->exclusive();
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == value);
  group->setExclusive(exclusive);
}

// The channel rows of a wireless module type: "CH01" to "CH16" for types 1, 3, 4 and 6, "CH1"
// for types 2 and 5, none for the others. False when the type has no channels.
inline bool FillRadioChannels(QComboBox* combo, int type) {
  combo->clear();
  const bool sixteen = type == 1 || type == 4 || type == 3 || type == 6;
  const bool single = type == 2 || type == 5;
  if (sixteen) {
    for (int channel = 1; channel <= 16; ++channel) combo->addItem(QStringLiteral("CH%1").arg(channel, 2, 10, QLatin1Char('0')));
  } else if (single) {
    combo->addItem(QStringLiteral("CH1"));
  }
  return sixteen || single;
}

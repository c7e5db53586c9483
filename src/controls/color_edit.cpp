#include "controls/color_edit.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QPalette>

#include <limits>

namespace {

constexpr int kFontPointSize = 9;

}  // namespace

const QColor CColorEdit::kNormalText{0, 0, 0};
const QColor CColorEdit::kNormalBackground{255, 255, 255};
const QColor CColorEdit::kInvalidText{255, 0, 0};
const QColor CColorEdit::kInvalidBackground{255, 250, 205};

CColorEdit::CColorEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
  QFont font(QStringLiteral("Sans Serif"), kFontPointSize);
  font.setStyleHint(QFont::SansSerif);
  setFont(font);
  ApplyColours();
}

void CColorEdit::SetTextColor(const QColor& colour) {
  textColour_ = colour;
  ApplyColours();
}

void CColorEdit::SetBkColor(const QColor& colour) {
  backgroundColour_ = colour;
  ApplyColours();
}

void CColorEdit::MarkInvalid() {
  // A field the user cannot edit is not one they can correct: it keeps its disabled look.
  if (!isEnabled()) return;
  SetTextColor(kInvalidText);
  SetBkColor(kInvalidBackground);
}

void CColorEdit::ClearInvalidMark() {
  if (isEnabled()) ShowNormalLook();
}

void CColorEdit::RefreshDisabledLook() {
  if (!isEnabled()) ShowDisabledLook();
}

void CColorEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() != QEvent::EnabledChange) return;
  if (isEnabled()) {
    ShowNormalLook();
  } else {
    ShowDisabledLook();
  }
}

// Every colour group: a disabled or inactive field would otherwise paint the style's colours.
void CColorEdit::ApplyColours() {
  QPalette colours = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Text, textColour_);
    colours.setColor(group, QPalette::Base, backgroundColour_);
  }
  setPalette(colours);
  update();
}

void CColorEdit::ShowNormalLook() {
  SetTextColor(kNormalText);
  SetBkColor(kNormalBackground);
}

// The system's disabled text colour on its window colour, from the palette this kind of widget
// gets by default (not the field's own, which holds the current look): greyed, still readable.
void CColorEdit::ShowDisabledLook() {
  const QPalette system = QApplication::palette(this);
  SetTextColor(system.color(QPalette::Disabled, QPalette::Text));
  SetBkColor(system.color(QPalette::Active, QPalette::Window));
}

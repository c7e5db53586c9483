#pragma once

#include <QColor>

#include "controls/color_edit.h"

// A disabled CColorEdit paints its text in the button face colour, which the window colour
// behind it hides on most styles. The station pages show values the user cannot change, so
// their disabled edits take the grey of the disabled labels instead.
inline void ShowDisabledValue(CColorEdit* edit) {
  if (!edit->isEnabled()) edit->SetTextColor(QColor(127, 127, 127));
}

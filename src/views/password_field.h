#pragma once

class CColorEdit;
class QHBoxLayout;
class QToolButton;
class QWidget;

// The instrument password field of the configuration pages: the edit (1049 unless told),
// masked, with the toggle "<id>-reveal" that shows the text while it is down.
struct PasswordField {
  CColorEdit* edit = nullptr;
  QToolButton* reveal = nullptr;
  QHBoxLayout* row = nullptr;  // the edit and its toggle, for the page's grid
};

PasswordField MakePasswordField(int id = 1049);

#pragma once

class CColorEdit;
class QHBoxLayout;
class QToolButton;
class QWidget;

// The instrument password field of the configuration pages: edit 1049, masked, with the
// toggle "1049-reveal" that shows the text while it is down.
struct PasswordField {
  CColorEdit* edit = nullptr;
  QToolButton* reveal = nullptr;
  QHBoxLayout* row = nullptr;  // the edit and its toggle, for the page's grid
};

PasswordField MakePasswordField();

#pragma once

#include <QString>

class QDialog;
class QWidget;

// Every message box and modal dialog of the main window goes through this, so that tests can
// answer them instead of a user.
class Prompt {
 public:
  enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };
  enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel };
  enum class Answer { kOk, kCancel, kYes, kNo };

  virtual ~Prompt() = default;

  virtual Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons) = 0;
  // Runs the dialog modally and returns its result code.
  virtual int RunModal(QDialog& dialog) = 0;
};

#pragma once

#include <QString>

#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// Every message box, modal dialog, file or folder choice and print dialog of the program goes
// through this, so that tests can answer them instead of a user.
class Prompt {
 public:
  enum class Icon { kNone, kInformation, kWarning, kError, kQuestion };
  enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel };
  enum class Answer { kOk, kCancel, kYes, kNo };

  virtual ~Prompt() = default;

  // defaultAnswer names the button that Enter presses and that has the focus; without it the
  // box takes its usual default (the first of Yes and Ok).
  virtual Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                             std::optional<Answer> defaultAnswer = std::nullopt) = 0;
  // Runs the dialog modally and returns its result code.
  virtual int RunModal(QDialog& dialog) = 0;

  // File and folder choices return the chosen path, or an empty text when the user cancelled.
  // filters take QFileDialog's form: "Template files (*.kvt);;All files (*)".
  virtual QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filters) = 0;
  // suggestedPath names the folder and the file name offered.
  virtual QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                 const QString& filters) = 0;
  virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) = 0;
  // The print dialog for printer; true when the user chose to print (printer then holds the
  // choice).
  virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;

  // Answers every message box and modal dialog open now as the user's Cancel would (Cancel, No
  // where there is no Cancel; a dialog rejected); each returns once the event loop gets back to
  // it. True while one is open, answered or not yet returned.
  virtual bool CancelOpen() { return false; }

 protected:
  // What the user's Cancel answers a box of these buttons.
  static Answer CancelAnswer(Buttons buttons) {
    switch (buttons) {
      case Buttons::kOk: return Answer::kOk;
      case Buttons::kYesNo: return Answer::kNo;
      case Buttons::kOkCancel:
      case Buttons::kYesNoCancel: break;
    }
    return Answer::kCancel;
  }
};

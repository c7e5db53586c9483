#pragma once

#include <vector>

#include "vornedlg/prompt.h"

// The real prompt: Qt message boxes, QDialog::exec, QFileDialog and QPrintDialog.
class QtPrompt : public Prompt {
 public:
  Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                     std::optional<Answer> defaultAnswer = std::nullopt) override;
  int RunModal(QDialog& dialog) override;
  QString ChooseOpenFile(QWidget* parent, const QString& title, const QString& folder, const QString& filters) override;
  QString ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                         const QString& filters) override;
  QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) override;
  bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
  bool CancelOpen() override;

 private:
  // A message box or dialog being run, innermost last.
  struct Open {
    QDialog* dialog;
    bool cancelled = false;
  };
  class Opened;
  std::vector<Open*> open_;
};

#pragma once

#include "vornedlg/prompt.h"

// The real prompt: Qt message boxes and QDialog::exec.
class QtPrompt : public Prompt {
 public:
  Answer ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons) override;
  int RunModal(QDialog& dialog) override;
};

#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

#include "vornedlg/prompt.h"

// Answers message boxes and modal dialogs for tests and records what was asked.
class FakePrompt : public Prompt {
 public:
  Answer ShowMessage(QWidget*, const QString& text, Icon, Buttons) override {
    messages.push_back(text);
    return answer;
  }
  int RunModal(QDialog& dialog) override {
    ++modalRuns;
    dialog.show();
    if (onModal) onModal(dialog);
    dialog.hide();
    return QDialog::Accepted;
  }

  QStringList messages;
  Answer answer = Answer::kOk;
  int modalRuns = 0;
  std::function<void(QDialog&)> onModal;
};

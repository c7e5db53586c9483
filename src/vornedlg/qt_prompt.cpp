/*
 * Shows message boxes, dialogs, file choosers and the print dialog through Qt and turns Prompt's
 * enums into QMessageBox's and back. ShowMessage and RunModal keep an Opened on the stack while
 * exec runs its nested event loop, so open_ lists what is running. CancelOpen, called from inside
 * such a loop, marks the listed entries and rejects them; once exec returns, the mark outweighs
 * its result code. The file, folder and print choices are not listed, so CancelOpen does not reach
 * them.
 */
#include "vornedlg/qt_prompt.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

#include "vornedlg/ui_text.h"

namespace {

constexpr int kProductTitle = 673;

QMessageBox::Icon ToQt(Prompt::Icon icon) {
  switch (icon) {
    case Prompt::Icon::kInformation: return QMessageBox::Information;
    case Prompt::Icon::kWarning: return QMessageBox::Warning;
    case Prompt::Icon::kError: return QMessageBox::Critical;
    case Prompt::Icon::kQuestion: return QMessageBox::Question;
    case Prompt::Icon::kNone: break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(Prompt::Buttons buttons) {
  switch (buttons) {
    case Prompt::Buttons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Prompt::Buttons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case Prompt::Buttons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Prompt::Buttons::kOk: break;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButton ToQt(Prompt::Answer answer) {
  switch (answer) {
    case Prompt::Answer::kCancel: return QMessageBox::Cancel;
    case Prompt::Answer::kYes: return QMessageBox::Yes;
    case Prompt::Answer::kNo: return QMessageBox::No;
    case Prompt::Answer::kOk: break;
  }
  return QMessageBox::Ok;
}

}  // namespace

// Lists a box or dialog as open while it runs.
class QtPrompt::Opened {
 public:
  Opened(std::vector<Open*>& list, QDialog& dialog) : list_(list), open_{&dialog} { list_.push_back(&open_); }
  ~Opened() { std::erase(list_, &open_); }
  // The list holds the address of this object's own open_, so a copy would carry an entry that
  // CancelOpen never marks.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  bool Cancelled() const { return open_.cancelled; }

 private:
  std::vector<Open*>& list_;
  Open open_;
};

Prompt::Answer QtPrompt::ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons,
                                     std::optional<Answer> defaultAnswer) {
  QMessageBox box(ToQt(icon), UiText(kProductTitle), text, ToQt(buttons), parent);
  // Enter presses the focused button, not the default one: both must be the named answer.
  if (defaultAnswer) {
    box.setDefaultButton(ToQt(*defaultAnswer));
    // setDefaultButton does nothing for an answer this box has no button for; defaultButton() is
    // then null and the focus stays where Qt puts it.
    if (QPushButton* button = box.defaultButton()) button->setFocus();
  }
  const Opened opened(open_, box);
  const int result = box.exec();
  // reject() ends exec with 0, which the switch below would turn into kOk; the mark makes a
  // cancelled kYesNo box answer kNo instead.
  if (opened.Cancelled()) return CancelAnswer(buttons);
  switch (result) {
    case QMessageBox::Yes: return Answer::kYes;
    case QMessageBox::No: return Answer::kNo;
    case QMessageBox::Cancel: return Answer::kCancel;
    default: return Answer::kOk;
  }
}

int QtPrompt::RunModal(QDialog& dialog) {
  const Opened opened(open_, dialog);
  const int result = dialog.exec();
  return opened.Cancelled() ? static_cast<int>(QDialog::Rejected) : result;
}

bool QtPrompt::CancelOpen() {
  for (Open* open : open_) {
    // Already marked entries stay listed until their exec returns, so a caller may ask repeatedly;
    // a repeated call rejects only what was opened since.
    if (open->cancelled) continue;
    open->cancelled = true;
    open->dialog->reject();
  }
  return !open_.empty();
}

QString QtPrompt::ChooseOpenFile(QWidget* parent, const QString& title, const QString& folder, const QString& filters) {
  return QFileDialog::getOpenFileName(parent, title, folder, filters);
}

QString QtPrompt::ChooseSaveFile(QWidget* parent, const QString& title, const QString& suggestedPath,
                                 const QString& filters) {
  return QFileDialog::getSaveFileName(parent, title, suggestedPath, filters);
}

QString QtPrompt::ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, title, folder);
}

bool QtPrompt::ChoosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

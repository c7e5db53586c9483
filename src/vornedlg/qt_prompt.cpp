#include "vornedlg/qt_prompt.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>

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

}  // namespace

Prompt::Answer QtPrompt::ShowMessage(QWidget* parent, const QString& text, Icon icon, Buttons buttons) {
  QMessageBox box(ToQt(icon), UiText(kProductTitle), text, ToQt(buttons), parent);
  switch (box.exec()) {
    case QMessageBox::Yes: return Answer::kYes;
    case QMessageBox::No: return Answer::kNo;
    case QMessageBox::Cancel: return Answer::kCancel;
    default: return Answer::kOk;
  }
}

int QtPrompt::RunModal(QDialog& dialog) { return dialog.exec(); }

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

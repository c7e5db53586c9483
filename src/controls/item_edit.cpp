#include "controls/item_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

#include "controls/cell_text_check.h"
#include "controls/edit_list_ctrl.h"

CItemEdit::CItemEdit(CEditListCtrl* list, QWidget* parent, int kind, bool validates)
    : QLineEdit(parent), inputKind(kind), validate(validates), list_(list) {
  setObjectName(QString::number(kControlId));
}

void CItemEdit::OnKillFocus() {
  focusLossPending_ = false;
  if (validate && !IsCellTextValid(inputKind, text())) {
    if (list_) list_->ShowRejection(CellTextRejection(inputKind, CellCheckVoice::kEditor));
    return;
  }
  if (list_ && commit) list_->EndEdit(true);
  commit = false;
}

void CItemEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      commit = true;
      OnKillFocus();
      event->accept();
      return;
    case Qt::Key_Escape:
      commit = false;
      OnKillFocus();
      event->accept();
      return;
    case Qt::Key_Down:
      event->accept();
      return;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

// The check waits until the event that moved the focus is handled: when that was a click on
// the list, the list checks the text itself, and the user sees one message box, not two.
// Switching windows and opening popups (the message box among them) are no loss of focus.
void CItemEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
  if (!list_ || list_->IsPrompting()) return;
  focusLossPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (focusLossPending_ && !hasFocus()) OnKillFocus();
  });
}

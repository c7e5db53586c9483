#pragma once

#include <QLineEdit>
#include <QPointer>

class CEditListCtrl;

// The in-place editor of a CEditListCtrl cell. Enter commits; Escape keeps the editor open with
// its text; either first checks the text when the editor validates. Unlike a delegate's editor
// it never closes by itself on Escape or when it loses the focus.
class CItemEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kControlId = 32782;

  // parent is the list's viewport; inputKind is the edited cell's column.
  CItemEdit(CEditListCtrl* list, QWidget* parent, int kind, bool validates);

  // Ending with Enter: the loss of focus that follows commits.
  bool commit = false;
  const int inputKind;
  const bool validate;

  // The editor's loss of focus: checks the text (a rejected one keeps the editor open after
  // its message box) and commits when Enter asked for it.
  void OnKillFocus();
  // The list deals with the click that took the focus away, so the editor does not.
  void ForgetFocusLoss() { focusLossPending_ = false; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QPointer<CEditListCtrl> list_;
  bool focusLossPending_ = false;
};

#pragma once

#include <QKeyEvent>

// Enter and Escape, which the program's dialogs swallow: only their buttons and the close box
// end them. True when the key press was one of them (and is accepted).
inline bool SwallowDialogEndKey(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();
      return true;
    default:
      return false;
  }
}

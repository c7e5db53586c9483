#pragma once

// Drives pages the way a user does: finds controls by their numeric id, clicks cells, types
// into the open cell editor and picks context-menu entries by command id.
//
// Context menus must open with QMenu::popup(), never exec(): a test cannot answer a menu that
// blocks in its own event loop. Menu entries carry their command id as the QAction's
// objectName (or as its data()).
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QWidget>

#include "support/widget_test_app.h"

// The one widget of type T below root (or root itself) whose objectName is the id; null, with
// a test failure naming the id, when there is none or more than one.
template <class T = QWidget>
T* FindById(QWidget* root, int id) {
  const QString name = QString::number(id);
  QList<T*> found = root->findChildren<T*>(name);
  if (root->objectName() == name) {
    if (auto* self = qobject_cast<T*>(root)) found.prepend(self);
  }
  if (found.size() != 1) {
    ADD_FAILURE() << "control " << id << (found.isEmpty() ? " not found" : " found more than once") << " under "
                  << root->objectName().toStdString();
    return nullptr;
  }
  return found.front();
}

// Whether a widget with the id exists below root (for asserting that a control is absent).
inline bool HasId(QWidget* root, int id) { return !root->findChildren<QWidget*>(QString::number(id)).isEmpty(); }

// Whether the edit shows its whole text: the text is no wider than the room the edit's style
// leaves inside its frame and text margins (Qt's line edit keeps 2 more pixels each side).
inline bool ShowsWholeText(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins margins = edit->textMargins();
  constexpr int kInnerMargin = 2;
  const int room = contents.width() - margins.left() - margins.right() - 2 * kInnerMargin;
  return edit->fontMetrics().horizontalAdvance(edit->text()) <= room;
}

// Chooses the combo entry as a user does (a null combo does nothing): the selection changes and
// activated() fires.
inline void ChooseEntry(QComboBox* combo, int index) {
  if (combo == nullptr) return;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

// The texts of a combo's entries, in order.
inline QStringList EntriesOf(const QComboBox* combo) {
  QStringList names;
  for (int i = 0; combo != nullptr && i < combo->count(); ++i) names << combo->itemText(i);
  return names;
}

namespace widget_test_detail {

inline QPoint CellCenter(QAbstractItemView* view, int row, int column) {
  const QModelIndex index = view->model()->index(row, column);
  EXPECT_TRUE(index.isValid()) << "no cell " << row << ", " << column;
  view->scrollTo(index);
  return view->visualRect(index).center();
}

}  // namespace widget_test_detail

inline void ClickCell(QAbstractItemView* view, int row, int column) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, widget_test_detail::CellCenter(view, row, column));
  WaitForQueuedCalls();
}

inline void DoubleClickCell(QAbstractItemView* view, int row, int column) {
  const QPoint at = widget_test_detail::CellCenter(view, row, column);
  // QTest's double click sends no first press and release; a view starts its editor only on
  // the whole sequence, as a user makes it.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
  WaitForQueuedCalls();
}

// A right click on the cell: press and release of the right button, then the context-menu
// event that a real right click brings (it opens a CustomContextMenu view's menu).
inline void RightClickCell(QAbstractItemView* view, int row, int column) {
  const QPoint at = widget_test_detail::CellCenter(view, row, column);
  QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QApplication::sendEvent(view->viewport(), &event);
  WaitForQueuedCalls();
}

// The editor that a view has open now (a child of its viewport); null when none is open.
inline QWidget* OpenEditor(QAbstractItemView* view) {
  QWidget* editor = nullptr;
  for (QWidget* child : view->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible()) editor = child;
  }
  return editor;
}

// Types text into the view's open editor, replacing what it holds, then presses Enter (commit)
// or leaves the editor open. False, with a test failure, when no editor is open.
inline bool TypeIntoEditor(QAbstractItemView* view, const QString& text, bool commit = true) {
  QWidget* editor = OpenEditor(view);
  if (editor == nullptr) {
    ADD_FAILURE() << "no cell editor is open";
    return false;
  }
  QWidget* target = editor;
  if (auto* combo = qobject_cast<QComboBox*>(editor); combo != nullptr && !combo->isEditable()) {
    const int index = combo->findText(text);
    EXPECT_GE(index, 0) << "no entry " << text.toStdString() << " in the combo editor";
    combo->setCurrentIndex(index);
  } else {
    if (auto* line = editor->findChild<QLineEdit*>(); qobject_cast<QLineEdit*>(editor) == nullptr && line) target = line;
    if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) spin->selectAll();
    QTest::keyClicks(target, text);
  }
  if (commit) QTest::keyClick(target, Qt::Key_Return);
  WaitForQueuedCalls();
  return true;
}

// The popup menu open now; null when none is.
inline QMenu* OpenMenu() {
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) return menu;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible()) return menu;
  }
  return nullptr;
}

namespace widget_test_detail {

inline QAction* FindMenuAction(QMenu* menu, int commandId) {
  const QString name = QString::number(commandId);
  for (QAction* action : menu->actions()) {
    if (action->objectName() == name || (action->data().isValid() && action->data().toInt() == commandId)) return action;
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindMenuAction(sub, commandId)) return found;
    }
  }
  return nullptr;
}

}  // namespace widget_test_detail

// Triggers the entry with the command id in the open context menu (or one of its submenus) and
// closes the menu; false, with a test failure, when no menu is open, it has no such entry or
// the entry is disabled.
inline bool TriggerMenuCommand(int commandId) {
  QMenu* menu = OpenMenu();
  if (menu == nullptr) {
    ADD_FAILURE() << "no context menu is open for command " << commandId;
    return false;
  }
  QAction* action = widget_test_detail::FindMenuAction(menu, commandId);
  menu->close();
  if (action == nullptr || !action->isEnabled()) {
    ADD_FAILURE() << "menu command " << commandId << (action ? " is disabled" : " is not in the open menu");
    return false;
  }
  action->trigger();
  WaitForQueuedCalls();
  return true;
}

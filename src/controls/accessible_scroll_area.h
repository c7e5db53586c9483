#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

class QAbstractScrollArea;

// What a screen reader sees of a scroll area: its viewport, the scroll bars on show and the
// corner widget, as Qt gives them. Qt 6.4's own interface looks a child up by its index without
// checking it, so a screen reader asking by an index it learnt before a scroll bar was hidden
// made it read past its list and crash the program; here such an index has no child.
class AccessibleScrollArea final : public QAccessibleWidget {
 public:
  explicit AccessibleScrollArea(QAbstractScrollArea* area);

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;

 private:
  QAbstractScrollArea* Area() const;
  QWidgetList Children() const;
};

// Makes every plain scroll area answer through AccessibleScrollArea; once per process, before a
// screen reader can ask. Areas Qt gives an interface of their own (item views, text edits)
// keep theirs.
void InstallAccessibleScrollAreas();

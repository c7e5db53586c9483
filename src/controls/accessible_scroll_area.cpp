#include "controls/accessible_scroll_area.h"

#include <QAbstractScrollArea>
#include <QLatin1StringView>
#include <QScrollBar>

#include <mutex>

AccessibleScrollArea::AccessibleScrollArea(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

QAbstractScrollArea* AccessibleScrollArea::Area() const { return static_cast<QAbstractScrollArea*>(widget()); }

// A scroll bar is reached through the container Qt keeps it in, as Qt's own interface does.
QWidgetList AccessibleScrollArea::Children() const {
  QWidgetList children;
  const QAbstractScrollArea* area = Area();
  if (QWidget* viewport = area->viewport()) children.append(viewport);
  for (const QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
    if (bar != nullptr && bar->isVisible() && bar->parentWidget() != nullptr) children.append(bar->parentWidget());
  }
  if (QWidget* corner = area->cornerWidget(); corner != nullptr && corner->isVisible()) children.append(corner);
  return children;
}

int AccessibleScrollArea::childCount() const { return static_cast<int>(Children().size()); }

QAccessibleInterface* AccessibleScrollArea::child(int index) const {
  const QWidgetList children = Children();
  if (index < 0 || index >= children.size()) return nullptr;
  return QAccessible::queryAccessibleInterface(children.at(index));
}

int AccessibleScrollArea::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || child->object() == nullptr) return -1;
  return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
}

namespace {

// Qt asks the factories for each class of a widget, most derived first, the last installed
// first: answering for these two names takes exactly the areas Qt's scroll-area interface
// would have taken.
QAccessibleInterface* ScrollAreaFactory(const QString& className, QObject* object) {
  if (className != QLatin1StringView("QScrollArea") && className != QLatin1StringView("QAbstractScrollArea")) {
    return nullptr;
  }
  auto* area = qobject_cast<QAbstractScrollArea*>(object);
  return area != nullptr ? new AccessibleScrollArea(area) : nullptr;
}

}  // namespace

void InstallAccessibleScrollAreas() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&ScrollAreaFactory); });
}

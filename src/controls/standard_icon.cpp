/*
 * Keeps each icon from its first request; the style is not asked again for one already made.
 */
#include "controls/standard_icon.h"

#include <QApplication>

#include <map>

QIcon StandardIcon(QStyle::StandardPixmap icon) {
  static std::map<QStyle::StandardPixmap, QIcon> made;
  const auto found = made.find(icon);
  if (found != made.end()) return found->second;
  return made.emplace(icon, QApplication::style()->standardIcon(icon)).first->second;
}

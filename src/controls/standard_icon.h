#pragma once

#include <QIcon>
#include <QStyle>

// The application style's standard icon, made once for the program (on the user-interface
// thread): every view's pages ask for the same few icons, and each ask looks the icon theme up.
QIcon StandardIcon(QStyle::StandardPixmap icon);

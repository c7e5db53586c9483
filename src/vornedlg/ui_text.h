#pragma once

#include <QString>

// A user-interface text by string id in the chosen language (empty when no table has it).
QString UiText(int id);

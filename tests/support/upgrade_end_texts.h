#pragma once

#include <initializer_list>
#include <string>

#include "model/firmware/upgrade_text.h"

// The sentences of an upgrade's end, one after another as the end joins them.
inline std::string UpgradeEndTexts(std::initializer_list<unsigned> ids) {
  std::string text;
  for (const unsigned id : ids) text += (text.empty() ? "" : " ") + upgrade_text::Text(id);
  return text;
}

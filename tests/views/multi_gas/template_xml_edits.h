#pragma once

// Helpers of the multi-gas template tests: the texts of boxes by id, and elements and item
// values of a template document found and changed in place.
#include <gtest/gtest.h>

#include <QStringList>

#include <tinyxml2.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "vornedlg/ui_text.h"

namespace template_xml_edits {

inline QStringList Texts(std::initializer_list<int> ids) {
  QStringList texts;
  for (const int id : ids) texts << UiText(id);
  return texts;
}

using Names = std::vector<const char*>;

inline tinyxml2::XMLElement* Path(tinyxml2::XMLDocument& document, const Names& names) {
  tinyxml2::XMLElement* at = document.FirstChildElement("template");
  for (const char* name : names) at = at != nullptr ? at->FirstChildElement(name) : nullptr;
  return at;
}

// The value element of the item with the key below the element.
inline tinyxml2::XMLElement* Value(tinyxml2::XMLElement* parent, const char* key) {
  for (tinyxml2::XMLElement* item = parent->FirstChildElement("item"); item != nullptr;
       item = item->NextSiblingElement("item")) {
    const char* name = item->FirstChildElement("name")->GetText();
    if (name != nullptr && std::strcmp(name, key) == 0) return item->FirstChildElement("value");
  }
  ADD_FAILURE() << "no item " << key;
  static tinyxml2::XMLDocument scratch;
  return scratch.NewElement("value");
}

inline void Remove(tinyxml2::XMLDocument& document, const Names& names) {
  tinyxml2::XMLElement* element = Path(document, names);
  ASSERT_NE(element, nullptr);
  element->Parent()->DeleteChild(element);
}

}  // namespace template_xml_edits

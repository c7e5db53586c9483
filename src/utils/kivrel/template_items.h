#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "utils/kivrel/template_container.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
class XMLNode;
}  // namespace tinyxml2

// One `item` of a template section: <item><name>key</name><value>value</value></item>, both
// texts in the legacy 8-bit code page.
struct TemplateItem {
  std::string key;
  std::string value;
};
using TemplateItemList = std::vector<TemplateItem>;

// The XML of the multi-gas families' templates: a declaration, the root `template`, sections
// of items. Numbers are written and read in the C conventions whatever the desktop's locale,
// so that a template moves between desktops unchanged.
class TemplateItems {
 public:
  static constexpr const char* kRoot = "template";

  // A declaration `xml version="1.0"` and the root element, which is returned.
  static tinyxml2::XMLElement* NewDocument(tinyxml2::XMLDocument& document);
  // The element at a '/'-separated path below parent ("public/general"); the empty path is
  // parent itself. Section creates what is missing, Find gives null instead.
  static tinyxml2::XMLElement* Section(tinyxml2::XMLElement* parent, std::string_view path);
  static const tinyxml2::XMLElement* Find(const tinyxml2::XMLNode* parent, std::string_view path);
  // Below the document's root element: the root itself for the empty path.
  static const tinyxml2::XMLElement* FindInRoot(const tinyxml2::XMLDocument& document, std::string_view path);

  static void Add(tinyxml2::XMLElement* section, std::string_view key, std::string_view value);
  // "%d" / "%ld" and "%.2f" with a decimal point.
  static std::string Int(long long value);
  static std::string Float(double value);

  // The items of an element in document order; a missing `name` or `value` (or element) reads
  // as the empty text.
  static TemplateItemList Read(const tinyxml2::XMLElement* section);
  // A decimal as atoi reads it (leading blanks, a sign, digits; 0 without digits), held to int.
  static int ToInt(std::string_view value);
  // A decimal as atof reads it in the C locale ("1.50"; 0 without a number).
  static double ToFloat(std::string_view value);
  // Hexadecimal digits after the first two characters ("0x0000FFFE"), as strtoul reads them;
  // 0 without digits, all ones past 32 bits.
  static std::uint32_t HexAfterPrefix(std::string_view value);

  // "configuration pair: key <--> value not defined"; the value of a password key is withheld.
  static void LogUndefined(std::string_view key, std::string_view value);

  // The header test of a family whose templates serve the one instrument id they were saved
  // for (all 32 bits): 0 for that id, else the family's refusal text.
  static TemplateContainer::HeaderTest SameInstrumentId(std::uint32_t instrumentId, int refusalText);
};

/*
 * Builds and reads the item XML of the configuration templates and converts the item values
 * between text and numbers. Writers start with NewDocument, reach a section through Section, which
 * creates missing elements, and put pairs into it with Add. Readers take the other way: FindInRoot
 * or Find locates an element without changing the document, Read turns it into a list of pairs,
 * and ToInt, ToFloat and HexAfterPrefix decode the values. The functions keep no state between
 * calls.
 */
#include "utils/kivrel/template_items.h"

#include <glog/logging.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

// Splits off the first component of a '/'-separated path.
std::string_view Head(std::string_view& path) {
  // "public/general" gives "public" and leaves "general". Without a slash the whole text is the
  // head and the path becomes empty, which ends the loops in Section and Find.
  const std::size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  return head;
}

// std::from_chars does not skip leading blanks, so the number readers call this first. The cast
// matters because std::isspace is undefined for negative char values, which code page bytes above
// 127 can be.
std::string_view SkipBlanks(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) ++at;
  return text.substr(at);
}

std::string ChildText(const tinyxml2::XMLElement* item, const char* child) {
  const tinyxml2::XMLElement* element = item->FirstChildElement(child);
  // GetText is null for an element without text, and a std::string must not be built from null.
  const char* text = element != nullptr ? element->GetText() : nullptr;
  return text != nullptr ? std::string(text) : std::string();
}

}  // namespace

tinyxml2::XMLElement* TemplateItems::NewDocument(tinyxml2::XMLDocument& document) {
  document.InsertEndChild(document.NewDeclaration("xml version=\"1.0\""));
  return document.InsertEndChild(document.NewElement(kRoot))->ToElement();
}

tinyxml2::XMLElement* TemplateItems::Section(tinyxml2::XMLElement* parent, std::string_view path) {
  tinyxml2::XMLElement* at = parent;
  while (at != nullptr && !path.empty()) {
    const std::string name(Head(path));
    tinyxml2::XMLElement* child = at->FirstChildElement(name.c_str());
    // An existing child is reused, so repeated calls with one path collect their items in the same
    // element.
    at = child != nullptr ? child : at->InsertNewChildElement(name.c_str());
  }
  return at;
}

const tinyxml2::XMLElement* TemplateItems::Find(const tinyxml2::XMLNode* parent, std::string_view path) {
  if (parent == nullptr) return nullptr;
  if (path.empty()) return parent->ToElement();
  const tinyxml2::XMLElement* at = nullptr;
  while (parent != nullptr && !path.empty()) {
    const std::string name(Head(path));
    at = parent->FirstChildElement(name.c_str());
    // A missing component makes parent null, which ends the loop with a null result even when more
    // of the path is left.
    parent = at;
  }
  return at;
}

const tinyxml2::XMLElement* TemplateItems::FindInRoot(const tinyxml2::XMLDocument& document, std::string_view path) {
  return Find(document.FirstChildElement(kRoot), path);
}

void TemplateItems::Add(tinyxml2::XMLElement* section, std::string_view key, std::string_view value) {
  tinyxml2::XMLElement* item = section->InsertNewChildElement("item");
  item->InsertNewChildElement("name")->SetText(std::string(key).c_str());
  item->InsertNewChildElement("value")->SetText(std::string(value).c_str());
}

std::string TemplateItems::Int(long long value) { return std::to_string(value); }

std::string TemplateItems::Float(double value) {
  char text[64];
  // std::to_chars ignores the locale: 1.5 gives "1.50" on every desktop. A number needing more
  // than 64 characters gives "0.00".
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : std::string("0.00");
}

TemplateItemList TemplateItems::Read(const tinyxml2::XMLElement* section) {
  TemplateItemList items;
  if (section == nullptr) return items;
  for (const tinyxml2::XMLElement* item = section->FirstChildElement("item"); item != nullptr;
       item = item->NextSiblingElement("item")) {
    items.push_back({ChildText(item, "name"), ChildText(item, "value")});
  }
  return items;
}

int TemplateItems::ToInt(std::string_view value) {
  std::string_view text = SkipBlanks(value);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // The magnitude is read unsigned and wide, so the limits can be tested before narrowing.
  // "-2147483648" has a magnitude of INT_MAX + 1 and returns INT_MIN directly, as negating it as
  // an int would overflow. "+-5" gives 0, because an unsigned from_chars takes no sign.
  unsigned long long magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (end == text.data()) return 0;
  if (error == std::errc::result_out_of_range) return negative ? INT_MIN : INT_MAX;
  if (negative) return magnitude >= static_cast<unsigned long long>(INT_MAX) + 1 ? INT_MIN : -static_cast<int>(magnitude);
  return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(magnitude);
}

double TemplateItems::ToFloat(std::string_view value) {
  std::string_view text = SkipBlanks(value);
  // from_chars takes a minus but no plus.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (end == text.data()) return 0;
  if (error == std::errc::result_out_of_range) return 0;
  return number;
}

std::uint32_t TemplateItems::HexAfterPrefix(std::string_view value) {
  if (value.size() <= 2) return 0;
  const std::string_view digits = SkipBlanks(value.substr(2));
  // 64 bits let a value just past 32 bits be noticed instead of wrapping: "0x100000000" gives
  // UINT32_MAX.
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
  if (end == digits.data()) return 0;
  if (error == std::errc::result_out_of_range || number > UINT32_MAX) return UINT32_MAX;
  return static_cast<std::uint32_t>(number);
}

void TemplateItems::LogUndefined(std::string_view key, std::string_view value) {
  const bool secret = key.find("password") != std::string_view::npos;
  LOG(INFO) << "configuration pair: " << key << " <--> " << (secret ? std::string_view("(withheld)") : value)
            << " not defined";
}

TemplateContainer::HeaderTest TemplateItems::SameInstrumentId(std::uint32_t instrumentId, int refusalText) {
  // Both numbers are captured by value, so the returned test can outlive this call.
  return [instrumentId, refusalText](std::uint32_t headerId) { return headerId == instrumentId ? 0 : refusalText; };
}

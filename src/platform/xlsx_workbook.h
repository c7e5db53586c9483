#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook_reader.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

// An .xlsx workbook: a zip of XML parts tied together by relationship parts. Finds the first
// worksheet in the workbook's sheet order through the relationships (chart sheets are not
// worksheets) and reads one of its columns, with shared, inline and formula strings.
class XlsxWorkbook {
 public:
  // Largest text of one cell or shared string, in bytes (Excel allows 32767 characters).
  static constexpr std::size_t kMaxTextBytes = 32767 * 4;

  // Hands out a part by name (the zip archive's ReadPart); nothing with an empty *error for a
  // part the package does not have.
  using PartReader = std::function<std::optional<std::string>(const std::string&, std::string*)>;

  explicit XlsxWorkbook(PartReader readPart) : readPart_(std::move(readPart)) {}

  WorkbookColumn ReadColumn(std::uint32_t column, std::uint32_t firstRow);

 private:
  struct Relationship {
    std::string type;
    std::string target;  // part name, resolved
  };
  using Relationships = std::map<std::string, Relationship>;

  // The part parsed as XML; false with *error set when it is malformed, or missing unless it
  // may be.
  bool LoadPart(const std::string& name, tinyxml2::XMLDocument& document, std::string* error,
                bool mayBeMissing = false);
  // The relationships of a part ("" for the package's own); none when it has no such part.
  std::optional<Relationships> LoadRelationships(const std::string& part, std::string* error);
  bool LoadSharedStrings(const std::string& part, std::string* error);
  bool ReadSheet(const std::string& part, std::uint32_t column, std::uint32_t firstRow,
                 WorkbookColumn& out);
  bool ReadCell(const tinyxml2::XMLElement& cell, WorkbookCell& out, std::string* error) const;

  PartReader readPart_;
  std::vector<std::string> sharedStrings_;
};

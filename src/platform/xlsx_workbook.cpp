/*
 * Reads one column of the first worksheet in an .xlsx package by following relationships from part
 * to part. ReadColumn finds the workbook part through the root relationships, picks the sheet from
 * the workbook's list, loads the shared strings and then has ReadSheet walk the rows. The shared
 * strings must be in sharedStrings_ before ReadSheet runs, because ReadCell looks up string
 * indexes there. LoadPart fetches a part, bounds its tags and parses it for the other methods. A
 * failure comes back as false or an empty optional with a reason in the error text, which
 * ReadColumn returns inside the WorkbookColumn.
 */
#include "platform/xlsx_workbook.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

using tinyxml2::XMLElement;

// Part names carry no leading '/', the same form that ResolveTarget returns, so both kinds go to
// readPart_ unchanged.
constexpr char kRootRelationships[] = "_rels/.rels";
constexpr char kDefaultWorkbook[] = "xl/workbook.xml";
// Most tags a part may hold: the parsed tree takes about a hundred bytes per element.
constexpr std::size_t kMaxTagsPerPart = 2'000'000;

// Element names may carry any namespace prefix ("x:row").
std::string_view LocalName(const char* name) {
  // The result is a view into the name passed in, so it must not outlive the document that owns
  // the name.
  std::string_view n(name);
  const std::size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool Is(const XMLElement& element, std::string_view localName) {
  return LocalName(element.Name()) == localName;
}

// The attribute of that local name; `prefixed` asks for one in a namespace ("r:id").
const char* Attribute(const XMLElement& element, std::string_view localName, bool prefixed) {
  for (const auto* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
    const std::string_view name(a->Name());
    const bool hasPrefix = name.find(':') != std::string_view::npos;
    // Prefixes are not resolved to namespaces: with `prefixed` set, "id" matches "r:id" under
    // whatever prefix the writer chose, but not a plain "id".
    if (hasPrefix == prefixed && LocalName(a->Name()) == localName) return a->Value();
  }
  return nullptr;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The folder of a part name with its trailing '/', "" at the root.
std::string FolderOf(const std::string& part) {
  // "xl/workbook.xml" gives "xl/". Keeping the slash lets callers append a name directly, at the
  // root as well.
  const std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target as a part name: absolute from the package root, or relative to the
// source part's folder, with "." and ".." taken out.
std::string ResolveTarget(const std::string& sourceFolder, std::string_view target) {
  std::string path = target.starts_with('/') ? std::string(target.substr(1))
                                             : sourceFolder + std::string(target);
  std::vector<std::string> segments;
  std::size_t start = 0;
  // The last segment ends at path.size(), which puts start one past it and ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so a target cannot climb above the package
      // root: folder "xl/" with "../../a.xml" gives "a.xml".
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string resolved;
  for (const std::string& segment : segments) {
    if (!resolved.empty()) resolved += '/';
    resolved += segment;
  }
  return resolved;
}

// The text of a string item: its own <t>, or the <t> of each rich-text run <r>; phonetic
// runs (<rPh>) are not part of the text.
bool ItemText(const XMLElement& item, std::string& text) {
  text.clear();
  for (const XMLElement* child = item.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    // Stays null for children that are neither <t> nor <r>, which keeps phonetic runs out of the
    // text.
    const XMLElement* t = nullptr;
    if (Is(*child, "t")) {
      t = child;
    } else if (Is(*child, "r")) {
      for (t = child->FirstChildElement(); t != nullptr && !Is(*t, "t");
           t = t->NextSiblingElement()) {
      }
    }
    if (t != nullptr && t->GetText() != nullptr) text += t->GetText();
    // Tested after each piece, so a long item stops growing early instead of being put together in
    // full first.
    if (text.size() > XlsxWorkbook::kMaxTextBytes) return false;
  }
  return true;
}

// "C12" into column 3 and row 12; false for anything else or beyond Excel's bounds.
bool ParseReference(std::string_view ref, std::uint32_t& column, std::uint32_t& row) {
  std::size_t i = 0;
  std::uint32_t c = 0;
  // Letters are base-26 digits running from 1 to 26: "AA" is 1 * 26 + 1 = 27 and "XFD" is (24 * 26
  // + 6) * 26 + 4 = 16384. After three letters the loop stops, and a fourth then fails the number
  // parse below.
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) {
    c = c * 26 + static_cast<std::uint32_t>(ref[i] - 'A' + 1);
    ++i;
  }
  std::uint32_t r = 0;
  const auto [end, ec] = std::from_chars(ref.data() + i, ref.data() + ref.size(), r);
  // The number must run to the end of the text, so "C", "12" and "C12x" are refused. The outputs
  // are written after the checks and keep their old values on failure.
  if (i == 0 || ec != std::errc() || end != ref.data() + ref.size()) return false;
  if (c > WorkbookReader::kMaxColumns || r == 0 || r > WorkbookReader::kMaxRows) return false;
  column = c;
  row = r;
  return true;
}

// Accepts plain decimal digits from 1 to kMaxRows and nothing around them; a sign or a space
// fails. On failure row is left as it was.
bool ParseRowNumber(const char* text, std::uint32_t& row) {
  const std::string_view s(text);
  std::uint32_t r = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), r);
  if (ec != std::errc() || end != s.data() + s.size() || r == 0 || r > WorkbookReader::kMaxRows) {
    return false;
  }
  row = r;
  return true;
}

// Looks at direct children and returns the first match, or null when there is none.
const XMLElement* Child(const XMLElement& parent, std::string_view localName) {
  for (const XMLElement* child = parent.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    if (Is(*child, localName)) return child;
  }
  return nullptr;
}

// A missing element and an empty one both give "", so callers that must tell them apart have to
// test the pointer, as ReadCell does.
std::string ElementText(const XMLElement* element) {
  return element != nullptr && element->GetText() != nullptr ? element->GetText() : "";
}

}  // namespace

bool XlsxWorkbook::LoadPart(const std::string& name, tinyxml2::XMLDocument& document,
                            std::string* error, bool mayBeMissing) {
  // Clearing first makes an empty error after a failure mean one thing: the part is missing and
  // was allowed to be. LoadRelationships and ReadColumn rely on that.
  error->clear();
  const std::optional<std::string> content = readPart_(name, error);
  if (!content) {
    if (error->empty() && !mayBeMissing) *error = "part " + name + " is missing";
    return false;
  }
  // Counted before parsing, because the tree costs far more memory than the text. Closing tags
  // count too, so <v>1</v> takes two of the allowance and the element count stays below the limit.
  if (static_cast<std::size_t>(std::count(content->begin(), content->end(), '<')) > kMaxTagsPerPart) {
    *error = "part " + name + " holds more cells than the import reads";
    return false;
  }
  // A document may parse without having a root element; refusing it here lets callers use
  // RootElement() without a test.
  if (document.Parse(content->data(), content->size()) != tinyxml2::XML_SUCCESS ||
      document.RootElement() == nullptr) {
    *error = "part " + name + " is not well-formed XML";
    return false;
  }
  return true;
}

// Gives no value with an empty error when the part has no relationships, and no value with a
// reason when they could not be read. External targets are left out, since they do not name parts
// of the package.
std::optional<XlsxWorkbook::Relationships> XlsxWorkbook::LoadRelationships(
    const std::string& part, std::string* error) {
  const std::string folder = FolderOf(part);
  // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels". Targets inside are
  // still relative to "xl/", not to the _rels folder.
  const std::string name =
      part.empty() ? kRootRelationships : folder + "_rels/" + part.substr(folder.size()) + ".rels";
  tinyxml2::XMLDocument document;
  if (!LoadPart(name, document, error, true)) return std::nullopt;
  Relationships relationships;
  for (const XMLElement* r = document.RootElement()->FirstChildElement(); r != nullptr;
       r = r->NextSiblingElement()) {
    const char* id = r->Attribute("Id");
    const char* type = r->Attribute("Type");
    const char* target = r->Attribute("Target");
    const char* mode = r->Attribute("TargetMode");
    if (!Is(*r, "Relationship") || id == nullptr || type == nullptr || target == nullptr) continue;
    if (mode != nullptr && std::strcmp(mode, "External") == 0) continue;
    // When an id is repeated, the later entry replaces the earlier one.
    relationships[id] = {type, ResolveTarget(folder, target)};
  }
  return relationships;
}

// Cells refer to a shared string by its position, so the order of the <si> items must be kept.
bool XlsxWorkbook::LoadSharedStrings(const std::string& part, std::string* error) {
  tinyxml2::XMLDocument document;
  if (!LoadPart(part, document, error)) return false;
  std::string text;
  for (const XMLElement* item = document.RootElement()->FirstChildElement(); item != nullptr;
       item = item->NextSiblingElement()) {
    if (!Is(*item, "si")) continue;
    if (!ItemText(*item, text)) {
      *error = "a shared string is longer than a cell may hold";
      return false;
    }
    // An empty item is stored too; skipping it would shift the index of the strings after it.
    sharedStrings_.push_back(text);
  }
  return true;
}

// Fills the kind and the value that goes with it, and leaves cell.row to ReadSheet. Bad cell
// content becomes an error cell and reading goes on; false is kept for text over the size limit,
// which ends the whole import.
bool XlsxWorkbook::ReadCell(const XMLElement& cell, WorkbookCell& out, std::string* error) const {
  // A cell without a type attribute is numeric.
  const std::string_view type = cell.Attribute("t") != nullptr ? cell.Attribute("t") : "n";
  const XMLElement* value = Child(cell, "v");
  const std::string v = ElementText(value);
  if (type == "s") {
    std::size_t index = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), index);
    // An index that is empty, has trailing characters or lies past the end of the table is treated
    // as a missing string.
    if (ec != std::errc() || end != v.data() + v.size() || index >= sharedStrings_.size()) {
      out.kind = WorkbookCell::Kind::kError;  // no such string: Excel shows #REF!
      out.text = "#REF!";
      return true;
    }
    out.kind = WorkbookCell::Kind::kText;
    out.text = sharedStrings_[index];
  } else if (type == "str") {  // a formula's text result
    out.kind = WorkbookCell::Kind::kText;
    out.text = v;
  } else if (type == "inlineStr") {
    out.kind = WorkbookCell::Kind::kText;
    const XMLElement* is = Child(cell, "is");
    if (is != nullptr && !ItemText(*is, out.text)) {
      *error = "a cell text is longer than a cell may hold";
      return false;
    }
  } else if (type == "b") {
    out.kind = WorkbookCell::Kind::kBoolean;
    out.number = v == "1" ? 1 : 0;
  } else if (type == "e") {
    out.kind = WorkbookCell::Kind::kError;
    out.text = v;
  } else if (value == nullptr) {
    out.kind = WorkbookCell::Kind::kEmpty;
  } else {  // "n", and "d": a date is a number to the spreadsheet program
    out.kind = WorkbookCell::Kind::kNumber;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out.number);
    // The whole text must be a number that fits: "12abc" and an empty <v> both become #VALUE!.
    if (type == "n" && (ec != std::errc() || end != v.data() + v.size())) {
      out.kind = WorkbookCell::Kind::kError;
      out.text = "#VALUE!";
    }
  }
  // Shared and inline strings were already bounded by ItemText; this catches formula results and
  // error texts, which come straight from <v>.
  if (out.text.size() > kMaxTextBytes) {
    *error = "a cell text is longer than a cell may hold";
    return false;
  }
  return true;
}

// Walks the rows in file order and collects the cells of one column from firstRow on. Cells of
// other columns are not decoded, but their references are still parsed, because positions and
// lastRow depend on them.
bool XlsxWorkbook::ReadSheet(const std::string& part, std::uint32_t column,
                             std::uint32_t firstRow, WorkbookColumn& out) {
  tinyxml2::XMLDocument document;
  if (!LoadPart(part, document, &out.error)) return false;
  const XMLElement* data = Child(*document.RootElement(), "sheetData");
  if (data == nullptr) return true;  // an empty sheet
  std::uint32_t rowNumber = 0;
  for (const XMLElement* row = data->FirstChildElement(); row != nullptr;
       row = row->NextSiblingElement()) {
    if (!Is(*row, "row")) continue;
    // A row without a number follows the one before.
    const char* r = row->Attribute("r");
    // rowNumber carries over between rows: after a row numbered 7, a row without a number becomes
    // 8. Both ways of getting the number are held to kMaxRows.
    if (r != nullptr ? !ParseRowNumber(r, rowNumber) : ++rowNumber > WorkbookReader::kMaxRows) {
      out.error = "a row number is out of range";
      return false;
    }
    std::uint32_t cellColumn = 0;
    for (const XMLElement* c = row->FirstChildElement(); c != nullptr;
         c = c->NextSiblingElement()) {
      if (!Is(*c, "c")) continue;
      // A full reference overrides the row number, so the cell's own "C12" decides where it
      // belongs.
      std::uint32_t cellRow = rowNumber;
      const char* ref = c->Attribute("r");
      // A cell without a reference follows the one before in its row.
      if (ref != nullptr ? !ParseReference(ref, cellColumn, cellRow)
                         : ++cellColumn > WorkbookReader::kMaxColumns) {
        out.error = "a cell reference is out of range";
        return false;
      }
      // Done before the filter below, so lastRow covers the whole sheet and not just the requested
      // column.
      out.lastRow = std::max(out.lastRow, cellRow);
      if (cellColumn != column || cellRow < firstRow) continue;
      WorkbookCell cell;
      cell.row = cellRow;
      if (!ReadCell(*c, cell, &out.error)) return false;
      out.cells.push_back(std::move(cell));
    }
    // A row without cells still counts towards lastRow.
    out.lastRow = std::max(out.lastRow, rowNumber);
  }
  // The file may list rows out of order. The stable sort puts them in row order and keeps repeated
  // cells of one row in the order they were read.
  std::stable_sort(out.cells.begin(), out.cells.end(),
                   [](const WorkbookCell& a, const WorkbookCell& b) { return a.row < b.row; });
  return true;
}

WorkbookColumn XlsxWorkbook::ReadColumn(std::uint32_t column, std::uint32_t firstRow) {
  WorkbookColumn out;
  // The package's relationships name the workbook part; older writers only use the default.
  std::string workbookPart = kDefaultWorkbook;
  // No value with an empty error means the package has no root relationships, and the default name
  // stands. With a reason in the error the read stops here.
  if (const auto root = LoadRelationships("", &out.error)) {
    for (const auto& [id, r] : *root) {
      if (EndsWith(r.type, "/officeDocument")) workbookPart = r.target;
    }
  } else if (!out.error.empty()) {
    return out;
  }
  const auto relationships = LoadRelationships(workbookPart, &out.error);
  if (!relationships) {
    if (out.error.empty()) out.error = "the workbook has no relationships";
    return out;
  }
  tinyxml2::XMLDocument workbook;
  if (!LoadPart(workbookPart, workbook, &out.error)) return out;

  // The first sheet in the workbook's order that is a worksheet.
  std::string sheetPart;
  const XMLElement* sheets = Child(*workbook.RootElement(), "sheets");
  for (const XMLElement* sheet = sheets != nullptr ? sheets->FirstChildElement() : nullptr;
       sheet != nullptr && sheetPart.empty(); sheet = sheet->NextSiblingElement()) {
    // The sheet names its part indirectly: r:id is the key into the workbook's relationships.
    const char* id = Attribute(*sheet, "id", true);
    if (!Is(*sheet, "sheet") || id == nullptr) continue;
    const auto found = relationships->find(id);
    // Compares the end of the type, since the leading part of the URI differs between the
    // transitional and strict forms of the format.
    if (found != relationships->end() && EndsWith(found->second.type, "/worksheet")) {
      sheetPart = found->second.target;
    }
  }
  if (sheetPart.empty()) {
    out.error = "the workbook has no worksheet";
    return out;
  }
  for (const auto& [id, r] : *relationships) {
    // A workbook without shared strings is fine: the table stays empty and this loop loads
    // nothing.
    if (EndsWith(r.type, "/sharedStrings") && !LoadSharedStrings(r.target, &out.error)) return out;
  }
  // Cells collected before the failure are dropped, so a caller does not take part of a column for
  // the whole.
  if (!ReadSheet(sheetPart, column, firstRow, out)) out.cells.clear();
  return out;
}

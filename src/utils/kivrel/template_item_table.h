#pragma once

#include <tinyxml2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/kivrel/template_items.h"

// The item tables of the configuration templates. A family describes its template as rows:
// each row names its section, its key, when it is written, how its value is written and how a
// loaded value is applied. One table then writes the family's sections in row order and applies
// a section's items as they stand in the file; the records of repeated elements (sensors,
// summary rows, user gases) are decoded by TemplateRecordDecoder with tables of the same kind.
//
// How a family adds its template:
//  1. a Context the rows read from and apply to (the view, or a small struct holding its page and
//     model; a sensor row's context also carries the page index);
//  2. a static table, rows in the document order of the file, for example
//       {"public/general", "sync_time", nullptr, WriteSyncTime, LoadSyncTime}
//     with plain functions (captureless lambdas): a condition (null: always written), a writer
//     returning the 8-bit value (TemplateItems::Int/Float for numbers; null: never written) and
//     a loader (null: accepted and ignored; false refuses the item, the loader shows why);
//  3. its rules: the header test (TemplateItems::SameInstrumentId with the family's refusal
//     text) and, per section, a TemplateSectionRule (its failure text, whether it may be
//     missing); whether a refusal stops the load or the load goes on is the family's walk;
//  4. save: TemplateItems::NewDocument, table.Write(root, context), then the repeated elements;
//     load: TemplateFile::Load with the header test; in the walk, decode the records first
//     (TemplateRecordDecoder), then ApplySection per rule, records to the pages last.
// Numbers are written and read in the C conventions (TemplateItems), whatever the desktop's.

template <class Context>
struct TemplateItemRow {
  using Condition = bool (*)(const Context&);
  using Writer = std::string (*)(const Context&);
  using Loader = bool (*)(Context&, const std::string& value);

  const char* section;  // '/'-separated path below the element written into; "" that element
  const char* key;
  Condition condition;  // written only when it holds; null: always
  Writer writer;        // the value in the legacy code page; null: the row is only read
  Loader loader;        // null: accepted and ignored; false: the item is refused
};

// What happens to a key no row of the section knows.
enum class TemplateUnknownKey { kLog, kIgnore };

// How a family treats one section on load: where it is (below the root), the UI text shown when
// it fails, and whether a missing section passes.
struct TemplateSectionRule {
  const char* section;
  int failText = 0;
  bool optional = false;
};

template <class Context>
class TemplateItemTable {
 public:
  using Row = TemplateItemRow<Context>;

  explicit TemplateItemTable(std::vector<Row> rows) : rows_(std::move(rows)) {}

  const std::vector<Row>& Rows() const { return rows_; }

  // Every row whose condition holds, in table order, into its section below element; a section
  // is created at its first item, so sections stand in the order of their first rows.
  void Write(tinyxml2::XMLElement* element, const Context& context) const {
    for (const Row& row : rows_) WriteRow(element, row, context);
  }
  // Only the rows of one section.
  void WriteSection(tinyxml2::XMLElement* element, std::string_view section, const Context& context) const {
    for (const Row& row : rows_) {
      if (section == row.section) WriteRow(element, row, context);
    }
  }

  // The first row of the section with the key; null when none.
  const Row* Find(std::string_view section, std::string_view key) const {
    for (const Row& row : rows_) {
      if (section == row.section && key == row.key) return &row;
    }
    return nullptr;
  }
  // The first row with the key, whatever its section.
  const Row* FindAnywhere(std::string_view key) const {
    for (const Row& row : rows_) {
      if (key == row.key) return &row;
    }
    return nullptr;
  }

  // One item through the section's row for its key: false only when its loader refuses it.
  bool ApplyItem(std::string_view section, const TemplateItem& item, Context& context,
                 TemplateUnknownKey unknown = TemplateUnknownKey::kLog) const {
    const Row* row = Find(section, item.key);
    if (row == nullptr) {
      if (unknown == TemplateUnknownKey::kLog) TemplateItems::LogUndefined(item.key, item.value);
      return true;
    }
    return row->loader == nullptr || row->loader(context, item.value);
  }
  // The items in file order; the first refused item ends the section with false.
  bool Apply(std::string_view section, const TemplateItemList& items, Context& context,
             TemplateUnknownKey unknown = TemplateUnknownKey::kLog) const {
    for (const TemplateItem& item : items) {
      if (!ApplyItem(section, item, context, unknown)) return false;
    }
    return true;
  }
  // The section of the document as the rule says: a missing one passes only when optional, one
  // without items fails, otherwise Apply. The caller shows rule.failText on false.
  bool ApplySection(const tinyxml2::XMLDocument& document, const TemplateSectionRule& rule, Context& context,
                    TemplateUnknownKey unknown = TemplateUnknownKey::kLog) const {
    const tinyxml2::XMLElement* section = TemplateItems::FindInRoot(document, rule.section);
    if (section == nullptr) return rule.optional;
    const TemplateItemList items = TemplateItems::Read(section);
    if (items.empty()) return false;
    return Apply(rule.section, items, context, unknown);
  }

 private:
  static void WriteRow(tinyxml2::XMLElement* element, const Row& row, const Context& context) {
    if (row.writer == nullptr || (row.condition != nullptr && !row.condition(context))) return;
    TemplateItems::Add(TemplateItems::Section(element, row.section), row.key, row.writer(context));
  }

  std::vector<Row> rows_;
};

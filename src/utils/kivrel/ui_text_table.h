#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utils/kivrel/ui_language.h"

// The user-interface texts of one language by string id, read from a text resource of lines
// "id<TAB>text" (UTF-8; '#' starts a comment line; the text escapes \t, \n, \r and \\).
class UiTextTable {
 public:
  UiTextTable() = default;

  // Reads a resource. A line without a tab, with a bad id or with an id seen before is logged
  // and skipped; badLines (when given) receives how many were skipped. Empty texts are left
  // out so that a translation may list an id it has not translated yet.
  static UiTextTable Parse(std::string_view resource, std::size_t* badLines = nullptr);

  // The table linked into the program for the language, parsed on first use.
  static const UiTextTable& Embedded(UiLanguage language);

  // The text of the id; null when the table has none.
  const std::string* Find(unsigned id) const;

  std::size_t Size() const { return texts_.size(); }
  std::vector<unsigned> Ids() const;

 private:
  std::unordered_map<unsigned, std::string> texts_;
};

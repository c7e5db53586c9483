// Workbook reading over untrusted bytes: whole zip archives, and XML parts placed in a package
// (input starting with 'P' is an archive; otherwise the parts workbook, workbook relationships,
// sheet and shared strings, separated by NUL bytes). Each column read goes through the text the
// workbook helper hands back, and reads back as it was.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/workbook_reader.h"
#include "platform/xlsx_workbook.h"
#include "workbook_transfer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.empty() && bytes.front() == 'P') {
    CheckTransfer(WorkbookReader::ReadXlsxColumn(bytes, 3, 2));
    return 0;
  }
  static const char* const kNames[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                       "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"};
  std::map<std::string, std::string> parts;
  std::size_t start = 0;
  for (const char* name : kNames) {
    if (start > bytes.size()) break;
    std::size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    parts[name] = std::string(bytes.substr(start, end - start));
    start = end + 1;
  }
  XlsxWorkbook workbook([&parts](const std::string& name, std::string*) -> std::optional<std::string> {
    const auto found = parts.find(name);
    if (found == parts.end()) return std::nullopt;
    return found->second;
  });
  CheckTransfer(workbook.ReadColumn(3, 2));
  return 0;
}

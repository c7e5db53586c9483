// Random text as the workbook helper's reply, which the program checks before it uses a cell: a
// column within the sheet's bounds, rows rising, texts no longer than a cell holds, or a reason;
// and a column taken reads back the same from its own text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/workbook_reader.h"
#include "platform/workbook_transfer.h"
#include "workbook_transfer_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const WorkbookColumn column = WorkbookTransfer::Decode(text);
  if (!column.Ok()) {
    if (!column.cells.empty()) std::abort();
    return 0;
  }
  if (column.lastRow > WorkbookReader::kMaxRows) std::abort();
  std::uint32_t after = 0;
  for (const WorkbookCell& cell : column.cells) {
    if (cell.row <= after || cell.row > column.lastRow) std::abort();
    if (cell.text.size() > WorkbookTransfer::kMaxCellBytes) std::abort();
    after = cell.row;
  }
  CheckTransfer(column);
  return 0;
}

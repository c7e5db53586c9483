#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/workbook_reader.h"
#include "platform/workbook_transfer.h"

// A column as the workbook helper hands it to the program: its text, read back, is the column
// itself or a refusal (a cell the text cannot carry, such as a text of invalid UTF-8), never a
// column that differs.
inline void CheckTransfer(const WorkbookColumn& column) {
  const WorkbookColumn back = WorkbookTransfer::Decode(WorkbookTransfer::Encode(column));
  if (!back.Ok() || !column.Ok()) {
    if (back.Ok()) std::abort();  // a refusal never comes back as a column
    return;
  }
  if (back.lastRow != column.lastRow || back.cells.size() != column.cells.size()) std::abort();
  for (std::size_t i = 0; i < column.cells.size(); ++i) {
    const WorkbookCell& a = column.cells[i];
    const WorkbookCell& b = back.cells[i];
    if (a.row != b.row || a.kind != b.kind || a.text != b.text) std::abort();
    if (std::memcmp(&a.number, &b.number, sizeof a.number) != 0 && a.number != b.number) std::abort();
  }
}

#pragma once

#include <QString>

// The checks of the cell-cursor list's columns: column 0 a gas name, columns 1 to 3 a decimal
// value, columns 4 to 8 a whole number, columns 9 and above anything. An empty text passes.
bool IsCellTextValid(int column, const QString& text);

// Who rejects a text: the list and its in-place editor word the digit message differently.
enum class CellCheckVoice { kList, kEditor };

// The message box text for a rejected text of the column; empty for columns without a check.
QString CellTextRejection(int column, CellCheckVoice voice);

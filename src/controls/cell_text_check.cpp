/*
 * Checks a table cell's text by the rule of its column and supplies the message for a rejected
 * text. Both functions sort the column through KindOf, so a rule and its message stay paired.
 */
#include "controls/cell_text_check.h"

#include "protocol/check_valid.h"
#include "vornedlg/ui_text.h"

namespace {

enum class ColumnKind { kName, kDecimal, kDigits, kFree };

// Columns up to 0 hold names, 1 to 3 decimals and 4 to 8 digits; from 9 on any text is valid and
// the rejection message is empty.
ColumnKind KindOf(int column) {
  if (column <= 0) return ColumnKind::kName;
  if (column <= 3) return ColumnKind::kDecimal;
  if (column <= 8) return ColumnKind::kDigits;
  return ColumnKind::kFree;
}

constexpr int kNameErrorText = 580;
constexpr int kFloatErrorText = 581;
constexpr int kDigitErrorText = 582;
// The editor has always shown its own spelling of the digit message.
constexpr char kEditorDigitError[] = "Input erro,\nMust input digit charactor!";

}  // namespace

bool IsCellTextValid(int column, const QString& text) {
  const std::string utf8 = text.toStdString();
  switch (KindOf(column)) {
    case ColumnKind::kName:
      return CheckNameText24(utf8) == check_code::kValid;
    case ColumnKind::kDecimal:
      return CheckDecimalText(utf8) == check_code::kValid;
    case ColumnKind::kDigits:
      return CheckDigits10(utf8) == check_code::kValid;
    case ColumnKind::kFree:
      break;
  }
  return true;
}

QString CellTextRejection(int column, CellCheckVoice voice) {
  switch (KindOf(column)) {
    case ColumnKind::kName:
      return UiText(kNameErrorText);
    case ColumnKind::kDecimal:
      return UiText(kFloatErrorText);
    case ColumnKind::kDigits:
      // The voice matters only for digit columns; the other kinds give the same message to both.
      return voice == CellCheckVoice::kEditor ? QString::fromLatin1(kEditorDigitError) : UiText(kDigitErrorText);
    case ColumnKind::kFree:
      break;
  }
  return {};
}

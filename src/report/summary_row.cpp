/*
 * Hands out a summary row's texts as views in display order, and cuts a text to a byte limit
 * before it is stored in a row.
 */
#include "report/summary_row.h"

#include "platform/legacy_code_page.h"

std::string FitRowText(std::string_view text, std::size_t capacity) {
  if (text.size() <= capacity) return std::string(text);
  return LegacyCodePage::Configured().CutLegacy(text, capacity);
}

std::array<std::string_view, kSummaryShownFields> ShownFields(const SummaryRow& row) {
  // The views point into row, so they must not outlive it.
  return {RowText(row.Date),       RowText(row.Time),        RowText(row.Operation),  RowText(row.DockSN),
          RowText(row.Location),   RowText(row.DockFW),      RowText(row.GasLot),     RowText(row.DetectorSN),
          RowText(row.DetectorFW), RowText(row.SensorNames), RowText(row.Result),     RowText(row.SensorResults),
          RowText(row.Buzzer),     RowText(row.Led)};
}

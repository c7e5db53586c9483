#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// One line of the bump and calibration summary: fixed 8-bit texts in the legacy code page, each
// ended by NUL, as the summary list shows them and the CSV export writes them.
struct SummaryRow {
  std::array<char, 12> Date{};
  std::array<char, 10> Time{};
  std::array<char, 16> Operation{};
  std::array<char, 16> DockSN{};
  std::array<char, 16> DockFW{};
  std::array<char, 32> Location{};
  std::array<char, 65> GasLot{};
  std::array<char, 16> DetectorSN{};
  std::array<char, 16> DetectorFW{};
  std::array<char, 68> SensorNames{};
  std::array<std::array<char, 16>, 4> SensorName{};
  std::array<char, 11> Result{};
  std::array<char, 48> SensorResults{};
  std::array<std::array<char, 11>, 4> SensorResult{};
  std::array<char, 11> Buzzer{};
  std::array<char, 11> Led{};
};
static_assert(sizeof(SummaryRow) == 456, "the summary row keeps its 456-byte layout");

// The number of texts a summary line shows after its index.
inline constexpr std::size_t kSummaryShownFields = 14;

// The text of a field up to its NUL.
template <std::size_t N>
std::string_view RowText(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return {field.data(), n};
}

// Cuts text to what the field holds (on a character boundary of the legacy code page).
std::string FitRowText(std::string_view text, std::size_t capacity);

// Puts text into the field, cut to its capacity, the rest zero.
template <std::size_t N>
void SetRowText(std::array<char, N>& field, std::string_view text) {
  const std::string fitted = FitRowText(text, N - 1);
  field.fill('\0');
  fitted.copy(field.data(), fitted.size());
}

// The fourteen texts in the order of the list's columns 1 to 14 and the CSV's columns 2 to 15.
std::array<std::string_view, kSummaryShownFields> ShownFields(const SummaryRow& row);

// A summary line with the index the list shows (the export counts its own).
struct SummaryLine {
  int index = 0;
  SummaryRow row;
};

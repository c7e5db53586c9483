#pragma once

#include <QDate>
#include <QDateTime>

#include <string_view>

#include "platform/local_time.h"
#include "platform/ole_date_time.h"

// Dates of the station pages: the expiry texts of configuration templates, and the moves
// between the pickers' dates, the gas-inlet records and the injectable clock.

struct ExpiryTextParts {
  int year = 0;
  int month = 0;
  int day = 0;
};

// "2025-07-04" and "2025- 7- 4": the numbers at positions 0, 5 and 8, each read in the C
// conventions (leading blanks, a sign, digits up to the first other character); a part the
// text does not reach, or that holds no number, is 0.
ExpiryTextParts ParseExpiryText(std::string_view text);

// That day at 00:00:00.
OleDateTime ToOleDate(const QDate& date);
QDateTime ToQDateTime(LocalTime time);

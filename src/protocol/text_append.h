#pragma once

#include <string>

// Numbers and dates appended to a text digit by digit, for exports that write millions of
// them: the bytes are those of the printf-style texts they stand for.

// Appends ConvertHelper::FormatFloat(value, decimals).
void AppendFixed(std::string& out, float value, int decimals);

// Appends FormatDateTimeByLocale's text: "YYYY/MM/DD hh:mm:ss" year first, else
// "MM/DD/YYYY hh:mm:ss".
void AppendDateTime(std::string& out, int year, int month, int day, int hour, int minute, int second, bool yearFirst);

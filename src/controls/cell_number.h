#pragma once

#include <QString>

// A cell's text as a number, read the way the C library's strtof reads it in the C locale
// whatever the desktop's locale: leading blanks, sign, digits, a '.' point, exponent, "nan" and
// "inf"; a text that does not start with a number reads as 0.
float ReadCellNumber(const QString& text);

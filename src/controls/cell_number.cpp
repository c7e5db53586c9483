/*
 * Converts cell text to a float through the shared convert helper.
 */
#include "controls/cell_number.h"

#include "protocol/convert_helper.h"

float ReadCellNumber(const QString& text) { return GetConvertHelper().ToFloat(text.toStdString()); }

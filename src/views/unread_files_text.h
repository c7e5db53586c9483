#pragma once

#include <QString>

#include <cstddef>

// What a list or summary shows when files it should hold could not be read (the log names them),
// so that it never looks complete when it is not; empty when every file was read.
QString UnreadFilesText(std::size_t count);
// The words of that text before the number.
QString UnreadFilesNote();

#pragma once

#include <filesystem>

// Opens a file for reading only when it is a regular file: a FIFO, device or folder chosen in
// place of a template, package or disk file would block the reader or feed it endless bytes.
// The open itself never waits (O_NONBLOCK, cleared again on success). Returns the descriptor,
// or -1 with errno set (EINVAL for anything but a regular file).
int OpenRegularFileForReading(const std::filesystem::path& path);

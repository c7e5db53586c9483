#pragma once

#include <cstddef>
#include <filesystem>
#include <memory_resource>
#include <string>

// Opens a file for reading only when it is a regular file: a FIFO, device or folder chosen in
// place of a template, package or disk file would block the reader or feed it endless bytes.
// The open itself never waits (O_NONBLOCK, cleared again on success). Returns the descriptor,
// or -1 with errno set (EINVAL for anything but a regular file).
int OpenRegularFileForReading(const std::filesystem::path& path);

// What ReadRegularFile found.
struct RegularFileText {
  std::string bytes;  // at most the limit asked for
  bool cut = false;   // the file holds more than the limit
  int error = 0;      // errno of a failed open or read (EINVAL: not a regular file); 0 on success

  bool Ok() const { return error == 0; }
};

// Reads a regular file from its start, at most `limit` bytes, through OpenRegularFileForReading:
// a FIFO or device named like a report never blocks the reader.
RegularFileText ReadRegularFile(const std::filesystem::path& path, std::size_t limit);
// The same into the caller's string, whose memory it keeps (one that wipes, for secrets);
// errno as RegularFileText::error.
int ReadRegularFile(const std::filesystem::path& path, std::size_t limit, std::pmr::string& bytes, bool& cut);

// The reason of a failed ReadRegularFile as the log and messages give it.
std::string RegularFileErrorText(int error);

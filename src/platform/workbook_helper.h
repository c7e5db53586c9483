#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/workbook_reader.h"

// Reads a workbook column in a helper process (dorod-workbook-reader) started for each import:
// the workbook parsers, freexl among them, run on a stranger's file, and a parser that reads
// outside its buffers must not do so inside the program. The helper gets the opened file as its
// standard input and nothing else: no other descriptor, an empty environment, no files to write,
// limits on memory and CPU time, and no other file it can open (ReaderSandbox; a helper that
// cannot set that up on a kernel that offers it refuses to parse). It hands the column back as
// plain text (WorkbookTransfer), which is checked here before anything uses it. A helper that crashes,
// overruns a limit, or answers nonsense ends the import with a reason; the program goes on.
class WorkbookHelper {
 public:
  // The helper process's limits.
  static constexpr std::uint64_t kMemoryBytes = 1ull << 30;  // address space, not under ASan or TSan
  static constexpr unsigned kCpuSeconds = 30;
  static constexpr std::chrono::seconds kWallTime{120};
  // The most text a column can come back as: every row a cell of the largest text.
  static constexpr std::size_t kMaxReplyBytes = 256u << 20;

  // Column `column` (1 = A) of the first worksheet from row `firstRow` on, as
  // WorkbookReader::ReadColumn gives it.
  static WorkbookColumn ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                   std::uint32_t firstRow);

  // The helper program: beside the running program, else where it is installed, else in the
  // build tree.
  static std::filesystem::path ProgramPath();
};

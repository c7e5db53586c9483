// dorod-workbook-reader: reads one column of the workbook on its standard input and writes it
// to its standard output as WorkbookTransfer text. The program starts it for each import, with
// the workbook as its only open file and limits on memory and CPU time (WorkbookHelper); before
// parsing it shuts itself off from every other file (ReaderSandbox), so that a workbook parser
// misled by a crafted file harms nothing but this process and reads nothing else of the user.
//
//   dorod-workbook-reader <column> <first row> < workbook
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/reader_sandbox.h"
#include "platform/workbook_reader.h"
#include "platform/workbook_transfer.h"

namespace {

bool ParseNumber(const char* text, std::uint32_t& value) {
  const std::string_view digits(text);
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && end == digits.data() + digits.size();
}

bool WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t column = 0;
  std::uint32_t firstRow = 0;
  if (argc != 3 || !ParseNumber(argv[1], column) || !ParseNumber(argv[2], firstRow)) {
    std::fputs("usage: dorod-workbook-reader <column> <first row> < workbook\n", stderr);
    return 2;
  }
  const ReaderSandbox::Result sandbox = ReaderSandbox::Enter(STDIN_FILENO);
  if (sandbox.outcome == ReaderSandbox::Outcome::kUnavailable) {
    std::fprintf(stderr, "dorod-workbook-reader: file-system sandbox not available (%s); reading with limits only\n",
                 sandbox.message.c_str());
  } else if (sandbox.outcome == ReaderSandbox::Outcome::kFailed) {
    std::fprintf(stderr, "dorod-workbook-reader: cannot shut itself off from other files (%s); not reading\n",
                 sandbox.message.c_str());
    return ReaderSandbox::kRefusedExitStatus;
  }
  // The readers open the workbook by name; this one names the descriptor it was given.
  const WorkbookColumn read = WorkbookReader::ReadColumn("/proc/self/fd/0", column, firstRow);
  return WriteAll(WorkbookTransfer::Encode(read)) ? 0 : 1;
}

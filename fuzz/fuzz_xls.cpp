// .xls workbooks as the user import reads them: the bytes go to the workbook helper process
// through a memory file, and the helper's reply is checked here. freexl runs in the helper, so
// its over-reads on crafted files (tests/fixtures/workbooks/xls-overread-*.xls) end the helper,
// not this process; what is fuzzed here is that every such end, and every reply, gives a column
// or a reason.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/workbook_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A compound file's magic in front, so that inputs reach freexl rather than the magic check.
  static constexpr std::uint8_t kMagic[] = {0xD0, 0xCF, 0x11, 0xE0};
  const int fd = ::memfd_create("fuzz.xls", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  const bool whole = ::write(fd, kMagic, sizeof kMagic) == static_cast<ssize_t>(sizeof kMagic) &&
                     (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
  if (!whole) std::abort();
  const WorkbookColumn column =
      WorkbookHelper::ReadColumn("/proc/self/fd/" + std::to_string(fd), 3, 2);
  ::close(fd);
  if (column.Ok() == !column.error.empty()) std::abort();
  return 0;
}

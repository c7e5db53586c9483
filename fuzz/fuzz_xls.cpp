// .xls workbooks through the parsing that the workbook helper process runs (WorkbookReader, with
// freexl behind it), here in the fuzzing process, and each column through the text the helper
// hands back: a column or a reason, never a crash, and a column that reads back as it was.
//
// freexl over-reads inside iconv on crafted files (tests/fixtures/workbooks/xls-overread-*.xls)
// and leaks on damaged ones. The helper process contains both; here the reports of reads that
// iconv makes for freexl, and of freexl's leaks, are left out, so that the run goes on past them.
// Reads and leaks of this program's own code, and of every other library, are all still checked.
// The helper runs under a memory limit of 1 GiB (WorkbookHelper::kMemoryBytes), where freexl's
// mallocs of sizes a crafted file gives fail and freexl says so: the same here, while this
// program's own allocations (operator new) still end the run as out of memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/workbook_reader.h"
#include "workbook_transfer_check.h"

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libfreexl.so\n"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreexl.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A compound file's magic in front, so that inputs reach freexl rather than the magic check.
  static constexpr std::uint8_t kMagic[] = {0xD0, 0xCF, 0x11, 0xE0};
  const int fd = ::memfd_create("fuzz.xls", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  const bool whole = ::write(fd, kMagic, sizeof kMagic) == static_cast<ssize_t>(sizeof kMagic) &&
                     (size == 0 || ::write(fd, data, size) == static_cast<ssize_t>(size));
  if (!whole) std::abort();
  const WorkbookColumn column = WorkbookReader::ReadColumn("/proc/self/fd/" + std::to_string(fd), 3, 2);
  ::close(fd);
  if (!column.Ok() && !column.cells.empty()) std::abort();
  CheckTransfer(column);
  return 0;
}

// .xls workbooks through the parsing that the workbook helper process runs (WorkbookReader, with
// freexl behind it), and each column through the text the helper hands back: a column or a
// reason, never a crash, and a column that reads back as it was.
//
// freexl (a system library) over-reads, frees wild pointers and leaks on crafted files
// (tests/fixtures/workbooks/xls-*.xls). The program contains that in its helper process; here the
// inputs are parsed in a worker process, in the same way. Every freexl call marks itself in
// memory the worker shares with this process:
// - a worker that dies inside freexl is the damaged workbook the program would report: the run
//   goes on with a new worker;
// - a worker that dies anywhere else, or leaks outside freexl, is a fault of this program's code:
//   the input is run again in a new worker (an earlier input may have left freexl's damage
//   behind), and if it fails there too, its report is printed and the run stops on it.
// The worker's coverage counters are copied back after each input, so that the run is guided by
// what the worker reached. A worker serves input after input, as forking one for each costs
// a hundred times the parse.
//
// The helper runs under a memory limit of 1 GiB (WorkbookHelper::kMemoryBytes), where freexl's
// mallocs of sizes a crafted file gives fail and freexl says so: the same here, while this
// program's own allocations (operator new) still end the worker as out of memory. Each input
// gets the helper's CPU time. Reads that iconv makes for freexl are not reported (the helper
// contains them, and a report would cost the worker). Reports are not symbolized: run a saved
// input again with ASAN_OPTIONS=symbolize=1 for the names.
#include <freexl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "coverage_counters.h"
#include "platform/workbook_helper.h"
#include "platform/workbook_reader.h"
#include "workbook_transfer_check.h"

extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=1024:symbolize=0";
}
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libfreexl.so\n"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreexl.so\n"; }

namespace {

// Where the worker is, in memory it shares with this process; the counters it reached follow.
struct Shared {
  std::atomic<int> inFreexl;
};

// The worker's answer to an input.
enum class Answer : char { kRead = 'R', kReadAndEnded = 'E', kLeaked = 'L' };

// A worker ends after this many inputs, or once its heap (freexl's leaks) holds this much, so
// that what freexl leaves behind stays small.
constexpr long kInputsPerWorker = 10000;
constexpr std::size_t kWorkerHeapBytes = 256u << 20;

Shared* shared = nullptr;
std::span<std::uint8_t> counters;  // this process's
std::uint8_t* workerCounters = nullptr;

struct Worker {
  pid_t pid = -1;
  int socket = -1;  // inputs in, answers out
  int report = -1;  // its standard error
};
Worker worker;

long freexlFaults = 0;  // workers that died inside freexl
long carriedFaults = 0;  // workers that died outside it on an input that then read cleanly

void SayFaults() {
  std::fprintf(stderr, "fuzz_xls: %ld inputs ended inside freexl (contained); %ld failed only after another\n",
               freexlFaults, carriedFaults);
}

// This program's allocations less its frees (freexl's own are not counted: its leaks are its
// own), to look for leaks only when they differ.
std::atomic<long> allocations{0};
void CountMalloc(const volatile void*, std::size_t) {
  if (shared->inFreexl.load(std::memory_order_relaxed) == 0) allocations.fetch_add(1, std::memory_order_relaxed);
}
void CountFree(const volatile void* p) {
  if (p != nullptr && shared->inFreexl.load(std::memory_order_relaxed) == 0) {
    allocations.fetch_sub(1, std::memory_order_relaxed);
  }
}

// The input as an .xls file, its column read as the helper reads it and checked as the program
// takes it.
void ReadAndCheck(const std::uint8_t* data, std::size_t size) {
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
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SendAll(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void SetCpuTimer(unsigned seconds) {
  itimerval timer{};
  timer.it_value.tv_sec = seconds;
  ::setitimer(ITIMER_PROF, &timer, nullptr);
}

// The worker: reads inputs until this process closes its end.
[[noreturn]] void Serve(int socket, int report) {
  // The fuzzer's handlers would take the worker's end for the run's own and save its input.
  __sanitizer_set_death_callback(nullptr);
  for (int signal : {SIGABRT, SIGILL, SIGINT, SIGTERM, SIGALRM, SIGXFSZ, SIGUSR1, SIGUSR2, SIGPROF}) {
    ::signal(signal, SIG_DFL);
  }
  if (::dup2(report, STDERR_FILENO) < 0) ::_exit(126);
  // What a first read sets up for the rest of the process (streams, constants) is set up on the
  // bare magic, so that the allocations of an input that outlive it are leaks.
  ReadAndCheck(nullptr, 0);
  std::vector<std::uint8_t> input;
  std::uint64_t size = 0;
  for (long served = 1; ReadAll(socket, &size, sizeof size); ++served) {
    input.resize(size);
    if (size > 0 && !ReadAll(socket, input.data(), size)) break;
    // Each input's report alone.
    if (::ftruncate(STDERR_FILENO, 0) != 0 || ::lseek(STDERR_FILENO, 0, SEEK_SET) != 0) ::_exit(126);
    std::memset(counters.data(), 0, counters.size());
    allocations.store(0);
    SetCpuTimer(WorkbookHelper::kCpuSeconds);
    ReadAndCheck(input.data(), input.size());
    SetCpuTimer(0);
    Answer answer = Answer::kRead;
    if (allocations.load() != 0 && __lsan_do_recoverable_leak_check() != 0) {
      answer = Answer::kLeaked;
    } else if (served >= kInputsPerWorker || __sanitizer_get_current_allocated_bytes() > kWorkerHeapBytes) {
      answer = Answer::kReadAndEnded;
    }
    std::memcpy(workerCounters, counters.data(), counters.size());
    if (!SendAll(socket, &answer, sizeof answer) || answer != Answer::kRead) break;
  }
  ::_exit(0);
}

void SetUp() {
  counters = CoverageCounters();
  if (counters.empty()) std::abort();
  void* memory = ::mmap(nullptr, sizeof(Shared) + counters.size(), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  shared = new (memory) Shared{};
  workerCounters = static_cast<std::uint8_t*>(memory) + sizeof(Shared);
  __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
  std::atexit(SayFaults);
}

void StartWorker() {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  if (worker.report >= 0) ::close(worker.report);
  const int report = ::memfd_create("fuzz_xls.report", MFD_CLOEXEC);
  if (report < 0) std::abort();
  shared->inFreexl.store(0);
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    ::close(ends[0]);
    Serve(ends[1], report);
  }
  ::close(ends[1]);
  worker = Worker{pid, ends[0], report};
}

// Waits for the worker's end (its report stays) and tells whether it died inside freexl.
bool EndWorker() {
  ::close(worker.socket);
  int status = 0;
  while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker.pid = -1;
  return shared->inFreexl.load() == 1;
}

// The worker's report on this process's standard error.
void PassOnReport() {
  char buffer[65536];
  ssize_t n = 0;
  off_t at = 0;
  while ((n = ::pread(worker.report, buffer, sizeof buffer, at)) > 0) {
    if (::write(STDERR_FILENO, buffer, static_cast<std::size_t>(n)) != n) break;
    at += n;
  }
}

enum class Outcome { kRead, kFreexlFault, kFault };

Outcome RunInWorker(const std::uint8_t* data, std::size_t size) {
  if (worker.pid < 0) StartWorker();
  const std::uint64_t length = size;
  Answer answer{};
  if (SendAll(worker.socket, &length, sizeof length) && SendAll(worker.socket, data, size) &&
      ReadAll(worker.socket, &answer, sizeof answer)) {
    if (answer == Answer::kRead || answer == Answer::kReadAndEnded) {
      std::memcpy(counters.data(), workerCounters, counters.size());
      if (answer == Answer::kReadAndEnded) EndWorker();
      return Outcome::kRead;
    }
    PassOnReport();
    std::fprintf(stderr, "fuzz_xls: a leak outside freexl\n");
    std::abort();
  }
  const bool inFreexl = EndWorker();
  return inFreexl ? Outcome::kFreexlFault : Outcome::kFault;
}

}  // namespace

// freexl's functions as this program calls them, each marked while it runs (linked with
// --wrap=freexl_...).
extern "C" {
int __real_freexl_open(const char* path, const void** handle);
int __real_freexl_close(const void* handle);
int __real_freexl_get_info(const void* handle, unsigned short what, unsigned int* info);
int __real_freexl_select_active_worksheet(const void* handle, unsigned short sheet);
int __real_freexl_worksheet_dimensions(const void* handle, unsigned int* rows, unsigned short* columns);
int __real_freexl_get_cell_value(const void* handle, unsigned int row, unsigned short column,
                                 FreeXL_CellValue* value);
}

namespace {

// Marks the worker as inside freexl while a call runs.
template <typename Call>
int InFreexl(Call call) {
  shared->inFreexl.store(1);
  const int rc = call();
  shared->inFreexl.store(0);
  return rc;
}

}  // namespace

extern "C" {
int __wrap_freexl_open(const char* path, const void** handle) {
  return InFreexl([&] { return __real_freexl_open(path, handle); });
}
int __wrap_freexl_close(const void* handle) {
  return InFreexl([&] { return __real_freexl_close(handle); });
}
int __wrap_freexl_get_info(const void* handle, unsigned short what, unsigned int* info) {
  return InFreexl([&] { return __real_freexl_get_info(handle, what, info); });
}
int __wrap_freexl_select_active_worksheet(const void* handle, unsigned short sheet) {
  return InFreexl([&] { return __real_freexl_select_active_worksheet(handle, sheet); });
}
int __wrap_freexl_worksheet_dimensions(const void* handle, unsigned int* rows, unsigned short* columns) {
  return InFreexl([&] { return __real_freexl_worksheet_dimensions(handle, rows, columns); });
}
int __wrap_freexl_get_cell_value(const void* handle, unsigned int row, unsigned short column,
                                 FreeXL_CellValue* value) {
  return InFreexl([&] { return __real_freexl_get_cell_value(handle, row, column, value); });
}
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (shared == nullptr) SetUp();
  Outcome outcome = RunInWorker(data, size);
  if (outcome == Outcome::kFault) {
    // Again in a new worker: freexl may have damaged the old one on an earlier input.
    outcome = RunInWorker(data, size);
    if (outcome == Outcome::kFault) {
      PassOnReport();
      std::fprintf(stderr, "fuzz_xls: the worker died outside freexl\n");
      std::abort();
    }
    if (outcome == Outcome::kRead) ++carriedFaults;
  }
  if (outcome == Outcome::kFreexlFault) ++freexlFaults;
  return 0;
}

#pragma once

#include <string>

// Shuts the calling process off from the file system before it parses a stranger's file: from
// then on it may read the one file it was given (by descriptor) and read or run what lies under
// /usr (character set converters and locale data the parsers load late), and nothing else — no
// other file of the user is opened, nothing is created, written or removed. The kernel's Landlock
// enforces it for this process and every child it starts; it cannot be undone.
class ReaderSandbox {
 public:
  enum class Outcome {
    kEntered,      // only the file and /usr are reachable now
    kUnavailable,  // the kernel has no Landlock: the caller goes on with its resource limits alone
    kFailed,       // the kernel has Landlock but the sandbox could not be set up: do not parse
  };
  struct Result {
    Outcome outcome = Outcome::kFailed;
    std::string message;  // why, for kUnavailable and kFailed
  };

  // The exit status of a reader that refused to parse because kFailed.
  static constexpr int kRefusedExitStatus = 3;

  // The Landlock ABI version of the running kernel; 0 when it has none or has it turned off.
  static int KernelAbi();

  // Enters the sandbox, allowing reads of the file open on `file` (any file descriptor).
  static Result Enter(int file);
};

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>

// Replaces a file in one step: the bytes go to a temporary file beside the target, are flushed
// to disk, and the temporary file is renamed over the target. A crash or a failed write leaves
// the old file as it was. `mode` is applied to the new file (0600 for files holding secrets).
// A temporary is named ".<target name>.dorod-<process id>-XXXXXX", so that one a killed
// process left can be found again (RemoveAbandonedTemporaries).
[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target,
                                       std::span<const std::uint8_t> bytes,
                                       std::string* error = nullptr, unsigned mode = 0644);

[[nodiscard]] bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                                       std::string* error = nullptr, unsigned mode = 0644);

// The same with the temporary file made in tempFolder (on the target's file system).
[[nodiscard]] bool WriteFileAtomicallyVia(const std::filesystem::path& target, const std::filesystem::path& tempFolder,
                                          std::span<const std::uint8_t> bytes, std::string* error = nullptr);

// The same for a file written piece by piece: Open makes the temporary file, Write appends (in
// buffered pieces), Commit flushes and renames. Destroyed without a successful Commit, the
// temporary file is removed and the target stays as it was. The first failure sticks: later
// calls do nothing and return false. A file longer than one buffer is written by a second
// thread while the caller makes the next piece; a piece that thread fails to write fails a
// later Write or the Commit.
class AtomicFileWriter {
 public:
  // tempFolder: where the temporary file is made when not beside the target; it must be on the
  // target's file system (a docking disk's folder must hold only the files the box takes).
  explicit AtomicFileWriter(std::filesystem::path target, unsigned mode = 0644,
                            std::filesystem::path tempFolder = {});
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  [[nodiscard]] bool Open();
  // After Open: the temporary file, for a writer that takes a file name (a printer). What it
  // wrote there is flushed and renamed into place by Commit.
  const std::string& TemporaryPath() const { return temp_; }
  [[nodiscard]] bool Write(std::string_view bytes);
  [[nodiscard]] bool Commit();
  // Why the first failure happened (empty while none did).
  const std::string& Error() const { return error_; }

 private:
  struct Background;

  bool Flush();
  // Writes the buffer here and now.
  bool WriteBuffer();
  // Waits until the piece the second thread holds is written; false when that write failed.
  bool PieceWritten();
  // Lets the second thread write what it holds and end.
  void StopBackground();
  void Fail(const std::string& what);
  void FailWrite(int error);
  void Discard();

  std::filesystem::path target_;
  unsigned mode_;
  std::filesystem::path tempFolder_;
  std::string temp_;
  int fd_ = -1;
  std::string buffer_;
  std::string error_;
  bool failed_ = false;
  std::unique_ptr<Background> background_;
};

// Whether Commit flushes the file and its folder to the disk: on unless turned off. Only a
// process that writes thousands of throwaway files, all on a memory file system, turns it off
// (the fuzz targets); the files are written and renamed the same either way.
void SetDiskSync(bool on);

// Reads a whole file; false (with a reason) when it cannot be opened or is larger than maxBytes.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& path, std::string& out,
                                 std::uintmax_t maxBytes, std::string* error = nullptr);
// The same into the caller's string, whose memory it keeps (one that wipes, for secrets); the
// string is left empty or cut when the read fails.
[[nodiscard]] bool ReadWholeFile(const std::filesystem::path& path, std::pmr::string& out,
                                 std::uintmax_t maxBytes, std::string* error = nullptr);

// Removes the temporary files that writes of the target interrupted by a crash or a kill left
// beside it. Call it only while no write of the target can be running (under its
// CrossProcessLock). Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& target);

// Removes the temporary files of any target in the folder (not below it) whose writing process
// is gone: what a crash or a kill left. Those of running processes stay. Returns how many.
int RemoveAbandonedTemporaries(const std::filesystem::path& folder);

// Keeps an unreadable file aside as "<file>.bad.1", ".bad.2", ..., never overwriting an earlier
// copy: moved when `move`, else copied (the file stays in place). A copy carries the file's
// modification time, and a file that still has the size and time of an earlier copy is not
// copied again (a program that starts beside a damaged file would otherwise copy it at every
// start). Returns the name kept, or an empty path when nothing could be kept.
std::filesystem::path KeepFileAside(const std::filesystem::path& file, bool move);

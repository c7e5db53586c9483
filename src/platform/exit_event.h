#pragma once

// A manual-reset event on an eventfd: once set it stays set until Reset, and its descriptor is
// readable while set, so a link waits on it with poll() beside the port. Set may be called from
// any thread; it is the one way to end another thread's link waits early.
class ExitEvent {
 public:
  ExitEvent();
  ~ExitEvent();
  ExitEvent(const ExitEvent&) = delete;
  ExitEvent& operator=(const ExitEvent&) = delete;

  bool Valid() const { return fd_ >= 0; }
  void Set();
  void Reset();
  bool IsSet() const;
  // Readable (POLLIN) while the event is set.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

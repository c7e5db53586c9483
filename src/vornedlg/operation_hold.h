#pragma once

#include <functional>

// One operation at a time in the main window. The press that starts an operation takes the hold
// before anything of it starts (a verification, a question, a worker); the hold is let go only
// once no press is being handled and nothing the operation started still runs, so that the
// operation's last step (a docked detector's relay switched back) is answered before another
// may begin. User-interface thread only.
class OperationHold {
 public:
  // running(finishing): whether anything of the operation still runs, leaving out `finishing`
  // workers that are about to end; changed(held) shows a change on the window's controls.
  OperationHold(std::function<bool(int finishing)> running, std::function<void(bool held)> changed);

  OperationHold(const OperationHold&) = delete;
  OperationHold& operator=(const OperationHold&) = delete;

  bool Held() const { return held_; }
  // A press's handler runs now.
  bool Pressing() const { return pressing_ > 0; }

  // Lives while a press's handler runs: takes the hold, or joins the one the press belongs to.
  class Scope {
   public:
    explicit Scope(OperationHold& hold);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    OperationHold& hold_;
  };

  // Lets the hold go when nothing of the operation runs any more.
  void Settle(int finishing = 0);

 private:
  std::function<bool(int)> running_;
  std::function<void(bool)> changed_;
  bool held_ = false;
  int pressing_ = 0;
};

#pragma once

#include <memory>
#include <vector>

class ModelOperations;
class Product;
struct SelectedDevice;

// One Read or Write of the selected device as a single operation on each link it uses: the
// device's own and, for a docked device, its station's. The first failure of either link
// ends the operation, and the status can tell a lost link from a refused command.
class DeviceLinkWatch {
 public:
  DeviceLinkWatch(ModelOperations& models, const SelectedDevice& device);
  ~DeviceLinkWatch();
  DeviceLinkWatch(const DeviceLinkWatch&) = delete;
  DeviceLinkWatch& operator=(const DeviceLinkWatch&) = delete;

  // Whether a link failed (no reply, a damaged reply, a dropped or unopened link).
  bool LinkFailed() const;
  // Whether an instrument was lost on a link that had opened: a link that did not open lost none.
  bool InstrumentLost() const;
  // Ends the operation and begins a fresh one on the same links: after Stop cut a transaction
  // short, the commands that put the instrument back are still sent.
  void Restart();
  // Keeps the links' wait on their instruments until the hold is let go, after the next watch on
  // them has begun: a worker handing the operation over to another.
  std::shared_ptr<const void> HoldWait() const;

 private:
  ModelOperations& models_;
  std::vector<Product*> products_;
};

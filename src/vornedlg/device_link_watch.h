#pragma once

#include <memory>
#include <vector>

#include "model/product/link_operation.h"

struct SelectedDevice;

// One Read or Write of the selected device as a single operation on each link it uses: the
// device's own and, for a docked device, its station's. The first failure of either link
// ends the operation, and the status can tell a lost link from a refused command.
class DeviceLinkWatch {
 public:
  explicit DeviceLinkWatch(const SelectedDevice& device);

  // Whether a link failed (no reply, a damaged reply, a dropped or unopened link).
  bool LinkFailed() const;

 private:
  std::vector<std::unique_ptr<LinkOperation>> operations_;
};

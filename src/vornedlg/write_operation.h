#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "views/view_factory.h"

#include "vornedlg/device_link_watch.h"

class CVorneDlg;
class Product;
struct SelectedDevice;

// Write: after checking that the instrument on the link is still the selected one, a worker
// writes the configuration edited in the family's view to the device and reports 0x82A
// (written) or 0x82C (failed) with a status text. The view copies its controls into the model
// object on the user-interface thread.
class WriteOperation {
 public:
  explicit WriteOperation(CVorneDlg& dlg) : dlg_(dlg) {}

  void OnBnClickedWrite();
  // On the worker.
  void WriteSelectedDevice();

  // lParam: the address of the worker's status text (UTF-8 std::string).
  std::intptr_t OnWriteSucceeded(std::uintptr_t result, std::intptr_t lParam);
  std::intptr_t OnWriteFailed(std::intptr_t lParam);

 private:
  bool RunWrite(const SelectedDevice& device, std::string& text, const std::optional<DeviceLinkWatch>& links);
  bool Apply(ViewSlot slot, std::string& text);
  void OnUi(const std::function<void()>& call);
  void Access(ViewSlot slot, bool begin);

  CVorneDlg& dlg_;
};

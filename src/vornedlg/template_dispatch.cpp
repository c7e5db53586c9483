/*
 * Runs the Save and Load buttons: the selected item's code is mapped to a view, and that view
 * saves or loads its template or disk. Begin raises the busy count and Finish lowers it, so a
 * successful Begin needs exactly one matching release, which a disk load running on in the
 * background makes itself. Between the two, the handlers set the current operation code, which
 * Finish reads back to plan the buttons.
 */
#include "vornedlg/template_dispatch.h"

#include <QPushButton>
#include <QTreeWidget>

#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/item_data.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

using namespace ViewCode;

constexpr int kSaveTemplateOperation = 5;
constexpr int kLoadTemplateOperation = 4;
constexpr int kLoadCardOperation = 8;
constexpr int kLoadDockingDiskOperation = 9;

}  // namespace

std::optional<ViewSlot> TemplateViewFor(std::uint32_t code, int subType) {
  if (IsSingleGasCode(code)) return ViewSlot::kGX600;
  switch (code) {
    // Sub-types 1 and 2 have their own view; 0, which InstrumentView passes when it cannot find
    // the sub-type, falls to kGX600.
    case kSingleGas17: return subType == 1 || subType == 2 ? ViewSlot::kGX610 : ViewSlot::kGX600;
    case kStation5: case kStation7: case kStation16: case kStation12: case kStation15: return ViewSlot::kGX800;
    case kMultiGas: return ViewSlot::kGX900;
    case kPid: return ViewSlot::kGX680;
    case kFormaldehyde: return ViewSlot::kGX670;
    case kDiffusionMultiGas: return ViewSlot::kGX920;
    case kFamily22: return ViewSlot::kGX920Second;
    case kMultiGas8: return ViewSlot::kRQ130;
    default: return std::nullopt;
  }
}

// The dispatcher lives only for this press; the busy count and operation code that outlast it are
// kept elsewhere.
void CVorneDlg::OnBnClickedSave() { TemplateDispatch(*this).OnBnClickedSave(); }
void CVorneDlg::OnBnClickedLoad() { TemplateDispatch(*this).OnBnClickedLoad(); }

bool TemplateDispatch::Begin(std::uint32_t& code, std::uint32_t& channel) {
  bool inBootLoader = false;
  int parent = 0;
  // Without a selection the busy count is still untouched, so callers return without Finish. The 0
  // makes the status text beep.
  if (!dlg_.GetSelectedFamily(inBootLoader, code, parent, channel)) {
    dlg_.OnStatusTextId(0, 130);
    return false;
  }
  // Planned before the count goes up, because the button plan reads the busy count and would
  // otherwise include this operation.
  dlg_.UpdateButtons(-1, 1);
  ++BusyCounter();
  return true;
}

std::optional<ViewSlot> TemplateDispatch::InstrumentView(std::uint32_t code) {
  int subType = 0;
  if (code == kSingleGas17) {
    SelectedDevice device;
    if (dlg_.GetSelectedDevice(device) && device.singleGas != nullptr && dlg_.directory_ != nullptr) {
      subType = dlg_.directory_->ModelSubType(*device.singleGas);
    }
  }
  return TemplateViewFor(code, subType);
}

void TemplateDispatch::Finish() {
  // Lowered before the buttons are planned; in the other order the plan would still count this
  // operation as busy.
  --BusyCounter();
  dlg_.UpdateButtons(GetCommonUtils().CurrentOperation(), 1);
}

void TemplateDispatch::OnBnClickedSave() {
  std::uint32_t code = 0, channel = 0;
  if (!Begin(code, channel)) return;
  GetCommonUtils().SetCurrentOperation(kSaveTemplateOperation);
  // A disk item has nothing to save here, so the operation just ends again.
  if (!IsUsbDiskTag(code)) {
    if (const auto slot = InstrumentView(code)) dlg_.View(*slot)->SaveTemplate();
  }
  Finish();
}

// The station card and docking disks load in the background; their loader gives the busy
// count back and reports its end. A view that starts nothing leaves that to this window.
void TemplateDispatch::LoadDisk(std::uint32_t tag, char drive) {
  // Disk tags other than these two share kGX920UDisk, which also selects operation code 9 instead
  // of 8.
  const ViewSlot slot = tag == kDiskTfCard ? ViewSlot::kGX800T1U
                        : tag == kDiskSdCard ? ViewSlot::kGX483UDisk
                                             : ViewSlot::kGX920UDisk;
  GetCommonUtils().SetCurrentOperation(slot == ViewSlot::kGX920UDisk ? kLoadDockingDiskOperation : kLoadCardOperation);
  DeviceView* view = dlg_.View(slot);
  if (slot == ViewSlot::kGX800T1U) view->ClearView();
  // Drive and folder must be set before LoadDisk, which takes no arguments. Without a directory
  // the folder is empty.
  view->SetDriveLetter(drive);
  view->SetDiskFolder(dlg_.directory_ != nullptr ? dlg_.directory_->MountFolder(drive).string() : std::string());
  const bool loading = view->LoadDisk();
  dlg_.ShowView(slot);
  if (!loading) Finish();
}

void TemplateDispatch::OnBnClickedLoad() {
  std::uint32_t code = 0, channel = 0;
  if (!Begin(code, channel)) return;
  if (IsUsbDiskTag(code)) {
    // The drive letter is the low byte of the channel: 0x45 gives 'E'. Finish is not called here
    // because LoadDisk settles the busy count.
    LoadDisk(code, static_cast<char>(channel & 0xFF));
    return;
  }
  GetCommonUtils().SetCurrentOperation(kLoadTemplateOperation);
  if (const auto slot = InstrumentView(code)) {
    DeviceView* view = dlg_.View(*slot);
    // A template fills these lists anew.
    switch (code) {
      case kMultiGas: view->ClearUserGasLists(6); break;
      case kDiffusionMultiGas: view->ClearUserGasLists(4); break;
      case kFamily22: view->ClearUserGasLists(2); break;
      case kMultiGas8:
      case kPid: view->ClearUserGasLists(0); break;
      default: break;
    }
    // Must follow the clearing above, or the lists just filled would be emptied.
    view->LoadTemplate();
  }
  Finish();
}

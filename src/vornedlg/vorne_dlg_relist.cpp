// The end of every firmware upgrade. An instrument upgraded from its boot loader answers as its
// application afterwards, and one whose run was cut short may wait in its boot loader: its link
// is identified again as a Search identifies it, and only its record and item change.
#include <glog/logging.h>

#include <QSignalBlocker>
#include <QTreeWidget>

#include "model/product/product.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "vornedlg/device_search.h"
#include "vornedlg/device_tree_items.h"
#include "vornedlg/link_reporter.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/search_worker.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"

namespace {

constexpr int kStateSelectionOffered = 0;  // the tree and Search
constexpr int kStateReadOffered = 2;       // and Read
constexpr int kTextNotAnsweredAgain = 7891;
constexpr int kTextListedAnew = 7920;
constexpr int kTextNotListedAgain = 7921;

// A request opens a link that is not open, which its model object does not note (the diffusion
// detector's upgrade writes on after its boot loader's probe closed the link): such a link is
// closed as a link, whoever opened it.
void CloseLinkLeftOpen(const Product& product) {
  CommonCom* manager = product.GetDeviceManager();
  const std::shared_ptr<DeviceEntry>& entry = product.GetDeviceEntry();
  if (manager != nullptr && entry && CommonCom::IsOpen(*entry)) (void)manager->CloseDevice(*entry);
}

}  // namespace

void CVorneDlg::EndUpgrade(bool identifyAgain, std::function<void()> application) {
  if (!identifyAgain) return OfferAfterUpgrade(false, application);
  ListUpgradedAgainThen([this, application](bool listedAnew) { OfferAfterUpgrade(listedAnew, application); });
}

void CVorneDlg::OfferAfterUpgrade(bool listedAnew, const std::function<void()>& application) {
  SelectedDevice device;
  const bool selected = GetSelectedDevice(device);
  // Read opens the upgrade of a device in its boot loader; Firmware Upgrade would ask it for its
  // serial number, which the boot loader does not answer.
  if (selected && device.inBootLoader) return UpdateButtons(kStateReadOffered, 1);
  if (!selected || listedAnew || !application) return OfferReadOfSelection();
  application();
}

void CVorneDlg::ListUpgradedAgainThen(std::function<void(bool listedAnew)> then) {
  const QTreeWidgetItem* top = SelectedTopItem();
  const std::optional<std::uint32_t> link = top != nullptr ? TopItemLink(*top) : std::nullopt;
  std::shared_ptr<Product> probe = link && search_ ? search_->ProbeOnLink(*link) : nullptr;
  SelectedDevice device;
  if (!probe || !GetSelectedDevice(device)) return then(false);
  const SearchWorkerSetup setup = search_->MakeSetup();
  ModelOperations* models = models_;
  const std::vector<Product*> upgraded = ProductsOf(device);
  const bool started = workers_.Start([this, probe, setup, models, upgraded, link = *link, then](std::stop_token stop) {
    const std::shared_ptr<DeviceEntry> entry = probe->GetDeviceEntry();
    std::stop_callback onStop(stop, [entry] { entry->exitEvent.Set(); });
    // Whatever the upgrade left open goes before the instrument is asked on a link of its own.
    for (Product* product : upgraded) {
      if (models != nullptr) models->ClosePort(*product);
      CloseLinkLeftOpen(*product);
    }
    CommonCom::ReleaseClaims();
    std::optional<DeviceRecord> found = IdentifyDeviceAgain(*probe, setup);
    const bool listed = !stop.stop_requested() && bridge_.Call([&] {
      const bool answered = found.has_value();
      const bool listedAnew = ListAgain(link, found);
      then(listedAnew);
      // Said each time: an earlier asking's text may be about how the instrument was listed then.
      SetStatusText(UiText(listedAnew ? kTextListedAnew : answered ? kTextNotListedAgain : kTextNotAnsweredAgain));
    });
    if (!listed && found) FreeRecordModels(*found);
  });
  if (!started) then(false);
}

bool CVorneDlg::ListAgain(std::uint32_t link, std::optional<DeviceRecord>& found) {
  QTreeWidgetItem* top = nullptr;
  for (int i = 0; root_ != nullptr && i < root_->childCount() && top == nullptr; ++i) {
    if (TopItemLink(*root_->child(i)) == link) top = root_->child(i);
  }
  const auto plan = found ? DeviceItemFor(found->modelFamily, found->modelSubType,
                                          static_cast<std::uint32_t>(found->deviceIndex), found->bootloader != 0)
                          : std::nullopt;
  if (top == nullptr || !plan || !search_->Devices().ReplaceDeviceRecord(*found)) {
    LOG(INFO) << "the upgraded instrument on link " << link << " stays listed as it was";
    if (found) FreeRecordModels(*found);
    found.reset();
    return false;
  }
  QTreeWidgetItem* selected = tree_->currentItem();
  const int ordinal = selected != nullptr && selected->parent() == top ? top->indexOfChild(selected) : -1;
  {
    // The selection stays where it was: no user's selection, nothing read.
    const QSignalBlocker blocker(tree_);
    editingTree_ = true;
    if (ordinal >= 0) tree_->setCurrentItem(top);
    qDeleteAll(top->takeChildren());
    FillFoundDevice(*top, *found, *plan);
    if (ordinal >= 0 && ordinal < top->childCount()) tree_->setCurrentItem(top->child(ordinal));
    editingTree_ = false;
  }
  found.reset();  // the device list owns its model objects now
  QueueTreeFit();
  return true;
}

// A device without a view (a gateway, a fixed detector) does its work when it is selected, as
// after a Search.
void CVorneDlg::OfferReadOfSelection() {
  SelectedDevice device;
  if (!GetSelectedDevice(device)) return UpdateButtons(kStateSelectionOffered, 1);
  Product* product = nullptr;
  const auto slot = AttachSelectedView(device, product);
  if (slot) View(*slot)->ClearView();
  UpdateButtons(slot ? kStateReadOffered : kStateSelectionOffered, 1);
}

// The end of every firmware upgrade. An instrument upgraded from its boot loader answers as its
// application afterwards, and one whose run was cut short may wait in its boot loader: its link
// is identified again as a Search identifies it, and only its record and item change.
#include <glog/logging.h>

#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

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
// What the status says an asking again found: the instrument is called upgraded only after a run
// that ended in success, since the asking follows failed and unused upgrades too.
struct RelistTexts {
  int listedAnew;
  int notListedAgain;  // it answered as nothing the window lists
  int notAnsweredAgain;
};
constexpr RelistTexts kUpgradedTexts{7920, 7921, 7891};
constexpr RelistTexts kNotUpgradedTexts{7922, 7923, 7924};

int RelistTextId(bool upgraded, bool answered, bool listedAnew) {
  const RelistTexts& texts = upgraded ? kUpgradedTexts : kNotUpgradedTexts;
  return listedAnew ? texts.listedAnew : answered ? texts.notListedAgain : texts.notAnsweredAgain;
}

// A request opens a link that is not open, which its model object does not note (the diffusion
// detector's upgrade writes on after its boot loader's probe closed the link): such a link is
// closed as a link, whoever opened it.
void CloseLinkLeftOpen(const Product& product) {
  CommonCom* manager = product.GetDeviceManager();
  const std::shared_ptr<DeviceEntry>& entry = product.GetDeviceEntry();
  if (manager != nullptr && entry && CommonCom::IsOpen(*entry)) (void)manager->CloseDevice(*entry);
}

// The station position of the docked instrument at that ordinal of the link's record.
std::optional<std::uint16_t> DockedPosition(const std::vector<DeviceRecord>& records, std::uint32_t link, int ordinal) {
  for (const DeviceRecord& record : records) {
    if (static_cast<std::uint32_t>(record.deviceIndex) != (link & 0xFFFF)) continue;
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= record.subDevices.size()) return std::nullopt;
    return record.subDevices[static_cast<std::size_t>(ordinal)].position;
  }
  return std::nullopt;
}

// The ordinal of the docked instrument found at that position; -1 when none was.
int DockedOrdinalAt(const DeviceRecord& record, std::uint16_t position) {
  const auto& docked = record.subDevices;
  const auto at = std::find_if(docked.begin(), docked.end(), [position](const SubDeviceRecord& sub) { return sub.position == position; });
  return at == docked.end() ? -1 : static_cast<int>(at - docked.begin());
}

}  // namespace

void CVorneDlg::EndUpgrade(bool identifyAgain, bool upgraded, std::function<void()> application) {
  if (!identifyAgain) return OfferAfterUpgrade(false, application);
  ListUpgradedAgainThen(upgraded, [this, application](bool listedAnew) { OfferAfterUpgrade(listedAnew, application); });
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

std::optional<LinkAsk> CVorneDlg::SelectedLinkAsk() const {
  const QTreeWidgetItem* top = SelectedTopItem();
  const std::optional<std::uint32_t> link = top != nullptr ? TopItemLink(*top) : std::nullopt;
  std::shared_ptr<Product> probe = link && search_ ? search_->ProbeOnLink(*link) : nullptr;
  if (!probe) return std::nullopt;
  return LinkAsk{std::move(probe), search_->MakeSetup(), *link};
}

std::optional<DeviceRecord> CVorneDlg::IdentifyOnItsLink(const LinkAsk& ask, ModelOperations* models,
                                                         const std::vector<Product*>& letGo, std::stop_token stop) {
  const std::shared_ptr<DeviceEntry> entry = ask.probe->GetDeviceEntry();
  std::stop_callback onStop(stop, [entry] { entry->exitEvent.Set(); });
  // Whatever the products hold open goes before the instrument is asked on a link of its own.
  for (Product* product : letGo) {
    if (models != nullptr) models->ClosePort(*product);
    CloseLinkLeftOpen(*product);
  }
  CommonCom::ReleaseClaims();
  return IdentifyDeviceAgain(*ask.probe, ask.setup);
}

void CVorneDlg::ListUpgradedAgainThen(bool upgraded, std::function<void(bool listedAnew)> then) {
  std::optional<LinkAsk> ask = SelectedLinkAsk();
  SelectedDevice device;
  if (!ask || !GetSelectedDevice(device)) return then(false);
  ModelOperations* models = models_;
  const std::vector<Product*> letGo = ProductsOf(device);
  const bool started = workers_.Start([this, ask = std::move(*ask), models, letGo, upgraded, then](std::stop_token stop) {
    std::optional<DeviceRecord> found = IdentifyOnItsLink(ask, models, letGo, stop);
    const bool listed = !stop.stop_requested() && bridge_.Call([&] {
      const bool answered = found.has_value();
      const bool listedAnew = ListAgain(ask.link, found);
      then(listedAnew);
      // Said each time: an earlier asking's text may be about how the instrument was listed then.
      SetStatusText(UiText(RelistTextId(upgraded, answered, listedAnew)));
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
  QTreeWidgetItem* selected = tree_->currentItem();
  const bool dockedSelected = top != nullptr && selected != nullptr && selected->parent() == top;
  // Asked of the record the replacement frees, so before it.
  const std::optional<std::uint16_t> position =
      dockedSelected ? DockedPosition(search_->Devices().Records(), link, top->indexOfChild(selected)) : std::nullopt;
  if (top == nullptr || !plan || !search_->Devices().ReplaceDeviceRecord(*found)) {
    LOG(INFO) << "the upgraded instrument on link " << link << " stays listed as it was";
    if (found) FreeRecordModels(*found);
    found.reset();
    return false;
  }
  // The docked item selected before is the one at the same position, if it is listed again.
  const int child = position ? DockedOrdinalAt(*found, *position) : -1;
  {
    // The selection stays where it was: no user's selection, nothing read.
    const QSignalBlocker blocker(tree_);
    editingTree_ = true;
    if (dockedSelected) tree_->setCurrentItem(top);
    qDeleteAll(top->takeChildren());
    FillFoundDevice(*top, *found, *plan);
    if (child >= 0 && child < top->childCount()) tree_->setCurrentItem(top->child(child));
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

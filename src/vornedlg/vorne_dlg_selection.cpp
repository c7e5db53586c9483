// The main window's device tree: item insertion, decoding the selection and what a new
// selection shows.
#include <glog/logging.h>

#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <algorithm>

#include "model/product/device_record.h"
#include "utils/kivrel/kvcommon.h"
#include "views/device_view.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/item_data.h"
#include "vornedlg/prompt.h"
#include "vornedlg/read_operation.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kItemDataRole = Qt::UserRole;
constexpr int kItemLinkRole = Qt::UserRole + 1;
constexpr int kMaxTipChars = 49;  // tips were copied into a 50-character buffer

std::uint32_t ItemData(const QTreeWidgetItem* item) {
  return item != nullptr ? item->data(0, kItemDataRole).toUInt() : 0;
}

}  // namespace

QTreeWidgetItem* CVorneDlg::InsertDeviceItem(QTreeWidgetItem* parent, const QString& label,
                                             std::uint32_t itemData, std::optional<std::uint32_t> link) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  FillDeviceItem(*item, label, itemData, link);
  return item;
}

void CVorneDlg::FillDeviceItem(QTreeWidgetItem& item, const QString& label, std::uint32_t itemData,
                               std::optional<std::uint32_t> link) {
  item.setText(0, label);
  item.setData(0, kItemDataRole, itemData);
  item.setData(0, kItemLinkRole, link ? QVariant(*link) : QVariant());
  const InfoTip tip = InfoTipForItem(itemData);
  // The whole label, however narrow the tree, above the item's own tip.
  QString toolTip = label;
  if (item.parent() != nullptr && tip.textId != 0) {
    toolTip += QLatin1Char('\n') + (QString::fromLatin1(tip.prefix) + UiText(tip.textId)).left(kMaxTipChars);
  }
  item.setToolTip(0, toolTip);
}

std::optional<std::uint32_t> CVorneDlg::ItemLink(const QTreeWidgetItem* item) const {
  if (item == nullptr) return std::nullopt;
  const QVariant link = item->data(0, kItemLinkRole);
  return link.isValid() ? std::optional<std::uint32_t>(link.toUInt()) : std::nullopt;
}

QTreeWidgetItem* CVorneDlg::SelectedTopItem() const {
  QTreeWidgetItem* item = tree_->currentItem();
  while (item != nullptr && item->parent() != root_) item = item->parent();
  return root_ != nullptr ? item : nullptr;
}

std::optional<std::uint32_t> CVorneDlg::TopItemLink(const QTreeWidgetItem& item) const {
  const auto decoded = DecodeItemData(ItemData(&item), DecodeFor::kDevice, ItemLink(&item));
  if (!decoded || decoded->isUsbDisk) return std::nullopt;
  return decoded->channel;
}

int CVorneDlg::GetParentStationFamily() const {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr || item == root_) return 0;
  return StationFamilyOfItem(ItemData(item->parent()));
}

bool CVorneDlg::GetSelectedFamily(bool& inBootLoader, std::uint32_t& code, int& parentStationFamily,
                                  std::uint32_t& channel) {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr || item == root_) return false;
  const auto decoded = DecodeItemData(ItemData(item), DecodeFor::kFamily, ItemLink(item));
  if (!decoded) return false;
  inBootLoader = decoded->inBootLoader;
  code = decoded->code;
  channel = decoded->channel;
  if (IsSingleGasCode(code) || code == ViewCode::kMultiGas || code == ViewCode::kDiffusionMultiGas) {
    parentStationFamily = GetParentStationFamily();
  }
  return true;
}

bool CVorneDlg::GetSelectedDevice(SelectedDevice& device) {
  const QTreeWidgetItem* item = tree_->currentItem();
  if (item == nullptr || item == root_) return false;
  const auto decoded = DecodeItemData(ItemData(item), DecodeFor::kDevice, ItemLink(item));
  if (!decoded) return false;
  device.viewCode = decoded->code;
  device.channel = decoded->channel;
  device.inBootLoader = decoded->inBootLoader;
  device.isUsbDisk = decoded->isUsbDisk;
  if (device.isUsbDisk) {
    const char drive = static_cast<char>(device.channel & 0xFF);
    const bool holds = directory_ != nullptr && directory_->DiskTest(device.viewCode, drive);
    switch (device.viewCode) {
      case ViewCode::kDiskDoxa: device.diskDoxa = holds; break;
      case ViewCode::kDiskGX810: device.diskGX810 = holds; break;
      case ViewCode::kDiskGX811: device.diskGX811 = holds; break;
      case ViewCode::kDiskTfCard: device.diskTfCard = holds; break;
      default: device.diskSdCard = holds; break;
    }
    return true;
  }
  return FindDeviceProducts(device);
}

// Fills the model object fields for the decoded code. A docked instrument is found through the
// station above it, whose full link index is kept beside the station item; its item's ordinal
// finds its record, whose position becomes the device's channel.
bool CVorneDlg::FindDeviceProducts(SelectedDevice& device) {
  using namespace ViewCode;
  const std::uint32_t code = device.viewCode;
  const auto find = [this](std::uint32_t link) {
    return directory_ != nullptr ? directory_->FindProductByPort(link) : nullptr;
  };
  const auto dockable = [&](Product*& field, std::initializer_list<int> stationFamilies) {
    const int family = GetParentStationFamily();
    if (std::find(stationFamilies.begin(), stationFamilies.end(), family) == stationFamilies.end()) {
      device.parentStationFamily = 0;
      field = find(device.channel);
      return;
    }
    device.parentStationFamily = family;
    const QTreeWidgetItem* parent = tree_->currentItem()->parent();
    const std::uint32_t port = ItemLink(parent).value_or((ItemData(parent) & 0xF0) >> 4);
    device.station = find(port);
    // From here on the channel is the station position every relay sequence switches to.
    const DockedDevice docked = directory_ != nullptr ? directory_->FindSubDevice(port, device.channel) : DockedDevice{};
    field = docked.model;
    device.channel = docked.position;
  };

  if (IsStationCode(code)) {
    device.station = find(device.channel);
  } else if (IsSingleGasCode(code)) {
    dockable(device.singleGas, {5, 7});
  } else if (code == kMultiGas) {
    dockable(device.multiGas, {12});
  } else if (code == kDiffusionMultiGas) {
    dockable(device.diffusionMultiGas, {15, 16});
  } else if (code == kSingleGas17) {
    device.singleGas = find(device.channel);
  } else if (code == kMultiGas8) {
    device.multiGas = find(device.channel);
  } else if (code == kFamily22) {
    device.family22 = find(device.channel);
  } else if (code == kPid) {
    device.pid = find(device.channel);
  } else if (code == kFormaldehyde) {
    device.formaldehyde = find(device.channel);
  } else if (code == kFixed) {
    device.fixed = find(device.channel);
  } else if (code == kGateway) {
    device.gateway = find(device.channel);
  } else {
    return false;
  }
  return true;
}

void CVorneDlg::HideAllViews() { viewArea_->setCurrentIndex(0); }

void CVorneDlg::ShowView(ViewSlot slot) { viewArea_->setCurrentWidget(View(slot)); }

void CVorneDlg::OnTvnSelchangedDeviceTree() {
  if (closing_) return;
  HideAllViews();
  // A GX483 log still being read is for a view no longer shown; selecting its disk reads it anew.
  View(ViewSlot::kGX483UDisk)->StopDiskLoad();
  // What the status pane said was about the device or operation before.
  SetStatusText({});
  SelectedDevice device;
  if (!GetSelectedDevice(device)) {
    LOG(INFO) << "Failed to get selected device info.";
    SetButtonCaption(VorneCtrl::kDownload, 143);
    SetButtonTooltip(VorneCtrl::kDownload, 117);
    UpdateButtons(-1, 1);
    tree_->setEnabled(true);
    Button(VorneCtrl::kSearch)->setEnabled(true);
    OnStatusTextId(0, 129);
    return;
  }
  ReadOperation(*this).SetDownloadButtonFor(device.viewCode);
  if (device.isUsbDisk) {
    if (!(device.diskDoxa || device.diskGX810 || device.diskGX811 || device.diskTfCard || device.diskSdCard)) {
      prompt_->ShowMessage(this, QStringLiteral("Cannot detect a valid Kivrel disk"), Prompt::Icon::kNone,
                           Prompt::Buttons::kOk);
      return;
    }
    UpdateButtons(-1, 1);
    GetCommonUtils().SetCurrentOperation(device.diskTfCard || device.diskSdCard ? 8 : 9);
    OnBnClickedLoad();
    return;
  }
  if (device.inBootLoader) {
    UpdateButtons(-1, 1);
    OpenFirmwareUpgrade();
    return;
  }
  UpdateButtons(-1, 1);
  if (device.viewCode == ViewCode::kFixed && device.fixed != nullptr) {
    SelectFixedDetector(*device.fixed);
    return;
  }
  // A gateway has no view: its upgrade opens at once, whether its info was read or not.
  if (device.viewCode == ViewCode::kGateway && device.gateway != nullptr) {
    OnBnClickedFirmwareUpgrade();
    return;
  }
  Product* product = nullptr;
  const auto slot = AttachSelectedView(device, product);
  if (!slot) return;
  DeviceView* view = View(*slot);
  if (directory_ == nullptr || !directory_->IsInfoRead(*product)) {
    view->ClearView();
    OnBnClickedRead();
    return;
  }
  view->ClearConfigPages();
  GetCommonUtils().SetCurrentOperation(1);
  if (IsSingleGasCode(device.viewCode) || device.viewCode == ViewCode::kSingleGas17) {
    // Shown as after its read, with the buttons of what was read (a docked detector's Power Off).
    ReadOperation(*this).ShowReadResult(ReadOperation::StationReread::kDone);
    return;
  }
  if (IsStationCode(device.viewCode)) {
    // Shown as after its read; a family-15 or family-16 station is read once more first, on a worker.
    ReadOperation(*this).ShowReadResult(ReadOperation::StationReread::kSelectedAgain);
    return;
  }
  view->RefreshFromProduct();
  ShowView(*slot);
  UpdateButtons(1, 1);
  RefreshReadLogPages(device.viewCode, *view);
}

std::optional<ViewSlot> CVorneDlg::AttachSelectedView(const SelectedDevice& device, Product*& product) {
  product = device.singleGas ? device.singleGas
            : device.multiGas ? device.multiGas
            : device.diffusionMultiGas ? device.diffusionMultiGas
            : device.family22 ? device.family22
            : device.pid ? device.pid
            : device.formaldehyde ? device.formaldehyde
            : device.station;
  const int subType = product != nullptr && directory_ != nullptr ? directory_->ModelSubType(*product) : 0;
  const auto slot = ViewSlotForCode(device.viewCode, subType);
  if (!slot || product == nullptr) return std::nullopt;
  View(*slot)->AttachProduct(device.station, product == device.station ? nullptr : product);
  attached_[static_cast<std::size_t>(*slot)] = {device.station, product};
  return slot;
}

void CVorneDlg::DetachViewsOf(const DeviceRecord& record) {
  const auto ofRecord = [&record](const Product* object) {
    return object != nullptr &&
           (object == record.model || std::any_of(record.subDevices.begin(), record.subDevices.end(),
                                                  [object](const SubDeviceRecord& sub) { return sub.model == object; }));
  };
  for (std::size_t i = 0; i < attached_.size(); ++i) {
    if (std::none_of(attached_[i].begin(), attached_[i].end(), ofRecord)) continue;
    DeviceView* view = View(static_cast<ViewSlot>(i));
    // The page would go on showing the instrument as it was beside the item that replaces it.
    if (viewArea_->currentWidget() == view) HideAllViews();
    view->ResetProducts();
    attached_[i] = {};
  }
}

// A device selected again after its read shows its downloaded logs and its first page, as
// after the read.
void CVorneDlg::RefreshReadLogPages(std::uint32_t viewCode, DeviceView& view) {
  using namespace ViewCode;
  if (viewCode == kMultiGas || viewCode == kMultiGas8 || viewCode == kDiffusionMultiGas || viewCode == kFamily22) {
    view.RefreshDatalogPage();
    view.ShowPage(0);
  } else if (viewCode == kFormaldehyde) {
    view.RefreshDatalogPage();
  } else if (viewCode == kPid) {
    view.RefreshDatalogPage();
    view.RefreshEventsPage();
    view.ShowPage(0);
  }
}


// A fixed detector has no view. The upgrade writes back what a configuration read gave, so the
// read runs first (on a worker); the GX420 LEL and GX440 EC detectors are upgraded without it.
void CVorneDlg::SelectFixedDetector(Product& fixed) {
  constexpr std::uint32_t kVariantBits = 0xF000;
  const std::uint32_t id = directory_ != nullptr ? directory_->InstrumentId(fixed) & ~kVariantBits : 0;
  if (id == 0x80302 || id == 0x80304) {
    OnBnClickedFirmwareUpgrade();
    return;
  }
  ReadOperation(*this).ReadFixedDetector(fixed);
}

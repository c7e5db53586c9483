// Search: enumerating the USB disks and the links, one worker per link, and the device tree
// built from their reports.
#include <glog/logging.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>

#include "communication/udisk_info.h"
#include "model/product/device_record.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/temporary_sweep.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "vornedlg/device_search.h"
#include "vornedlg/device_tree_items.h"
#include "vornedlg/item_data.h"
#include "vornedlg/link_reporter.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kRootText = 128;
constexpr int kNoPortText = 174;
constexpr int kRootImage = 0;
constexpr std::size_t kVolumeLabelChars = 11;
constexpr char kStationLabelPrefix[] = "TESSAVAR ";
constexpr int kTextSearchGaveUp = 7882;

// FillFoundDevice adds child items for these families alone; for another family the sub-devices in
// a record get no items, even when the list is not empty.
bool HasDockedItems(int family) {
  return family == 5 || family == 7 || family == 12 || family == 13 || family == 15 || family == 16;
}

std::uint32_t ItemDataOf(const QTreeWidgetItem* item) { return item->data(0, Qt::UserRole).toUInt(); }

}  // namespace

// directory_ is a plain pointer into the search held by search_, so it has to be set again each
// time search_ is replaced. The old search is detached from the window before the assignment
// destroys it.
void CVorneDlg::InstallDeviceSearch(std::unique_ptr<DeviceSearch> search) {
  if (search_) search_->DetachWindow();
  search_ = std::move(search);
  search_->AttachWindow(this);
  // Views keep raw pointers to the models of a record. The hook lets DetachViewsOf compare those
  // pointers and reset the views concerned when a record is freed.
  search_->Devices().SetReleaseHook([this](const DeviceRecord& freed) { DetachViewsOf(freed); });
  directory_ = &search_->Devices();
}

void CVorneDlg::SetDeviceLinkFactory(std::shared_ptr<DeviceLinkFactory> factory) {
  // The new search looks users up where the one it replaces did.
  UserTableFactory users = search_ ? search_->GetUserTableFactory() : UserTableFactory{};
  // The order matters: the search was built on *commonCom_, so it has to go before commonCom_ is
  // replaced, and directory_ is cleared because it pointed into that search.
  if (search_) search_->DetachWindow();
  search_.reset();
  directory_ = nullptr;
  commonCom_ = std::make_unique<CommonCom>(std::move(factory));
  InstallDeviceSearch(std::make_unique<DeviceSearch>(*commonCom_));
  search_->SetUserTableFactory(std::move(users));
}

// The timer is for links that still owe a report. When there were no links, or none could be
// started, RunSearch has already dispatched the completion itself.
void CVorneDlg::OnBnClickedSearch() {
  RunSearch();
  elapsedSeconds_ = 0;
  const SearchAccounting& accounting = search_->Accounting();
  if (accounting.LinkCount() > 0 && !accounting.AllReported()) StartOperationTimer(VorneTimer::kSearch);
}

bool CVorneDlg::EndLinkWorkers() {
  // A worker whose report runs this call (one that ends in a new search) waits for it.
  const bool wasStopping = stoppingSearch_;
  // The wait below pumps events, and a RunSearch reached from one of them returns at once while
  // this is set. The earlier value is put back afterwards, not false, so that an outer wait stays
  // protected when the calls nest.
  stoppingSearch_ = true;
  commonCom_->StopAll();
  const bool ended = workers_.StopRunning(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20); }, stopSearchLimit_,
      [this](std::thread::id worker) { return bridge_.IsRunningCallOf(worker); });
  stoppingSearch_ = wasStopping;
  return ended;
}

// Workers still on the links keep the window held, and their records stay theirs: the user
// learns why nothing was searched and may try again.
void CVorneDlg::GiveSearchBack() {
  LOG(WARNING) << "the search gave up waiting for the workers on the links";
  searchGaveUp_ = true;
  StopOperationTimer(VorneTimer::kSearch);
  EndOfOperationStatus(kTextSearchGaveUp);
  UpdateButtons(-1, 1);
  // Comes after UpdateButtons so that Search ends up enabled whatever that call did to it; trying
  // again is the user's way on from here.
  Button(VorneCtrl::kSearch)->setEnabled(true);
  ShowHold();
}

// clear() deletes every item, the old root included, so root_ and any other item pointer kept from
// before are invalid until root_ is set again. editingTree_ marks the changes as the program's
// own.
void CVorneDlg::ResetTree() {
  editingTree_ = true;
  tree_->clear();
  root_ = InsertDeviceItem(nullptr, UiText(kRootText), 0);
  root_->setData(0, kTreeImageRole, kRootImage);
  editingTree_ = false;
}

// Runs in a fixed order: end the earlier workers, reset the views and the tree, list the disks,
// then start a worker per link. With links present it returns before they have answered;
// OnDeviceFound and OnDeviceNotFound finish the search when the last report arrives.
void CVorneDlg::RunSearch() {
  if (stoppingSearch_ || closing_) return;
  // The links and model objects below belong to the workers of an earlier search until they
  // have ended; their late reports are handled (and dropped) while waiting.
  stoppingSearch_ = true;
  searchGaveUp_ = false;
  search_->StopWorkers([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20); },
                       stopSearchLimit_);
  stoppingSearch_ = false;
  // Events were handled during the wait, so the window may have begun to close since the check at
  // the top.
  if (closing_) return;
  // The views are reset only once no worker is running, as the left side is tested first. A
  // nonzero answer from the reset gives the search up too, before the tree has been touched.
  if (search_->RunningWorkers() > 0 || Dispatch(VorneMsg::kResetViews, 0, 0) != 0) {
    GiveSearchBack();
    return;
  }
  ResetTree();
  GetCommonUtils().SetCurrentOperation(0);

  CommonCom& manager = search_->Manager();
  search_->Devices().ClearDriveLetters();
  const int diskCount = manager.EnumerateUDisks();
  if (diskCount > 0) {
    tree_->setEnabled(false);
    // The index is passed as one byte: 256 would become 0 and post the first disk again, so the
    // loop ends after index 255.
    for (int i = 0; i < diskCount && i <= 0xFF; ++i) PostUDiskRecord(manager.GetUDiskInfo(static_cast<std::uint8_t>(i)));
    tree_->setEnabled(true);
  }

  // BusyCounter is not reset here: each link's raise is lowered by that link's own report.
  if (search_->PreviousLinkCount() > 0) manager.CloseAll();
  const int linkCount = manager.EnumerateDevices();
  search_->SetPreviousLinkCount(linkCount);
  SetSearchLinkCount(linkCount);
  SearchAccounting& accounting = search_->Accounting();
  // Has to precede the first worker: each one is given this generation, and its report brings it
  // back so that OnReport can tell a late report of an earlier search from a current one.
  const std::uint32_t generation = accounting.Begin(linkCount);

  if (linkCount > 0) {
    tree_->setEnabled(false);
    const SearchWorkerSetup setup = search_->MakeSetup();
    bool allReported = false;
    for (int j = 0; j < linkCount; ++j) {
      manager.Lock();
      const std::shared_ptr<DeviceEntry> entry = manager.GetDeviceEntry(static_cast<std::uint32_t>(j));
      accounting.LinkStarted();
      if (!entry || !search_->StartLink(workers_, static_cast<std::uint32_t>(j), *entry, setup, generation)) {
        // A link without a worker will never report, so it is settled here. If that settles the
        // last link, no report is left to trigger the completion, and it is dispatched after the
        // loop, with the manager unlocked.
        allReported = accounting.LinkNotStarted();
      }
      manager.Unlock();
    }
    if (allReported) Dispatch(VorneMsg::kSearchCompleted, 0, 0);
    return;
  }

  // Without links no report will come, so the search has to be ended here: as completed if a disk
  // was found, otherwise as having no port.
  UpdateButtons(0, 1);
  if (diskCount == 0) {
    Dispatch(VorneMsg::kNoPortAvailable, 0, 0);
    prompt_->ShowMessage(this, UiText(kNoPortText), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
  } else {
    Dispatch(VorneMsg::kSearchCompleted, 0, 0);
  }
}

void CVorneDlg::InsertFoundDevice(const DeviceRecord& record) {
  const auto plan = DeviceItemFor(record.modelFamily, record.modelSubType,
                                  static_cast<std::uint32_t>(record.deviceIndex), record.bootloader != 0);
  // A model without a plan gets no tree item, though OnDeviceFound has already added its record to
  // the directory.
  if (!plan) return;
  FillFoundDevice(*InsertDeviceItem(root_, {}, 0), record, *plan);
}

void CVorneDlg::FillFoundDevice(QTreeWidgetItem& item, const DeviceRecord& record, const DeviceItemPlan& plan) {
  FillDeviceItem(item, QString::fromStdString(record.label), plan.data, plan.fullLink);
  item.setData(0, kTreeImageRole, plan.image);
  if (!HasDockedItems(record.modelFamily)) return;
  for (std::size_t i = 0; i < record.subDevices.size(); ++i) {
    const SubDeviceRecord& sub = record.subDevices[i];
    // The child's item data carries its index in subDevices, and the selection code later uses
    // that ordinal to find the docked record again. Skipping or reordering entries here would make
    // an item lead to the wrong instrument.
    const DeviceItemPlan child =
        DockedItemFor(record.modelFamily, sub.modelFamily, static_cast<std::uint32_t>(i), sub.bootloader != 0);
    QTreeWidgetItem* childItem = InsertDeviceItem(&item, QString::fromStdString(sub.label), child.data);
    childItem->setData(0, kTreeImageRole, child.image);
  }
  item.setExpanded(true);
}

std::intptr_t CVorneDlg::OnDeviceFound(std::uintptr_t generation, std::intptr_t lParam) {
  auto* record = reinterpret_cast<DeviceRecord*>(lParam);
  const auto report = search_->Accounting().OnReport(static_cast<std::uint32_t>(generation));
  if (record == nullptr) return 1;
  if (report == SearchAccounting::Report::kStale) {
    // A stale record never enters the directory, which would otherwise take over its models, so
    // they are freed here.
    FreeRecordModels(*record);
    return 1;
  }
  search_->Devices().AppendDeviceRecord(*record);
  if (root_ == nullptr) ResetTree();
  InsertFoundDevice(*record);
  root_->setExpanded(true);
  UpdateButtons(GetCommonUtils().CurrentOperation(), 1);
  // Dispatched last, so the completion finds the final device already in the directory and in the
  // tree.
  if (report == SearchAccounting::Report::kLast) Dispatch(VorneMsg::kSearchCompleted, 0, 0);
  return 1;
}

std::intptr_t CVorneDlg::OnDeviceNotFound(std::uintptr_t generation) {
  const auto report = search_->Accounting().OnReport(static_cast<std::uint32_t>(generation));
  if (report == SearchAccounting::Report::kStale) return 1;
  if (report == SearchAccounting::Report::kLast) {
    if (root_ != nullptr) root_->setExpanded(true);
    Dispatch(VorneMsg::kSearchCompleted, 0, 0);
  }
  UpdateButtons(GetCommonUtils().CurrentOperation(), 1);
  return 1;
}

// True means that the disk was announced, not that it got an item: OnUDiskFound may still find no
// free letter or no matching kind.
bool CVorneDlg::PostUDiskRecord(const UDiskInfo& disk) {
  if (disk.IsMissing()) return false;
  Send(VorneMsg::kUDiskFound, 0, reinterpret_cast<std::intptr_t>(&disk));
  return true;
}

// Mounted disks have no volume label of their own here: the mount folder's name stands for
// it, as the desktop names the folder after the label.
QString CVorneDlg::GetDriveLabel(char drive) const {
  const std::filesystem::path folder = search_->Devices().MountFolder(drive);
  if (folder.empty()) return {};
  std::string name = folder.filename().string();
  // A path ending in a slash has an empty filename: "/media/STICK/" gives "" and its parent path
  // gives "STICK". The cut below then keeps 11 bytes, so "MEASUREMENTS" becomes "MEASUREMENT".
  if (name.empty()) name = folder.parent_path().filename().string();
  return QString::fromStdString(name.substr(0, kVolumeLabelChars));
}

std::intptr_t CVorneDlg::OnUDiskFound(std::intptr_t lParam) {
  const auto* disk = reinterpret_cast<const UDiskInfo*>(lParam);
  if (disk == nullptr || disk->IsMissing()) return 0;
  (void)RemoveAbandonedDiskTemporaries(disk->drive);
  if (root_ == nullptr) ResetTree();
  // GetDriveLabel finds the mount folder by letter, so the letter has to be assigned before the
  // label is asked for.
  const char drive = search_->Devices().AssignDriveLetter(disk->drive);
  if (drive == 0) {
    LOG(INFO) << "no drive letter left for " << disk->drive;
    return 0;
  }
  const std::string volume = GetDriveLabel(drive).toStdString();
  bool kindFound = false;
  for (const DiskKind& kind : kDiskKinds) {
    // One disk can get several items. After an exclusive kind has matched, later exclusive kinds
    // are skipped untested while the others are still tried, so the order of kDiskKinds decides
    // which exclusive kind wins.
    if (kind.exclusive && kindFound) continue;
    if (!DiskKindHolds(kind.tag, disk->drive)) continue;
    // The item data holds the kind in the upper 16 bits and the letter in the low byte: tag
    // 0xCCCC0000 with 'E' (0x45) gives 0xCCCC0045. OnUDiskRemoved splits it the same way. The cast
    // keeps a negative char from spreading into the tag.
    QTreeWidgetItem* item = InsertDeviceItem(root_, QString::fromStdString(DiskItemLabel(kind, volume, drive)),
                                             kind.tag | static_cast<std::uint8_t>(drive));
    item->setData(0, kTreeImageRole, kDiskImage);
    if (kind.exclusive) kindFound = true;
  }
  tree_->update();
  root_->setExpanded(true);
  return 0;
}

std::intptr_t CVorneDlg::OnUDiskChanged(std::intptr_t lParam) {
  const auto* disk = reinterpret_cast<const UDiskInfo*>(lParam);
  // Raised and lowered here because OnUDiskFound has several early returns.
  BusyCounter().fetch_add(1);
  if (disk != nullptr) OnUDiskFound(lParam);
  BusyCounter().fetch_sub(1);
  // While an operation is running, the tree and Search are left as they are.
  if (GetCommonUtils().CurrentOperation() == CommonUtils::kNoOperation) {
    tree_->setEnabled(true);
    Button(VorneCtrl::kSearch)->setEnabled(true);
  }
  return 0;
}

std::intptr_t CVorneDlg::OnUDiskRemoved(std::intptr_t lParam) {
  const auto* disk = reinterpret_cast<const UDiskInfo*>(lParam);
  if (disk == nullptr || root_ == nullptr) return 0;
  const char drive = search_->Devices().FindDriveLetter(disk->drive);
  if (drive == 0) return 0;
  QTreeWidgetItem* docking = nullptr;  // 0x9999, 0xAAAA, 0xBBBB or 0xDDDD
  QTreeWidgetItem* sdCard = nullptr;   // 0xCCCC
  // Looks for at most one item of each group and deletes nothing yet, since removing a child would
  // shift the indexes being walked.
  for (int i = 0; i < root_->childCount() && !(docking && sdCard); ++i) {
    QTreeWidgetItem* child = root_->child(i);
    const std::uint32_t itemData = ItemDataOf(child);
    const std::uint32_t tag = itemData & 0xFFFF0000u;
    if (!IsUsbDiskTag(tag) || (itemData & 0xFFFF) != static_cast<std::uint8_t>(drive)) continue;
    if (tag == ViewCode::kDiskSdCard) {
      if (sdCard == nullptr) sdCard = child;
    } else if (docking == nullptr) {
      docking = child;
    }
  }
  bool selectionCleared = false;
  editingTree_ = true;
  QTreeWidgetItem* selected = tree_->currentItem();
  // If the removed disk is the one selected, its page is hidden and its load stopped while the
  // item still exists; the deletes follow.
  if (selected != nullptr && (selected == docking || selected == sdCard)) {
    const std::uint32_t tag = ItemDataOf(selected) & 0xFFFF0000u;
    tree_->setCurrentItem(nullptr);
    selectionCleared = true;
    HideAllViews();
    if (tag == ViewCode::kDiskSdCard) {
      View(ViewSlot::kGX483UDisk)->StopDiskLoad();
    } else if (tag != ViewCode::kDiskTfCard) {
      View(ViewSlot::kGX920UDisk)->StopDiskLoad();
    }
  }
  // Deleting an item also takes it out of the tree, and a null pointer is harmless here.
  delete docking;
  delete sdCard;
  editingTree_ = false;
  tree_->update();
  // Removing a disk that was not selected leaves the current operation and the buttons alone.
  if (selectionCleared) {
    GetCommonUtils().SetCurrentOperation(0);
    UpdateButtons(0, 1);
  }
  return 0;
}

std::intptr_t CVorneDlg::OnStationLabel(std::uintptr_t wParam) {
  auto* item = reinterpret_cast<QTreeWidgetItem*>(wParam);
  if (item == nullptr || item->treeWidget() != tree_) return 0;
  // The prefix goes before whatever text is there, so a second call for the same item would add it
  // twice. The tooltip keeps the label without it.
  item->setText(0, QString::fromLatin1(kStationLabelPrefix) + item->text(0));
  tree_->update();
  return 0;
}

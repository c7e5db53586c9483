/*
 * Keeps the records of found devices and a separate map from drive letters to mount folders, and
 * answers the window's lookups from them. Records are searched in order by link number, and the
 * first match counts. Replacing a record or emptying the list frees the model objects, so a
 * Product pointer from a lookup must not be used after that. The drive letters are not cleared
 * with the records.
 */
#include "vornedlg/device_list.h"

#include "communication/udisk_dat_file.h"
#include "communication/udisk_log_file.h"
#include "model/multi_gas/multi_gas.h"
#include "model/product/product.h"
#include "vornedlg/item_data.h"
#include "vornedlg/link_reporter.h"

DeviceList::~DeviceList() { FreeDeviceRecords(); }

void DeviceList::AppendDeviceRecord(const DeviceRecord& record) { records_.push_back(record); }

// Replaces the first record with the same device index. False means no such record existed and
// nothing was stored, so the caller still has to append it.
bool DeviceList::ReplaceDeviceRecord(const DeviceRecord& record) {
  for (DeviceRecord& kept : records_) {
    if (kept.deviceIndex != record.deviceIndex) continue;
    // The hook runs before the models are freed, so whoever uses them can let go while the old
    // record is still intact.
    if (releaseHook_) releaseHook_(kept);
    FreeRecordModels(kept);
    kept = record;
    return true;
  }
  return false;
}

void DeviceList::FreeDeviceRecords() {
  for (DeviceRecord& record : records_) FreeRecordModels(record);
  records_.clear();
}

char DeviceList::FindDriveLetter(const std::filesystem::path& mountFolder) const {
  for (const auto& [letter, folder] : drives_) {
    if (folder == mountFolder) return letter;
  }
  return 0;
}

// A folder already known keeps its letter; a new one takes the lowest free letter, so with A and C
// in use it gets B. With all 26 taken the result is 0, the same value FindDriveLetter gives for an
// unknown folder.
char DeviceList::AssignDriveLetter(const std::filesystem::path& mountFolder) {
  if (const char known = FindDriveLetter(mountFolder)) return known;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (drives_.count(letter) == 0) {
      drives_[letter] = mountFolder;
      return letter;
    }
  }
  return 0;
}

std::filesystem::path DeviceList::MountFolder(char drive) const {
  const auto found = drives_.find(drive);
  return found == drives_.end() ? std::filesystem::path() : found->second;
}

const DeviceRecord* DeviceList::FindRecord(std::uint32_t link) const {
  for (const DeviceRecord& record : records_) {
    if (static_cast<std::uint32_t>(record.deviceIndex) == link) return &record;
  }
  return nullptr;
}

Product* DeviceList::FindProductByPort(std::uint32_t link) {
  // Only the low 16 bits name the link: 0x30002 finds the record with device index 2.
  const DeviceRecord* record = FindRecord(link & 0xFFFF);
  if (record == nullptr || record->model == nullptr) return nullptr;
  record->model->BindDeviceEntry();
  return record->model;
}

DockedDevice DeviceList::FindSubDevice(std::uint32_t link, std::uint32_t ordinal) {
  const DeviceRecord* record = FindRecord(link & 0xFFFF);
  // The ordinal is cut to 16 bits both here and in the indexing below, so the value checked is the
  // value used. With two docked instruments, ordinals 0 and 1 pass and 2 returns an empty result.
  if (record == nullptr || (ordinal & 0xFFFF) >= record->subDevices.size()) return {};
  const SubDeviceRecord& sub = record->subDevices[ordinal & 0xFFFF];
  Product* docked = sub.model;
  // A docked instrument talks over its station's link: the search's own copy of that link is
  // gone once the search ends. The window looks the instrument up on every press, also while a
  // worker uses it (Pause, Resume, Stop): what it already holds is not written again under that
  // worker.
  if (docked != nullptr && record->model != nullptr) {
    const Product& station = *record->model;
    // The station is bound first, since its entry is what the docked instrument is compared with
    // and given next.
    record->model->BindDeviceEntry();
    if (docked->GetDeviceManager() != station.GetDeviceManager()) docked->SetDeviceManager(station.GetDeviceManager());
    if (docked->GetDeviceEntry() != station.GetDeviceEntry()) docked->SetDeviceEntry(station.GetDeviceEntry());
  }
  return {docked, sub.position};
}

bool DiskKindHolds(std::uint32_t tag, const std::filesystem::path& mountFolder) {
  // MountFolder returns an empty path for an unknown letter, so such a drive fails every test
  // without a disk access.
  if (mountFolder.empty()) return false;
  const UDiskDatFile dat;
  switch (tag) {
    case ViewCode::kDiskGX810: return dat.IsGX810Disk(mountFolder);
    case ViewCode::kDiskGX811: return dat.IsGX811Disk(mountFolder);
    case ViewCode::kDiskTfCard: return dat.IsGX800T1Disk(mountFolder);
    case ViewCode::kDiskDoxa: return dat.ReadProductId(mountFolder);
    case ViewCode::kDiskSdCard: {
      UDiskLogFile log;
      return log.ReadFirstRecord(mountFolder);
    }
    default: return false;
  }
}

bool DeviceList::DiskTest(std::uint32_t tag, char drive) { return DiskKindHolds(tag, MountFolder(drive)); }

bool DeviceList::IsInfoRead(const Product& product) { return product.IsInfoRead(); }

int DeviceList::ModelSubType(const Product& product) { return product.GetModelSubType(); }

std::uint32_t DeviceList::InstrumentId(const Product& product) { return product.GetInstrumentId(); }

std::optional<MultiGasFacts> DeviceList::MultiGasFactsOf(const Product& product) {
  const auto* multiGas = dynamic_cast<const MultiGas*>(&product);
  // A product of another class has no such facts; the empty result makes the button plan just
  // enable Firmware, unless the station forbids it.
  if (multiGas == nullptr) return std::nullopt;
  return MultiGasFacts{multiGas->GetInstrumentId(), true, multiGas->GetCapabilityFlagA() != 0};
}

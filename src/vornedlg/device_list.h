#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "model/product/device_record.h"
#include "vornedlg/device_directory.h"

// The main window's list of found devices. It owns every model object of its records (docked
// ones included) and the drive letters given to the USB disks of the last search.
class DeviceList final : public DeviceDirectory {
 public:
  DeviceList() = default;
  ~DeviceList() override;
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  // Takes a copy of the record and ownership of its model objects.
  void AppendDeviceRecord(const DeviceRecord& record);
  const std::vector<DeviceRecord>& Records() const { return records_; }
  // Puts a copy of the record in place of the one of its link, whose model objects it frees, and
  // takes ownership of the record's; false, with nothing taken, when no record has that link.
  bool ReplaceDeviceRecord(const DeviceRecord& record);
  // Told of a record whose model objects are about to be freed by its replacement, so that
  // whoever holds them lets them go first.
  void SetReleaseHook(std::function<void(const DeviceRecord& freed)> hook) { releaseHook_ = std::move(hook); }

  // Drive letters stand for the disks' mount folders; 'A' and on, in the order of the list.
  // 0 when every letter is taken.
  char AssignDriveLetter(const std::filesystem::path& mountFolder);
  std::filesystem::path MountFolder(char drive) const override;
  // The letter given to a mount folder; 0 when it has none.
  char FindDriveLetter(const std::filesystem::path& mountFolder) const;
  void ClearDriveLetters() { drives_.clear(); }

  Product* FindProductByPort(std::uint32_t link) override;
  DockedDevice FindSubDevice(std::uint32_t link, std::uint32_t ordinal) override;
  bool DiskTest(std::uint32_t tag, char drive) override;
  bool IsInfoRead(const Product& product) override;
  int ModelSubType(const Product& product) override;
  std::uint32_t InstrumentId(const Product& product) override;
  std::optional<MultiGasFacts> MultiGasFactsOf(const Product& product) override;
  void FreeDeviceRecords() override;

 private:
  const DeviceRecord* FindRecord(std::uint32_t link) const;

  std::vector<DeviceRecord> records_;
  std::map<char, std::filesystem::path> drives_;
  std::function<void(const DeviceRecord&)> releaseHook_;
};

// The USB-disk test of a tag on a mount folder.
bool DiskKindHolds(std::uint32_t tag, const std::filesystem::path& mountFolder);

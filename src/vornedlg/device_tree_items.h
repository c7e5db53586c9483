#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QtCore/qnamespace.h>

// What the device tree shows for a found device: its image index in the tree's image list and
// its item data (see item_data.h). Pure functions so that the tables can be tested alone.
struct DeviceItemPlan {
  int image = 0;
  std::uint32_t data = 0;
  // Stations and family-17 items keep only 4 bits of the link in their data; the full link
  // index goes beside the item.
  std::optional<std::uint32_t> fullLink;
};

// The item of a reported device; none for the families without an item (6, 21, 23, 25, ...).
std::optional<DeviceItemPlan> DeviceItemFor(int family, int subType, std::uint32_t link, bool inBootLoader);

// The item of the instrument docked at ordinal in a station of stationFamily.
DeviceItemPlan DockedItemFor(int stationFamily, int childFamily, std::uint32_t ordinal, bool inBootLoader);

inline constexpr int kDiskImage = 16;
// The item's image index is kept in this data role of the tree item.
inline constexpr int kTreeImageRole = Qt::UserRole + 2;

// The USB-disk kinds, in the order their tests are tried.
struct DiskKind {
  std::uint32_t tag;  // ViewCode::kDisk..., already in bits 16-31
  const char* labelFormat;
  bool exclusive;  // the first four: at most one of them gives an item
};
extern const DiskKind kDiskKinds[5];

// The label of a disk item: the kind's format with the volume label and the drive letter.
std::string DiskItemLabel(const DiskKind& kind, const std::string& volumeLabel, char drive);

/*
 * Turns a device's family, sub-type and link into the image and data of its tree item, and a disk
 * kind into its label. DeviceItemFor handles family 17 apart and looks the others up in kFamilies.
 * DockedItemFor goes by the station's family, and by the child's only where the station holds
 * single-gas detectors. The results depend on the arguments and constant tables alone.
 */
#include "vornedlg/device_tree_items.h"

#include "vornedlg/item_data.h"

namespace {

using namespace ViewCode;

struct FamilyRow {
  int family;
  int image;
  std::uint32_t code;
  bool station;  // link in bits 4-7
};

constexpr FamilyRow kFamilies[] = {
    {1, 2, kSingleGas, false},       {2, 2, kSingleGasB, false},       {3, 2, kSingleGasC, false},
    {4, 2, kSingleGasD, false},      {5, 8, kStation5, true},          {7, 1, kStation7, true},
    {8, 15, kMultiGas8, false},      {9, 14, kFormaldehyde, false},    {10, 6, kPid, false},
    {11, 7, kMultiGas, false},       {12, 9, kStation12, true},        {13, 9, kStation13, true},
    {14, 12, kDiffusionMultiGas, false}, {15, 10, kStation15, true},   {16, 17, kStation16, true},
    {18, 2, kSingleGasE, false},     {19, 2, kSingleGasF, false},      {20, 2, kSingleGas10, false},
    {22, 4, kFamily22, false},       {24, 13, kGateway, false},        {26, 11, kFixed, false},
};

constexpr int kFamily17 = 17;

// Family 1 and unlisted families share the default, so a docked detector gets an item whatever its
// family.
std::uint32_t SingleGasCodeOfFamily(int family) {
  switch (family) {
    case 2: return kSingleGasB;
    case 3: return kSingleGasC;
    case 4: return kSingleGasD;
    case 18: return kSingleGasE;
    case 19: return kSingleGasF;
    case 20: return kSingleGas10;
    default: return kSingleGas;
  }
}

}  // namespace

const DiskKind kDiskKinds[5] = {
    {kDiskGX810, "TESSAVAR ZEL UDisk - %s (%C:)", true},
    {kDiskGX811, "TESSAVAR ZEL Lite UDisk - %s (%C:)", true},
    {kDiskTfCard, "Tessavar TF Card - %s (%C:)", true},
    {kDiskDoxa, "TESSAVAR DOXA UDisk - %s (%C:)", true},
    {kDiskSdCard, "GX483 SD Card - %s (%C:)", false},
};

std::optional<DeviceItemPlan> DeviceItemFor(int family, int subType, std::uint32_t link, bool inBootLoader) {
  const std::uint32_t boot = inBootLoader ? kBootLoaderBit : 0;
  if (family == kFamily17) {
    return DeviceItemPlan{subType == 2 ? 5 : 3, Family17ItemData(static_cast<std::uint32_t>(subType), link, inBootLoader),
                          link};
  }
  for (const FamilyRow& row : kFamilies) {
    if (row.family != family) continue;
    if (row.station) return DeviceItemPlan{row.image, StationItemData(row.code, link, inBootLoader), link};
    // The low 16 bits carry the link: 0x10003 leaves 0x0003 in the data, and no full link is kept
    // beside it.
    return DeviceItemPlan{row.image, row.code | (link & 0xFFFF) | boot, std::nullopt};
  }
  return std::nullopt;
}

DeviceItemPlan DockedItemFor(int stationFamily, int childFamily, std::uint32_t ordinal, bool inBootLoader) {
  DeviceItemPlan plan;
  switch (stationFamily) {
    case 12:
      plan = {7, kMultiGas, std::nullopt};
      break;
    case 13:
      plan = {7, kDiffusionMultiGas, std::nullopt};
      break;
    case 15:
    case 16:
      plan = {12, kDiffusionMultiGas, std::nullopt};
      break;
    default:  // 5 and 7: single-gas detectors by their own family
      plan = {2, SingleGasCodeOfFamily(childFamily), std::nullopt};
      break;
  }
  // The ordinal takes the place a link has in other items: ordinal 2 in a family-12 station gives
  // kMultiGas | 2 with image 7.
  plan.data |= (ordinal & 0xFFFF) | (inBootLoader ? kBootLoaderBit : 0);
  return plan;
}

std::string DiskItemLabel(const DiskKind& kind, const std::string& volumeLabel, char drive) {
  std::string label;
  // Expands %s and %C by hand, where the extra step skips the mark's second character: " - %s
  // (%C:)" with "DATA" and 'E' gives " - DATA (E:)". The volume label is appended as it is, so a
  // percent sign in it is not expanded.
  for (const char* p = kind.labelFormat; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      label += volumeLabel;
      ++p;
    } else if (p[0] == '%' && p[1] == 'C') {
      label += drive;
      ++p;
    } else {
      label += *p;
    }
  }
  return label;
}

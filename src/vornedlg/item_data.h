#pragma once

#include <cstdint>
#include <optional>

// The 32-bit data of a device-tree item and the view family codes it carries.
//
// Device item: bit 31 in boot loader, bits 16-30 the view family code, bits 0-15 the link
// index (or a docked instrument's child ordinal). Stations keep code bits in 8-11 and 0-3 and
// the link in bits 4-7; family-17 items keep the sub-type in bits 8-15 and the link in bits
// 0-3. USB-disk items: a tag in bits 16-31 and the drive letter in bits 0-15.
namespace ViewCode {
inline constexpr std::uint32_t kSingleGas = 0x10000;
inline constexpr std::uint32_t kGateway = 0x20000;
inline constexpr std::uint32_t kMultiGas = 0x40000;
inline constexpr std::uint32_t kFixed = 0x80000;
inline constexpr std::uint32_t kPid = 0xA0000;
inline constexpr std::uint32_t kSingleGasB = 0xB0000;
inline constexpr std::uint32_t kSingleGasC = 0xC0000;
inline constexpr std::uint32_t kSingleGasD = 0xD0000;
inline constexpr std::uint32_t kSingleGasE = 0xE0000;
inline constexpr std::uint32_t kSingleGasF = 0xF0000;
inline constexpr std::uint32_t kSingleGas10 = 0x100000;
inline constexpr std::uint32_t kFormaldehyde = 0x110000;
inline constexpr std::uint32_t kDiffusionMultiGas = 0x120000;
inline constexpr std::uint32_t kMultiGas8 = 0x130000;
inline constexpr std::uint32_t kSingleGas17 = 0x140000;
inline constexpr std::uint32_t kFamily22 = 0x170000;

inline constexpr std::uint32_t kStation5 = 0x10F00;
inline constexpr std::uint32_t kStation5Alt = 0x11F00;  // accepted, never written
inline constexpr std::uint32_t kStation7 = 0x30001;
inline constexpr std::uint32_t kStation12 = 0x40F01;
inline constexpr std::uint32_t kStation13 = 0x30002;
inline constexpr std::uint32_t kStation15 = 0x120F01;
inline constexpr std::uint32_t kStation16 = 0x30003;
inline constexpr std::uint32_t kStation41F = 0x41F00;  // accepted, never written
inline constexpr std::uint32_t kStation42F = 0x42F00;  // accepted, never written

// USB-disk tags, already shifted into bits 16-31.
inline constexpr std::uint32_t kDiskGX810 = 0x9999u << 16;
inline constexpr std::uint32_t kDiskGX811 = 0xAAAAu << 16;
inline constexpr std::uint32_t kDiskTfCard = 0xBBBBu << 16;
inline constexpr std::uint32_t kDiskSdCard = 0xCCCCu << 16;
inline constexpr std::uint32_t kDiskDoxa = 0xDDDDu << 16;

inline constexpr std::uint32_t kBootLoaderBit = 0x80000000u;
}  // namespace ViewCode

bool IsStationCode(std::uint32_t code);
// 0x10000, 0xB0000 to 0x100000: the codes of single-gas detectors that can sit in a station.
bool IsSingleGasCode(std::uint32_t code);
bool IsUsbDiskTag(std::uint32_t code);
// The detectors whose datalog a download reads in session blocks: Pause and Stop act on them.
bool IsSessionDownloadCode(std::uint32_t code);

struct DecodedItem {
  std::uint32_t code = 0;
  // Link index of an instrument or station, child ordinal of a docked instrument, drive
  // letter of a USB disk.
  std::uint32_t channel = 0;
  bool inBootLoader = false;
  bool isUsbDisk = false;
};

// Selected-device decoding and family decoding differ: the family one also reads 0x170000
// like 0x140000 and refuses 0x30002, 0x41F00 and 0x42F00.
enum class DecodeFor { kDevice, kFamily };

// Decodes an item's data; nullopt for the root (data 0) and for codes that no view handles.
// fullLink is the link index kept beside the data for stations and family-17 items, whose
// data holds only 4 bits of it; when given it replaces those 4 bits.
std::optional<DecodedItem> DecodeItemData(std::uint32_t data, DecodeFor use,
                                          std::optional<std::uint32_t> fullLink = std::nullopt);

// The model family of the station whose item has this data (5, 7, 12, 13, 15, 16), else 0.
int StationFamilyOfItem(std::uint32_t data);

// Item data of a station and of a family-17 detector. Only the low 4 bits of the link fit;
// callers keep the full link index beside the item.
std::uint32_t StationItemData(std::uint32_t stationCode, std::uint32_t link, bool inBootLoader);
std::uint32_t Family17ItemData(std::uint32_t subType, std::uint32_t link, bool inBootLoader);

// Tooltip of a tree item: a string id and an optional fixed prefix; id 0 means no tip.
struct InfoTip {
  int textId = 0;
  const char* prefix = "";
};
InfoTip InfoTipForItem(std::uint32_t data);

enum class ViewSlot;

// The view that shows a device of this code (family-17 sub-types 1 and 2 have their own), or
// none for codes without a view (fixed detectors, gateways, station family 13).
std::optional<ViewSlot> ViewSlotForCode(std::uint32_t code, int subType = 0);

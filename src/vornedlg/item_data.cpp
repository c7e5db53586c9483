/*
 * Packs and unpacks the 32-bit data of tree items and maps its codes to tooltips, station families
 * and views. DecodeItemData tries the USB-disk tags first, then the layouts with a four-bit link,
 * then the plain layout, and returns only codes that Accepted lists for the caller's use. The two
 * packing functions build what it reads back, less the link bits above the fourth. The functions
 * share only constant tables, so they can be called in any order.
 */
#include "vornedlg/item_data.h"

#include <algorithm>
#include <array>

#include "views/view_factory.h"

namespace {

using namespace ViewCode;

// Clears the link in bits 4-7 and keeps the code bits on both sides: 0x40F31 becomes 0x40F01,
// kStation12.
constexpr std::uint32_t kStationMask = 0xFFFFFF0Fu;
constexpr std::uint32_t kHighMask = 0xFFFF0000u;

constexpr std::array kStationCodes = {kStation5, kStation5Alt, kStation12, kStation7, kStation13,
                                      kStation16, kStation41F, kStation42F, kStation15};
constexpr std::array kSingleGasCodes = {kSingleGas,  kSingleGasB, kSingleGasC, kSingleGasD,
                                        kSingleGasE, kSingleGasF, kSingleGas10};
constexpr std::array kOtherDeviceCodes = {kSingleGas17, kMultiGas,  kMultiGas8, kDiffusionMultiGas,
                                          kFamily22,    kPid,       kFormaldehyde, kFixed, kGateway};
constexpr std::array kSessionDownloadCodes = {kMultiGas, kPid, kFormaldehyde, kDiffusionMultiGas, kMultiGas8,
                                              kFamily22};
constexpr std::array kDiskTags = {kDiskGX810, kDiskGX811, kDiskTfCard, kDiskSdCard, kDiskDoxa};

template <class Array>
bool Contains(const Array& array, std::uint32_t value) {
  return std::find(array.begin(), array.end(), value) != array.end();
}

bool Accepted(std::uint32_t code, DecodeFor use) {
  // Must come before the station test below, which would accept all three codes.
  if (use == DecodeFor::kFamily && (code == kStation13 || code == kStation41F || code == kStation42F)) {
    return false;
  }
  return IsStationCode(code) || IsSingleGasCode(code) || Contains(kOtherDeviceCodes, code);
}

}  // namespace

// Compares whole codes, so the link bits must be masked off first: 0x40F31 is not found, 0x40F01
// is.
bool IsStationCode(std::uint32_t code) { return Contains(kStationCodes, code); }
bool IsSingleGasCode(std::uint32_t code) { return Contains(kSingleGasCodes, code); }
bool IsUsbDiskTag(std::uint32_t code) { return Contains(kDiskTags, code); }
bool IsSessionDownloadCode(std::uint32_t code) { return Contains(kSessionDownloadCodes, code); }

std::optional<DecodedItem> DecodeItemData(std::uint32_t data, DecodeFor use,
                                          std::optional<std::uint32_t> fullLink) {
  if (data == 0) return std::nullopt;
  DecodedItem item;
  // Every disk tag has bit 31 set, so this test needs the raw data, before that bit is taken for
  // the boot-loader flag. 0x99990043 gives code 0x99990000 and channel 0x43, drive C.
  if (IsUsbDiskTag(data & kHighMask)) {
    item.code = data & kHighMask;
    item.channel = data & 0xFFFF;
    item.isUsbDisk = true;
    return item;
  }
  item.inBootLoader = (data & kBootLoaderBit) != 0;
  const std::uint32_t d = data & ~kBootLoaderBit;
  bool linkInFourBits = false;
  // The sub-type in bits 8-15 is dropped here: 0x140203 gives code 0x140000 and channel 3.
  if ((d & kHighMask) == kSingleGas17 || (use == DecodeFor::kFamily && (d & kHighMask) == kFamily22)) {
    item.code = d & kHighMask;
    item.channel = d & 0xF;
    linkInFourBits = true;
  } else if (IsStationCode(d & kStationMask)) {
    item.code = d & kStationMask;
    item.channel = (d & 0xF0) >> 4;
    linkInFourBits = true;
  } else {
    // Stations must be ruled out before this point, as they share their high half with
    // instruments: 0x40F31 would read as a multi-gas detector on channel 0xF31.
    item.code = d & kHighMask;
    item.channel = d & 0xFFFF;
  }
  if (!Accepted(item.code, use)) return std::nullopt;
  // A plain item already holds 16 link bits, so fullLink is ignored for it.
  if (linkInFourBits && fullLink) item.channel = *fullLink;
  return item;
}

int StationFamilyOfItem(std::uint32_t data) {
  switch ((data & ~kBootLoaderBit) & kStationMask) {
    case kStation12: return 12;
    case kStation15: return 15;
    case kStation7: return 7;
    case kStation13: return 13;
    case kStation16: return 16;
    case kStation5:
    case kStation5Alt: return 5;
    default: return 0;
  }
}

// Code 0x40F01 with link 0x13 gives 0x40F31, which decodes to channel 3 unless the caller passes
// the full link.
std::uint32_t StationItemData(std::uint32_t stationCode, std::uint32_t link, bool inBootLoader) {
  return stationCode | ((link & 0xF) << 4) | (inBootLoader ? kBootLoaderBit : 0);
}

// Sub-type 2 on link 5 in the boot loader gives 0x80140205.
std::uint32_t Family17ItemData(std::uint32_t subType, std::uint32_t link, bool inBootLoader) {
  return kSingleGas17 | ((subType & 0xFF) << 8) | (link & 0xF) | (inBootLoader ? kBootLoaderBit : 0);
}

// Bit 31 is not masked off, so an item in its boot loader matches no case and gets no tip.
// Stations are matched first, or 0x40F31 would get the multi-gas tip.
InfoTip InfoTipForItem(std::uint32_t data) {
  if (data == 0) return {};
  switch (data & kStationMask) {
    case kStation7: return {819};
    case kStation13: return {159, "DOXA - "};
    case kStation16: return {821};
    case kStation5: return {817};
    case kStation12: return {823};
    case kStation15: return {840};
    default: break;
  }
  switch (data & kHighMask) {
    case kSingleGas: return {816};
    case kSingleGasB:
    case kSingleGasC:
    case kSingleGasD: return {835};
    case kSingleGasE:
    case kSingleGasF:
    case kSingleGas10: return {836};
    case kSingleGas17: return {847};
    case kMultiGas8: return {842};
    case kFormaldehyde: return {837};
    case kPid: return {831};
    case kMultiGas: return {822};
    case kDiffusionMultiGas: return {839};
    case kFamily22: return {830};
    default: return {};
  }
}

// Expects a bare code as in DecodedItem::code, without link or boot-loader bits.
std::optional<ViewSlot> ViewSlotForCode(std::uint32_t code, int subType) {
  if (code == kStation13 || code == kStation41F || code == kStation42F) return std::nullopt;
  if (IsStationCode(code)) return ViewSlot::kGX800;
  if (IsSingleGasCode(code)) return ViewSlot::kGX600;
  switch (code) {
    case kSingleGas17: return subType == 1 || subType == 2 ? ViewSlot::kGX610 : ViewSlot::kGX600;
    case kMultiGas: return ViewSlot::kGX900;
    case kMultiGas8: return ViewSlot::kRQ130;
    case kDiffusionMultiGas: return ViewSlot::kGX920;
    case kFamily22: return ViewSlot::kGX920Second;
    case kFormaldehyde: return ViewSlot::kGX670;
    case kPid: return ViewSlot::kGX680;
    case kDiskGX810:
    case kDiskGX811:
    case kDiskDoxa: return ViewSlot::kGX920UDisk;
    case kDiskTfCard: return ViewSlot::kGX800T1U;
    case kDiskSdCard: return ViewSlot::kGX483UDisk;
    default: return std::nullopt;
  }
}

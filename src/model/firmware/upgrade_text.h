#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "protocol/instrument_id.h"
#include "utils/kivrel/kvcommon.h"

// The texts and small text helpers the upgrade procedures share.
namespace upgrade_text {

// Ids of the result texts.
constexpr unsigned kTextNotForDevice = 200;
constexpr unsigned kTextNoProductId = 211;
constexpr unsigned kTextUpgraded = 213;
constexpr unsigned kTextNoVersion = 214;
constexpr unsigned kTextUpToDate = 215;
constexpr unsigned kTextNewBootloaderSilent = 656;
constexpr unsigned kTextNoSensorVersion = 219;
constexpr unsigned kTextFailed = 228;
constexpr unsigned kTextNotSupported = 231;
constexpr unsigned kTextOnlySensorsUpgraded = 7860;
constexpr unsigned kTextSensorAtSlot = 7862;
constexpr unsigned kTextNotTried = 7863;
constexpr unsigned kTextBootloaderUpgraded = 7864;
constexpr unsigned kTextPartUpgraded = 7865;
constexpr unsigned kTextSensorAtSlotMidSentence = 7866;
constexpr unsigned kTextEraseRefused = 7867;
constexpr unsigned kTextWriteRefused = 7868;
constexpr unsigned kTextInstrumentLost = 7869;
constexpr unsigned kTextOutsideFlash = 7870;
constexpr unsigned kTextLayoutUnusable = 7871;
constexpr unsigned kTextBootloaderUnreached = 7872;
constexpr unsigned kTextRelayFailed = 7873;
constexpr unsigned kTextNotStarted = 7874;
constexpr unsigned kTextLeftIncomplete = 7875;
constexpr unsigned kTextImageUnreadable = 7876;
constexpr unsigned kTextImageEmpty = 7877;
constexpr unsigned kTextLostInBootloader = 7878;
constexpr unsigned kTextOnlyBootloaderFailed = 7879;
constexpr unsigned kTextBootloaderFailedToo = 7883;

inline std::string Text(unsigned id) { return GetCommonUtils().LoadUiText(id); }
// The text as one line of an end.
inline std::string Line(unsigned id) { return Text(id) + "\n"; }

// An id as the upgrade's log lines show it.
inline std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
  return text;
}

// The instrument as an upgrade's end names it beside its sensor modules: its model, or its id
// when the model is unknown.
inline std::string DetectorName(std::uint32_t id) {
  const std::string_view model = InstrumentId::GetModelName(id);
  return model.empty() ? Hex32(id) : std::string(model);
}

// Versions are compared without a leading V or v.
inline std::string_view SkipLeadingV(std::string_view version) {
  if (!version.empty() && (version.front() == 'V' || version.front() == 'v')) {
    version.remove_prefix(1);
  }
  return version;
}

}  // namespace upgrade_text

/*
 * Answers the display reading request with generated sensor entries. Each request raises a counter
 * in the instrument state, and that count supplies the values and texts of the reply.
 */
#include "display_reading_commands.h"

#include <algorithm>
#include <string>

#include "reply_bytes.h"

namespace {

constexpr std::size_t kTextBytes = 10;
constexpr std::uint8_t kMaxEntries = 6;
// Unit codes of the entries: ppm, then %VOL, then %LEL, in turn.
constexpr std::uint8_t kUnits[] = {2, 3, 4};

std::vector<std::uint8_t> DisplayReading(InstrumentState& s, std::uint8_t entries) {
  // Raised before use, so the first reading shows 1.
  const std::uint32_t count = ++s.displayReadings;
  std::vector<std::uint8_t> data(s.clock.begin(), s.clock.end());
  data.push_back(0);  // status bytes: no alarm, no fault
  data.push_back(0);
  data.push_back(entries);
  for (std::uint8_t i = 0; i < entries; ++i) {
    // The value keeps the low 16 bits and wraps after 65535, while the text goes on counting.
    AppendU16(data, static_cast<std::uint16_t>(count));
    AppendU16(data, i);
    AppendU16(data, 0);
    std::string text = std::to_string(count) + "." + std::to_string(i);
    // Pads with zeros or cuts to the fixed field width: "12.0" gains six zero bytes.
    text.resize(kTextBytes, '\0');
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(kUnits[i % std::size(kUnits)]);
  }
  return data;
}

}  // namespace

void RegisterDisplayReadingCommands(CommandDispatcher& dispatcher, std::uint8_t entries) {
  entries = std::min(entries, kMaxEntries);
  dispatcher.Register(0x013E, std::nullopt, [entries](InstrumentState& s, const SimRequest& r) {
    return One(CommandDispatcher::Reply(r, DisplayReading(s, entries)));
  });
}

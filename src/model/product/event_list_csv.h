#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/local_time.h"

// One entry of the event page's list: its producer's 0-based index, its kind (0 alarm, 1 info,
// 2 warning, 4 data snapshot) and its text (UTF-8, may be empty).
struct EventEntry {
  std::int32_t index = 0;
  std::int32_t kind = 0;
  std::string text;
};

using EventUiText = std::function<std::string(int id)>;  // UTF-8

// Filter kinds: 0 all, 1 alarms, 2 information, 3 warnings, 4 all (an export without a radio
// set), 5 none.
bool EventFilterSelects(int filterKind, std::int32_t entryKind);
// "Alarm", "Info", "Warning", "Data Snapshot"; empty for a kind without a text.
std::string EventKindText(std::int32_t kind, const EventUiText& text);

// "MM/DD/YYYY hh:mm:ss", or year first under a Chinese locale (POSIX name; empty: the
// environment's).
std::string LocaleDateTimeText(LocalTime when, std::string_view localeName = {});

// The event export in the legacy code page: the monitor title with the serial number (only when
// a multi-gas product is attached), the export line with the moment, an empty line, then
// "number,kind,text" per entry the filter selects. Free texts are quoted where CSV needs it.
std::string WriteEventListCsv(const std::optional<std::string>& multiGasSerial, int filterKind,
                              LocalTime now, const std::vector<EventEntry>& entries,
                              const EventUiText& text);

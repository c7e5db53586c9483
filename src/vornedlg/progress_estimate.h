#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Estimates shown while an operation runs: the progress bar's percent from the seconds a
// one-second timer has counted, and the status-bar layout.

// Percent for a timer tick (timer ids of VorneTimer), capped at 98 so the bar never claims an
// end that has not come. linkCount is the number of links searched, downloadTotal what the
// datalog download announced (at least 1). The export timer has no percent: nullopt.
std::optional<std::uint32_t> TimerPercent(int timerId, std::uint32_t seconds, int linkCount,
                                          std::uint32_t downloadTotal);

// "12 seconds": the elapsed-seconds pane text, unitText being the translated "seconds".
std::string ElapsedSecondsText(std::uint32_t seconds, const std::string& unitText);

// Widths of the four status-bar panes (version, progress, seconds, status) for a window of
// the given width: w = width / 10 but at least 150; w, 3w, w and the rest less 20.
std::array<int, 4> StatusPaneWidths(int windowWidth);

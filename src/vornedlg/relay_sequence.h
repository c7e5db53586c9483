#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>

class ModelOperations;
class Product;

// Reaching an instrument docked in a station: the station's link carries the instrument's
// packets once the station has switched its relay to the instrument's channel.

// The station needs this long with the relay off before it switches to another channel.
inline constexpr std::chrono::milliseconds kRelaySettleTime{200};

// Single-gas instruments only count as reached on the relay answer 1; the multi-gas and
// diffusion models accept any nonzero answer.
enum class RelayAccept { kExactlyOne, kNonZero };

struct RelayOutcome {
  bool opened = false;           // the station's link opened
  std::uint8_t relayAnswer = 0;  // answer of the switch to the channel
  bool switched = false;         // the answer was accepted and the operation ran
  bool result = false;           // the operation's result
};

// Opens the station's link, switches the relay off, waits, switches it to the channel and,
// when that is accepted, runs the operation and switches the relay off again; closes the link
// whenever it was opened. A failed switch back off is logged only.
RelayOutcome RunThroughStation(ModelOperations& models, Product& station, std::uint32_t channel,
                               RelayAccept accept, const std::function<bool()>& operation);

// A worker's body that runs until it is stopped (live readings), through the station as
// RunThroughStation runs an operation. When the station's link does not open or the station
// does not switch, body runs all the same with its stop requested, so that it ends without a
// word to the instrument; the outcome tells which.
RelayOutcome RunWorkerThroughStation(ModelOperations& models, Product& station, std::uint32_t channel,
                                     RelayAccept accept, std::stop_token stop,
                                     const std::function<void(std::stop_token)>& body);

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "instrument_state.h"

// One request as the simulated instrument sees it: command code, the sub-command for the
// command groups that carry one, and the data after them.
struct SimRequest {
  std::uint16_t code = 0;
  std::optional<std::uint8_t> subCommand;
  std::span<const std::uint8_t> data;
};

// Reply payloads, one per packet; empty for a command the instrument leaves unanswered.
using SimReply = std::vector<std::vector<std::uint8_t>>;
using SimHandler = std::function<SimReply(InstrumentState&, const SimRequest&)>;

// Table of the commands an instrument personality answers. A family adds or replaces rows;
// what no row answers gets the FF FF "not supported" reply.
class CommandDispatcher {
 public:
  // Whether the requests of this code carry a sub-command byte that the reply echoes.
  static bool HasSubCommand(std::uint16_t code);

  // A reply payload: request code + 1, the echoed sub-command, then the data.
  static std::vector<std::uint8_t> Reply(const SimRequest& request,
                                         std::span<const std::uint8_t> data = {});
  static std::vector<std::uint8_t> NotSupported();

  // inBootloader: the row is answered in the boot loader too (and only such rows are).
  void Register(std::uint16_t code, std::optional<std::uint8_t> subCommand, SimHandler handler,
                bool inBootloader = false);

  // Decodes and answers one request payload.
  SimReply Dispatch(InstrumentState& state, std::span<const std::uint8_t> payload) const;

  // "0015" or "FFFB03", for the journal.
  static std::string CommandText(std::uint16_t code, std::optional<std::uint8_t> subCommand);

 private:
  struct Row {
    SimHandler handler;
    bool inBootloader;
  };
  static std::uint32_t Key(std::uint16_t code, std::optional<std::uint8_t> subCommand) {
    return std::uint32_t{code} << 8 | subCommand.value_or(0);
  }
  std::map<std::uint32_t, Row> rows_;
};

/*
 * Turns the texts given to --fault and --ignore into rules, and later answers from those rules
 * what happens to a reply packet or a request. Parsing yields nullopt for text that does not match
 * in full. The lookups keep no state: the caller holds the rules and passes in the number of the
 * packet it is about to send.
 */
#include "sim_fault.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

struct FaultNameRow {
  std::string_view name;
  SimFault fault;
};

// Read in both directions, by name in ParseFaultRule and by value in FaultName. Names are compared
// exactly, so "CRC" is unknown.
constexpr FaultNameRow kFaultNames[] = {
    {"none", SimFault::kNone},          {"silence", SimFault::kSilence},
    {"crc", SimFault::kBadCrc},         {"short", SimFault::kShortReply},
    {"drop", SimFault::kDropLink},      {"mute", SimFault::kMute},
    {"withhold", SimFault::kWithhold},
};

}  // namespace

std::optional<SimFaultRule> ParseFaultRule(std::string_view text) {
  SimFaultRule rule;
  const auto at = text.find('@');
  // Without an @, at is npos and substr returns the whole text.
  const std::string_view name = text.substr(0, at);
  bool known = false;
  for (const auto& row : kFaultNames) {
    if (row.name == name) {
      rule.fault = row.fault;
      known = true;
    }
  }
  if (!known) return std::nullopt;
  // Withholding every reply from the first on would be a SIGUSR1 before the run.
  if (rule.fault == SimFault::kWithhold && at == std::string_view::npos) return std::nullopt;
  if (at != std::string_view::npos) {
    const std::string_view number = text.substr(at + 1);
    const auto [end, ec] =
        std::from_chars(number.data(), number.data() + number.size(), rule.packet);
    // Packet 0 is the mark for every packet, so "crc@0" is refused rather than read that way;
    // "crc@" and "crc@3x" fail too.
    if (ec != std::errc{} || end != number.data() + number.size() || rule.packet == 0) {
      return std::nullopt;
    }
  }
  return rule;
}

SimFault FaultForPacket(const std::vector<SimFaultRule>& rules, std::uint32_t sequence) {
  SimFault every = SimFault::kNone;
  for (const auto& rule : rules) {
    if (rule.packet == sequence) return rule.fault;
    // Only mute reaches past its own packet: mute@4 also answers for 5 and 6. kWithhold is
    // returned for its packet alone, so the caller has to remember it.
    if (rule.fault == SimFault::kMute && rule.packet < sequence) return SimFault::kMute;
    if (rule.packet == 0) every = rule.fault;
  }
  return every;
}

std::string_view FaultName(SimFault fault) {
  for (const auto& row : kFaultNames) {
    if (row.fault == fault) return row.name;
  }
  return "unknown";
}

std::optional<SimIgnoreRule> ParseIgnoreRule(std::string_view text) {
  SimIgnoreRule rule;
  const auto at = text.find('@');
  std::string command(text.substr(0, at));
  std::transform(command.begin(), command.end(), command.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const bool hex = (command.size() == 4 || command.size() == 6) &&
                   std::all_of(command.begin(), command.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
  if (command != "ALL" && !hex) return std::nullopt;
  rule.command = command;
  if (at != std::string_view::npos) {
    const std::string_view packets = text.substr(at + 1);
    const char* last = packets.data() + packets.size();
    const auto [end, ec] = std::from_chars(packets.data(), last, rule.fromPacket);
    if (ec != std::errc{} || rule.fromPacket == 0) return std::nullopt;
    if (end != last) {
      // In "0021@5-9" the first number ends at the dash; end differs from last here, so reading
      // *end stays inside the text.
      if (*end != '-') return std::nullopt;
      const auto [toEnd, toEc] = std::from_chars(end + 1, last, rule.toPacket);
      if (toEc != std::errc{} || toEnd != last || rule.toPacket < rule.fromPacket) return std::nullopt;
    }
  }
  return rule;
}

bool IgnoresRequest(const std::vector<SimIgnoreRule>& rules, std::string_view command, std::uint32_t next) {
  return std::any_of(rules.begin(), rules.end(), [&](const SimIgnoreRule& rule) {
    // An unset fromPacket is 0 and admits each `next`. The command must arrive in upper case, as
    // the rules are stored that way.
    return (rule.command == "ALL" || rule.command == command) && next >= rule.fromPacket &&
           (rule.toPacket == 0 || next <= rule.toPacket);
  });
}

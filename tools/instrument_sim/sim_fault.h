#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the simulator does to a reply packet instead of sending it as built.
enum class SimFault {
  kNone,
  kSilence,     // the packet is not sent at all: the caller's read times out
  kBadCrc,      // the last CRC byte is inverted: the caller's parse fails as damaged
  kShortReply,  // only the first half of the packet goes out: the caller sees an incomplete packet
  kDropLink,    // the pseudo-terminal is closed instead of answering: the link is gone
  kMute,        // this packet and every later one are not sent: the instrument fell silent
  kWithhold,    // from this packet on, replies are withheld as after a SIGUSR1, until the next one
};

// One --fault rule: a fault for the n-th reply packet (counted from 1 over the whole run), or
// for every reply packet when packet is 0; "mute" holds from the n-th packet on, "withhold"
// (which needs its n) until the next SIGUSR1.
struct SimFaultRule {
  SimFault fault = SimFault::kNone;
  std::uint32_t packet = 0;
};

// "silence", "crc", "short", "drop" or "mute", optionally followed by "@n"; "withhold@n".
std::optional<SimFaultRule> ParseFaultRule(std::string_view text);

// The fault for the packet with this sequence number (from 1); kNone when no rule applies.
// A rule for one packet wins over a rule for every packet.
SimFault FaultForPacket(const std::vector<SimFaultRule>& rules, std::uint32_t sequence);

std::string_view FaultName(SimFault fault);

// One --ignore rule: requests of one command (as the journal names it: "0021", "FFF301"), or of
// every command ("all"), are left unanswered, from the one whose reply would be the n-th reply
// packet of the run on (from the start when n is 0), up to the one whose reply would be packet m
// (no end when m is 0). An unanswered request sends no packet, so "n-n" leaves one request and
// every repeat of it unanswered until another command is answered.
struct SimIgnoreRule {
  std::string command;
  std::uint32_t fromPacket = 0;
  std::uint32_t toPacket = 0;
};

// "CMD", "CMD@n" or "CMD@n-m" (m not below n); CMD is "all" or 4 or 6 hexadecimal digits.
std::optional<SimIgnoreRule> ParseIgnoreRule(std::string_view text);

// Whether a request of the command goes unanswered when its reply would be packet `next`.
bool IgnoresRequest(const std::vector<SimIgnoreRule>& rules, std::string_view command, std::uint32_t next);

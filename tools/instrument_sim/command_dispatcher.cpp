/*
 * Splits a request payload into code, optional sub-command and data, finds the row under the key
 * made of the first two, and runs its handler on the given state. HasSubCommand decides the split,
 * so a row for such a code must be registered with its sub-command. Handlers build their answers
 * with Reply from the same request.
 */
#include "command_dispatcher.h"

#include <cstdio>

#include "protocol/byte_reader.h"
#include "protocol/packet.h"

bool CommandDispatcher::HasSubCommand(std::uint16_t code) {
  // Datalog, relay, diagnostic and boot-loader commands.
  return code == 0xFFF3 || code == 0xFFF5 || code == 0xFFF9 || code == 0xFFFB;
}

std::vector<std::uint8_t> CommandDispatcher::Reply(const SimRequest& request,
                                                   std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> payload(2);
  WriteU16Be(payload.data(), Packet::ReplyCodeFor(request.code));
  if (request.subCommand) payload.push_back(*request.subCommand);
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}

std::vector<std::uint8_t> CommandDispatcher::NotSupported() { return {0xFF, 0xFF}; }

void CommandDispatcher::Register(std::uint16_t code, std::optional<std::uint8_t> subCommand,
                                 SimHandler handler, bool inBootloader) {
  // Assignment replaces an earlier row with the same key; FFFB with 03 is kept under 0xFFFB03.
  rows_[Key(code, subCommand)] = Row{std::move(handler), inBootloader};
}

SimReply CommandDispatcher::Dispatch(InstrumentState& state,
                                     std::span<const std::uint8_t> payload) const {
  // Too short to hold a code, so it gets silence and not FF FF.
  if (payload.size() < 2) return {};
  SimRequest request;
  request.code = ReadU16Be(payload.data());
  std::size_t dataStart = 2;
  if (HasSubCommand(request.code)) {
    if (payload.size() < 3) return {NotSupported()};
    request.subCommand = payload[2];
    dataStart = 3;
  }
  // This is a view into the caller's payload, so a handler must copy what it wants to keep.
  request.data = payload.subspan(dataStart);
  const auto row = rows_.find(Key(request.code, request.subCommand));
  // Tested before the general lookup failure, because an unknown command gets silence here but FF
  // FF from the application.
  if (state.inBootloader) {
    // A boot loader knows its own commands only and stays silent on the rest.
    if (row == rows_.end() || !row->second.inBootloader) return {};
  }
  if (row == rows_.end()) return {NotSupported()};
  return row->second.handler(state, request);
}

std::string CommandDispatcher::CommandText(std::uint16_t code,
                                           std::optional<std::uint8_t> subCommand) {
  char text[16];
  if (subCommand) {
    std::snprintf(text, sizeof text, "%04X%02X", code, *subCommand);
  } else {
    std::snprintf(text, sizeof text, "%04X", code);
  }
  return text;
}

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// One instrument command. A command is named everywhere by its uid:
// 0x10000000 | code << 8 | sub-command (0 without one).
struct CommandDataEntry {
  std::uint32_t uid;
  std::uint8_t code[2];                 // first two payload bytes of the request, in order
  std::uint16_t hasSubCommand;          // 1: a sub-command byte follows and is echoed back
  std::uint16_t notSupportedIsError;    // 0: an FF FF answer counts as success
  std::uint8_t subCommand;
  std::uint16_t subCommandLength;       // 1 with a sub-command, else 0
  std::uint16_t expectedReplyLength;    // exact reply payload length; 0: not checked
  std::uint16_t waitSeconds;            // wait after boot-loader run commands, stream budget
  const char* name;

  const std::uint8_t* SubCommandBytes() const { return &subCommand; }
  std::uint16_t CommandCode() const { return static_cast<std::uint16_t>(code[0] << 8 | code[1]); }
};

inline constexpr std::size_t kCommandCount = 212;

// The commands in ascending uid order. Read-only; shared by all threads.
extern const std::array<CommandDataEntry, kCommandCount> kCommandDataSet;

constexpr std::uint32_t MakeCommandUid(std::uint16_t code, std::uint8_t subCommand = 0) {
  return 0x10000000u | (std::uint32_t{code} << 8) | subCommand;
}

// Never sent: command lists treat it as a 4000 ms pause followed by reopening the link.
inline constexpr std::uint32_t kUidWaitDeviceUpdate = 0x10FFFBFF;

// Index of the first row holding the uid, or -1.
int FindCommandIndex(std::uint32_t uid);

// The row at an index that FindCommandIndex gave.
inline const CommandDataEntry& CommandRow(int index) {
  return kCommandDataSet[static_cast<std::size_t>(index)];
}

// A command that only reads from the instrument (its name's verb is get, read or query), so
// that asking it twice changes nothing there.
bool IsQueryCommand(const CommandDataEntry& row);

// How log lines name a command: "0x10001500".
std::string CommandUidText(std::uint32_t uid);

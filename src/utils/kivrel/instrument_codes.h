#pragma once

#include <optional>
#include <string>
#include <string_view>

class AppRegistry;

// The two codes the instruments' firmware recognises: the access code that unlocks the boot
// loader and other privileged commands (8 upper-case letters) and the code of the raw
// baud-reset frame (8 ASCII characters). They are the same for every instrument and are not
// part of the program: each user configures them under [Instrument] in the registry file.
// Neither value is ever logged or shown.
struct InstrumentCodes {
  static constexpr std::string_view kGroup = "Instrument";
  static constexpr std::string_view kAccessCodeKey = "AccessCode";
  static constexpr std::string_view kBaudResetCodeKey = "BaudResetCode";
  static constexpr std::size_t kCodeLength = 8;

  std::optional<std::string> accessCode;
  std::optional<std::string> baudResetCode;

  // Reads both settings; a missing or malformed value is left empty (and logged by key name).
  static InstrumentCodes Load(const AppRegistry& registry);
  static InstrumentCodes LoadDefault();

  static bool IsValidAccessCode(std::string_view code);
  static bool IsValidBaudResetCode(std::string_view code);
};

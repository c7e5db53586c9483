#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

class AppRegistry;
class FileCipher;

// The password of the program's enciphered files. It is a per-user setting in the registry file
// (readable by the user alone), never written into the enciphered files or a log. On the first
// start without one, a random password in the usual form (a GUID: 8-4-4-4-12 upper-case hex
// digits) is made and stored; setting the value another installation used opens its files.
//
// A password that is missing while enciphered settings sit beside the registry file is no first
// start: the settings were made with a password that is lost for now (a registry file emptied,
// its group header garbled, its value cut). No new one is made then, so that nothing is written
// with it until the user puts the old one back or chooses to start anew. A stored value that is
// not of the program's form is refused the same way, and at start so is one of the right form
// that opens none of those settings (a digit changed, another installation's value).
namespace FilePassword {

inline constexpr char kGroup[] = "Security";
inline constexpr char kKey[] = "FilePassword";

enum class Problem {
  kMissing,    // no value, and enciphered settings beside the registry file
  kMalformed,  // a value not of the form MakeRandom gives
  kWrong,      // a well-formed value that opens none of the enciphered settings beside it
};

// A fresh random password in GUID form.
std::string MakeRandom();
// Of the form MakeRandom gives.
bool IsWellFormed(std::string_view password);
// Whether the settings folder holds a settings file (enciphered with the file password).
bool HasEncipheredSettings(const std::filesystem::path& folder);

// Why the registry's password cannot be used; nothing when it can, or when none is set and none
// is needed yet (a first start).
std::optional<Problem> Check(const AppRegistry& registry);
// Check, and then whether the password opens the enciphered settings: at start, before the
// settings store reads them, so that files it cannot read are never taken for damaged ones.
std::optional<Problem> CheckBeforeStart(const AppRegistry& registry);

// The configured password; a new random one, stored, on a first start. nullopt (logged) when
// Check finds a problem, or when a new one could not be stored (files made with an unstored
// password could never be read again).
std::optional<std::string> LoadOrCreate(AppRegistry& registry);

// The user chose to start anew: a new random password replaces a missing or malformed one.
// The settings files it cannot read are then kept aside by the settings store's start.
bool StartAnew(AppRegistry& registry);

// Gives the cipher the password of the user's registry file; false (and the cipher left without
// a password) when there is none.
bool ApplyTo(FileCipher& cipher);

}  // namespace FilePassword

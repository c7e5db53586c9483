#pragma once

#include <optional>
#include <string>

class AppRegistry;
class FileCipher;

// The password of the program's enciphered files. It is a per-user setting in the registry file
// (readable by the user alone), never written into the enciphered files or a log. On the first
// start without one, a random password in the usual form (a GUID: 8-4-4-4-12 upper-case hex
// digits) is made and stored; setting the value another installation used opens its files.
namespace FilePassword {

inline constexpr char kGroup[] = "Security";
inline constexpr char kKey[] = "FilePassword";

// A fresh random password in GUID form.
std::string MakeRandom();

// The configured password; a new random one, stored, when none is set. nullopt when none is set
// and a new one could not be stored (files made with an unstored password could never be read
// again).
std::optional<std::string> LoadOrCreate(AppRegistry& registry);

// Gives the cipher the password of the user's registry file; false (and the cipher left without
// a password) when there is none.
bool ApplyTo(FileCipher& cipher);

}  // namespace FilePassword

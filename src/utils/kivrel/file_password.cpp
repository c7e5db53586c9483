/*
 * Makes, checks and hands out the file password, with the registry value as the only lasting
 * state. ApplyTo gets it through LoadOrCreate, which runs Check first and makes a new one only
 * when Check finds no problem and no value is stored. CheckBeforeStart adds a trial decryption of
 * the settings files beside the registry file. StartAnew replaces the value without any check, so
 * the user's choice must come before the call.
 */
#include "utils/kivrel/file_password.h"

#include <glog/logging.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "platform/app_registry.h"
#include "platform/secret_memory.h"
#include "utils/kivrel/kvcrypt.h"
#include "utils/kivrel/settings_store.h"

namespace FilePassword {

namespace {

constexpr std::size_t kGroupLengths[] = {8, 4, 4, 4, 12};

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Whether one of the settings files in the folder deciphers with the password to settings rows.
bool OpensSettings(std::string_view password, const std::filesystem::path& folder) {
  // The trial uses a cipher of its own, so no other cipher's password changes. One file that opens
  // is enough.
  FileCipher cipher;
  cipher.SetPassword(password);
  for (const char* name : {SettingsStore::kSysParaIni, SettingsStore::kDorodIni}) {
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    std::vector<std::uint8_t> plaintext;
    // Decrypting alone does not prove the password: the plaintext must also yield at least one
    // settings row.
    if (cipher.DecryptFile(plaintext, path) && !SettingsStore::ParsePlaintext(plaintext).empty()) return true;
  }
  return false;
}

void LogProblem(Problem problem, const AppRegistry& registry) {
  if (problem == Problem::kMalformed) {
    LOG(ERROR) << "file password: the " << kKey << " value in [" << kGroup << "] of " << registry.File()
               << " is not of the form the program makes; no file is read or written with it";
  } else if (problem == Problem::kWrong) {
    LOG(ERROR) << "file password: the " << kKey << " value in [" << kGroup << "] of " << registry.File()
               << " opens none of the enciphered settings beside it; no file is changed until the user chooses";
  } else {
    LOG(ERROR) << "file password: " << kKey << " is missing from [" << kGroup << "] of " << registry.File()
               << " while enciphered settings sit beside it; no new password is made and no file is changed "
                  "until it is put back";
  }
}

}  // namespace

// Gives an empty string when the random source fails; LoadOrCreate and StartAnew take that as
// failure and store nothing.
std::string MakeRandom() {
  std::array<unsigned char, 16> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  // The whole text in one buffer: growing it would leave parts of the password in freed ones.
  text.reserve(random.size() * 2 + std::size(kGroupLengths) - 1);
  // A dash goes before bytes 4, 6, 8 and 10, which gives 32 digits and 4 dashes, 36 characters.
  // The high half of a byte comes first: 0x3F is written as 3F.
  for (std::size_t i = 0; i < random.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[random[i] >> 4];
    text += kHex[random[i] & 0x0F];
  }
  WipeSecret(random);
  return text;
}

// Walks the groups with at as the next unread position: 0 to 8, dash, 9 to 13, dash, 14 to 18,
// dash, 19 to 23, dash, 24 to 36.
bool IsWellFormed(std::string_view password) {
  std::size_t at = 0;
  for (const std::size_t length : kGroupLengths) {
    if (at != 0) {
      if (at >= password.size() || password[at] != '-') return false;
      ++at;
    }
    if (password.size() < at + length ||
        !std::all_of(password.begin() + static_cast<std::ptrdiff_t>(at),
                     password.begin() + static_cast<std::ptrdiff_t>(at + length), IsUpperHex)) {
      return false;
    }
    at += length;
  }
  // Refuses anything after the last group, so a 37-character text fails.
  return at == password.size();
}

// Existence alone counts; nothing is opened or deciphered here.
bool HasEncipheredSettings(const std::filesystem::path& folder) {
  for (const char* name : {SettingsStore::kDorodIni, SettingsStore::kSysParaIni}) {
    std::error_code ec;
    if (std::filesystem::exists(folder / name, ec)) return true;
  }
  return false;
}

std::optional<Problem> Check(const AppRegistry& registry) {
  auto stored = registry.Get(kGroup, kKey);
  const bool present = stored && !stored->empty();
  // The verdict is taken before the copy is wiped; the lines below use only the flags.
  const bool wellFormed = present && IsWellFormed(*stored);
  if (stored) WipeSecret(*stored);
  if (present) return wellFormed ? std::nullopt : std::optional<Problem>(Problem::kMalformed);
  if (HasEncipheredSettings(registry.File().parent_path())) return Problem::kMissing;
  return std::nullopt;
}

// Runs the cheap checks first and deciphers only when a stored value and a settings file are both
// there. Only kWrong is logged here; a problem from Check is returned without a log line.
std::optional<Problem> CheckBeforeStart(const AppRegistry& registry) {
  if (const auto problem = Check(registry)) return problem;
  const std::filesystem::path folder = registry.File().parent_path();
  auto stored = registry.Get(kGroup, kKey);
  if (!stored || stored->empty() || !HasEncipheredSettings(folder)) return std::nullopt;
  const bool opens = OpensSettings(*stored, folder);
  WipeSecret(*stored);
  if (opens) return std::nullopt;
  LogProblem(Problem::kWrong, registry);
  return Problem::kWrong;
}

std::optional<std::string> LoadOrCreate(AppRegistry& registry) {
  if (const auto problem = Check(registry)) {
    LogProblem(*problem, registry);
    return std::nullopt;
  }
  // Check has passed, so finding no value here means a first start.
  if (auto stored = registry.Get(kGroup, kKey); stored && !stored->empty()) return stored;
  std::string fresh = MakeRandom();
  if (fresh.empty()) {
    LOG(WARNING) << "file password: no random bytes for a new password";
    return std::nullopt;
  }
  // Stored only when still missing under the registry's lock: two processes (or threads)
  // starting at once both end up with the first one's password.
  auto password = registry.GetOrSet(kGroup, kKey, fresh);
  // Compared before fresh is wiped. A difference means another process or thread stored its
  // password first, and that one is returned.
  const bool madeHere = password && *password == fresh;
  WipeSecret(fresh);
  if (!password) {
    LOG(WARNING) << "file password: cannot store a new password in " << registry.File();
    return std::nullopt;
  }
  if (madeHere) LOG(INFO) << "file password: made a new one and stored it in " << registry.File();
  return password;
}

bool StartAnew(AppRegistry& registry) {
  std::string fresh = MakeRandom();
  // Set replaces the stored value, unlike GetOrSet in LoadOrCreate, which keeps one that is
  // already there.
  const bool stored = !fresh.empty() && registry.Set(kGroup, kKey, fresh);
  WipeSecret(fresh);
  if (!stored) {
    LOG(WARNING) << "file password: cannot store a new password in " << registry.File();
    return false;
  }
  LOG(WARNING) << "file password: the user started anew; a new password is stored in " << registry.File();
  return true;
}

bool ApplyTo(FileCipher& cipher) {
  AppRegistry registry;
  auto password = LoadOrCreate(registry);
  if (!password) {
    // Drops a password the cipher may hold from before, so it cannot go on using it after this
    // failure.
    cipher.ClearPassword();
    return false;
  }
  cipher.SetPassword(*password);
  WipeSecret(*password);  // the cipher holds its own copy
  return true;
}

}  // namespace FilePassword

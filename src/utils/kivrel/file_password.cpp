#include "utils/kivrel/file_password.h"

#include <glog/logging.h>
#include <openssl/rand.h>

#include <array>

#include "platform/app_registry.h"
#include "utils/kivrel/kvcrypt.h"

namespace FilePassword {

std::string MakeRandom() {
  std::array<unsigned char, 16> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < random.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[random[i] >> 4];
    text += kHex[random[i] & 0x0F];
  }
  return text;
}

std::optional<std::string> LoadOrCreate(AppRegistry& registry) {
  if (auto stored = registry.Get(kGroup, kKey); stored && !stored->empty()) return stored;
  std::string fresh = MakeRandom();
  if (fresh.empty()) {
    LOG(WARNING) << "file password: no random bytes for a new password";
    return std::nullopt;
  }
  // Stored only when still missing under the registry's lock: two processes (or threads)
  // starting at once both end up with the first one's password.
  auto password = registry.GetOrSet(kGroup, kKey, fresh);
  if (!password) {
    LOG(WARNING) << "file password: cannot store a new password in " << registry.File();
    return std::nullopt;
  }
  if (*password == fresh) LOG(INFO) << "file password: made a new one and stored it in " << registry.File();
  return password;
}

bool ApplyTo(FileCipher& cipher) {
  AppRegistry registry;
  const auto password = LoadOrCreate(registry);
  if (!password) {
    cipher.ClearPassword();
    return false;
  }
  cipher.SetPassword(*password);
  return true;
}

}  // namespace FilePassword

#include "utils/kivrel/file_password.h"

#include <glog/logging.h>
#include <openssl/rand.h>

#include <array>
#include <mutex>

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
  // Two threads starting at once must not each make and store a different password.
  static std::mutex creating;
  std::lock_guard lock(creating);
  if (auto stored = registry.Get(kGroup, kKey); stored && !stored->empty()) return stored;
  std::string fresh = MakeRandom();
  if (fresh.empty()) {
    LOG(WARNING) << "file password: no random bytes for a new password";
    return std::nullopt;
  }
  if (!registry.Set(kGroup, kKey, fresh)) {
    LOG(WARNING) << "file password: cannot store a new password in " << registry.File();
    return std::nullopt;
  }
  LOG(INFO) << "file password: made a new one and stored it in " << registry.File();
  return fresh;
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

#include "platform/secret_memory.h"

#include <openssl/crypto.h>
#include <sys/prctl.h>

bool KeepOutOfCoreDumps() { return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0; }

void WipeSecret(std::string& text) {
  // The whole capacity: a shorter text may have replaced a longer one in the same buffer.
  text.resize(text.capacity());
  OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

void WipeSecret(std::u16string& text) {
  text.resize(text.capacity());
  OPENSSL_cleanse(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

void WipeSecret(std::span<std::uint8_t> bytes) { OPENSSL_cleanse(bytes.data(), bytes.size()); }

#include "platform/wiping_memory_resource.h"

#include <openssl/crypto.h>

WipingMemoryResource* WipingMemoryResource::ForSecrets() {
  // Never destroyed: a registry read on another thread at exit may still use it.
  static auto* const resource = new WipingMemoryResource();
  return resource;
}

void* WipingMemoryResource::do_allocate(std::size_t bytes, std::size_t alignment) {
  return upstream_->allocate(bytes, alignment);
}

void WipingMemoryResource::do_deallocate(void* block, std::size_t bytes, std::size_t alignment) {
  OPENSSL_cleanse(block, bytes);
  upstream_->deallocate(block, bytes, alignment);
}

bool WipingMemoryResource::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
  return this == &other;
}

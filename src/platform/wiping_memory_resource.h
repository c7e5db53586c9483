#pragma once

#include <cstddef>
#include <memory_resource>

// Memory for buffers that hold secrets (the registry's text and parsed values, with the file
// password and the access codes): every block is overwritten before it goes back to the
// resource below, including those a growing string or vector leaves behind.
class WipingMemoryResource final : public std::pmr::memory_resource {
 public:
  explicit WipingMemoryResource(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource())
      : upstream_(upstream) {}

  // The process's one, over the ordinary heap.
  static WipingMemoryResource* ForSecrets();

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;

  std::pmr::memory_resource* upstream_;
};

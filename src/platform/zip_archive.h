#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A zip archive held in memory, read part by part through minizip. Archives come from outside:
// every part is inflated only up to a cap, and a damaged or encrypted part gives a reason,
// never a partial content.
class ZipArchive {
 public:
  // Largest inflated part handed out; a larger one is refused.
  static constexpr std::size_t kMaxPartSize = 64u << 20;

  // The archive's bytes must outlive the object.
  explicit ZipArchive(std::string_view bytes);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // False when the bytes are no zip archive.
  bool IsOpen() const { return zip_ != nullptr; }

  // The inflated part of that name (case-insensitive, as part names are); nothing when the
  // archive has no such part or it cannot be read, with the reason in *error (empty for a
  // missing part).
  std::optional<std::string> ReadPart(const std::string& name, std::string* error);

  // What minizip's read callbacks see: the archive and the read position.
  struct MemoryStream {
    std::string_view bytes;
    std::size_t position = 0;
  };

 private:
  MemoryStream stream_;
  void* zip_ = nullptr;
};

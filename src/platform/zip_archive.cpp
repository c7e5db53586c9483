/*
 * Inflates single entries of a zip archive that lies in memory. The constructor gives minizip a
 * set of callbacks that read from stream_ instead of a file, and ReadPart then locates, checks,
 * inflates and closes one entry. The callbacks share one read position and minizip keeps one
 * current entry, so calls on the same object must not overlap.
 */
#include "platform/zip_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace {

// minizip reads the archive through these callbacks; the stream is the archive's memory.
voidpf OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<ZipArchive::MemoryStream*>(stream);
  // SeekMemory keeps position within the archive, so the subtraction cannot wrap. Near the end
  // fewer bytes than asked are copied, and the count tells minizip so.
  const std::size_t n = std::min<std::size_t>(size, s->bytes.size() - s->position);
  std::memcpy(buffer, s->bytes.data() + s->position, n);
  s->position += n;
  return static_cast<uLong>(n);
}

// Reports zero bytes written; the archive is read-only.
uLong WriteMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T TellMemory(voidpf, voidpf stream) {
  return static_cast<ZipArchive::MemoryStream*>(stream)->position;
}

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<ZipArchive::MemoryStream*>(stream);
  ZPOS64_T base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->bytes.size();
  // Testing offset first keeps the subtraction from wrapping, and no sum is formed that could
  // overflow. With 100 bytes, seeking 0 from the end lands on 100, where reads give nothing, while
  // 1 from the end fails and leaves the position alone.
  if (offset > s->bytes.size() || base > s->bytes.size() - offset) return -1;
  s->position = static_cast<std::size_t>(base + offset);
  return 0;
}

// Nothing to release: the bytes belong to the caller and the stream to the ZipArchive.
int CloseMemory(voidpf, voidpf) { return 0; }
int ErrorMemory(voidpf, voidpf) { return 0; }

// Bit 0 of a zip entry's flags: the entry is encrypted.
constexpr uLong kEncryptedFlag = 0x1;
// unzLocateFile: 2 compares names without regard to case.
constexpr int kCaseInsensitive = 2;
constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes) {
  stream_.bytes = bytes;
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenMemory;
  functions.zread_file = ReadMemory;
  functions.zwrite_file = WriteMemory;
  functions.ztell64_file = TellMemory;
  functions.zseek64_file = SeekMemory;
  functions.zclose_file = CloseMemory;
  functions.zerror_file = ErrorMemory;
  // OpenMemory returns this pointer as the stream, so minizip holds the address of a member. The
  // object must stay where it is while the archive is open.
  functions.opaque = &stream_;
  // The name is empty because OpenMemory ignores it. Bytes that are no zip archive leave zip_
  // null, which ReadPart reports like a missing part.
  zip_ = unzOpen2_64("", &functions);
}

ZipArchive::~ZipArchive() {
  if (zip_ != nullptr) unzClose(zip_);
}

std::optional<std::string> ZipArchive::ReadPart(const std::string& name, std::string* error) {
  error->clear();
  // Locating makes the entry current, and the calls below work on that one.
  if (zip_ == nullptr || unzLocateFile(zip_, name.c_str(), kCaseInsensitive) != UNZ_OK) {
    return std::nullopt;
  }
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    *error = "the entry of part " + name + " is damaged";
    return std::nullopt;
  }
  if ((info.flag & kEncryptedFlag) != 0) {
    *error = "part " + name + " is encrypted";
    return std::nullopt;
  }
  // Refuses by the declared size before inflating anything; the loop below applies the same cap to
  // the real size.
  if (info.uncompressed_size > kMaxPartSize) {
    *error = "part " + name + " is larger than " + std::to_string(kMaxPartSize >> 20) + " MiB";
    return std::nullopt;
  }
  if (unzOpenCurrentFile(zip_) != UNZ_OK) {
    *error = "part " + name + " cannot be opened";
    return std::nullopt;
  }
  // The sizes in the entry are not trusted: reading stops at the cap whatever they say.
  std::string content;
  for (;;) {
    const std::size_t at = content.size();
    // Grows by a chunk, lets minizip fill it and then trims to what arrived. The buffer exceeds
    // the cap by one chunk at most.
    content.resize(at + kReadChunk);
    const int n = unzReadCurrentFile(zip_, content.data() + at, static_cast<unsigned>(kReadChunk));
    if (n < 0) {
      content.clear();
      *error = "part " + name + " is damaged";
      break;
    }
    content.resize(at + static_cast<std::size_t>(n));
    if (n == 0) break;
    // Exactly 64 MiB still passes; one byte more drops the content.
    if (content.size() > kMaxPartSize) {
      content.clear();
      *error = "part " + name + " is larger than " + std::to_string(kMaxPartSize >> 20) + " MiB";
      break;
    }
  }
  // Closing checks the CRC of a part read to its end.
  if (unzCloseCurrentFile(zip_) != UNZ_OK && error->empty()) {
    *error = "part " + name + " is damaged (CRC)";
  }
  // The error text decides the result, so a CRC failure found at closing also discards content
  // that was read in full.
  if (!error->empty()) return std::nullopt;
  return content;
}

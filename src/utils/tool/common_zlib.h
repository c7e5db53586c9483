#pragma once

#include <zlib.h>

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

// Inflated bytes allowed by default: far above any firmware manifest, yet a small package can
// no longer expand without bound.
inline constexpr std::uint64_t kInflateDefaultLimit = 64ULL << 20;

// Results of InflateStream besides zlib's own (0, Z_DATA_ERROR, Z_MEM_ERROR...).
inline constexpr int kInflateTooLarge = Z_BUF_ERROR;  // output would pass the limit
inline constexpr int kInflateWriteFailed = Z_ERRNO;    // the sink refused bytes

// Inflates the zlib stream read from source (from its current position) into sink, writing at
// most limit bytes. 0 when the end of the stream was reached; a truncated stream gives
// Z_DATA_ERROR after writing what could be inflated.
[[nodiscard]] int InflateStream(std::istream& source, std::ostream& sink,
                                std::uint64_t limit = kInflateDefaultLimit);

// A deflate and an inflate stream with a flag each telling whether it was started, and a work
// buffer. The package code holds one around its work; End (also run on destruction) ends the
// streams that were started and frees the buffer.
class ZlibStreamPair {
 public:
  ZlibStreamPair();
  ~ZlibStreamPair();
  ZlibStreamPair(const ZlibStreamPair&) = delete;
  ZlibStreamPair& operator=(const ZlibStreamPair&) = delete;

  void End();

 private:
  z_stream deflate_{};
  z_stream inflate_{};
  bool deflateStarted_ = false;
  bool inflateStarted_ = false;
  std::vector<std::uint8_t> buffer_;
};

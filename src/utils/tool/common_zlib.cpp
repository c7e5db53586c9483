/*
 * Inflates a zlib stream from an input stream to an output stream in fixed chunks, and holds the
 * clean-up for a pair of zlib streams. Once inflateInit has succeeded, each way out of the inflate
 * loop ends the zlib state exactly once: errors go through FailInflate, the rest through the call
 * after the loop. Input is read a chunk at a time, so the source may be left beyond the end of the
 * compressed data.
 */
#include "utils/tool/common_zlib.h"

#include <glog/logging.h>

#include <algorithm>

namespace {

constexpr std::size_t kChunkSize = 16384;

int FailInflate(z_stream& stream, int result, const char* why) {
  inflateEnd(&stream);
  LOG(WARNING) << "inflate failed (" << result << "): " << why;
  return result;
}

}  // namespace

int InflateStream(std::istream& source, std::ostream& sink, std::uint64_t limit) {
  z_stream stream{};
  int result = inflateInit(&stream);
  if (result != Z_OK) {
    LOG(WARNING) << "inflateInit failed (" << result << ")";
    return result;
  }
  std::vector<char> in(kChunkSize);
  std::vector<char> out(kChunkSize);
  std::uint64_t total = 0;
  while (result != Z_STREAM_END) {
    source.read(in.data(), static_cast<std::streamsize>(in.size()));
    const auto got = static_cast<uInt>(source.gcount());
    // An empty source also ends here, with result still Z_OK, and is reported as a stream that
    // ends early.
    if (got == 0) break;
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = got;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_NEED_DICT) result = Z_DATA_ERROR;
      if (result == Z_DATA_ERROR || result == Z_MEM_ERROR || result == Z_STREAM_ERROR) {
        return FailInflate(stream, result, stream.msg != nullptr ? stream.msg : "bad stream");
      }
      const std::uint64_t produced = out.size() - stream.avail_out;
      // total never passes limit, so the subtraction cannot wrap. With limit 10, total 8 and 5
      // bytes produced, 2 are written and the call then fails as too large.
      const std::uint64_t allowed = std::min(produced, limit - total);
      sink.write(out.data(), static_cast<std::streamsize>(allowed));
      if (!sink) return FailInflate(stream, kInflateWriteFailed, "cannot write the output");
      total += allowed;
      if (allowed < produced) {
        return FailInflate(stream, kInflateTooLarge, "output passes the size limit");
      }
    } while (stream.avail_out == 0 && result != Z_STREAM_END);
  }
  inflateEnd(&stream);
  if (result != Z_STREAM_END) {
    LOG(WARNING) << "inflate: stream ends early after " << total << " bytes";
    return Z_DATA_ERROR;
  }
  return Z_OK;
}

ZlibStreamPair::ZlibStreamPair() = default;

ZlibStreamPair::~ZlibStreamPair() { End(); }

void ZlibStreamPair::End() {
  if (deflateStarted_) deflateEnd(&deflate_);
  if (inflateStarted_) inflateEnd(&inflate_);
  // Clearing the flags lets End run again, as the destructor does, without ending a stream twice.
  deflateStarted_ = false;
  inflateStarted_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
}

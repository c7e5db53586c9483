#include "utils/tool/lzss.h"

#include <glog/logging.h>

#include <cstddef>
#include <cstring>

#include "utils/tool/lzss_decoder.h"
#include "utils/tool/lzss_encoder.h"

namespace {

constexpr std::size_t kChunkSize = 256;
// Rounds in a row in which the coder neither took input nor gave output; a sound coder needs at
// most two (the round that finishes and the one that flushes), so more means it is stuck.
constexpr int kMaxIdleRounds = 3;

template <class State>
struct CoderSteps {
  void (*reset)(State&);
  int (*sink)(State&, const std::uint8_t*, std::size_t, std::size_t&);
  int (*poll)(State&, std::uint8_t*, std::size_t, std::size_t&);
  int (*finish)(State&);
};

int FinishDecoder(LzssDecoder& decoder) { return LzssDecoderFinish(decoder); }

constexpr CoderSteps<LzssEncoder> kEncoderSteps{LzssEncoderReset, LzssEncoderSink,
                                                LzssEncoderPoll, LzssEncoderFinish};
constexpr CoderSteps<LzssDecoder> kDecoderSteps{LzssDecoderReset, LzssDecoderSink,
                                                LzssDecoderPoll, FinishDecoder};

// Polls until the coder waits; appends each chunk while everything so far fitted. False on a
// coder error. lastProduced is what the final poll gave.
template <class State>
bool DrainCoder(const CoderSteps<State>& steps, State& state, LzssBufferDesc& desc, bool& fits,
                bool& progressed, std::size_t& lastProduced) {
  int polled = 0;
  do {
    std::uint8_t chunk[kChunkSize];
    lastProduced = 0;
    polled = steps.poll(state, chunk, sizeof chunk, lastProduced);
    if (polled < 0) return false;
    if (lastProduced == 0) continue;
    progressed = true;
    // Once a chunk has been dropped, later ones are dropped too: appending them would leave a
    // hole in the middle of the output.
    if (fits && desc.outputLength + lastProduced <= desc.destinationCapacity) {
      std::memcpy(desc.destination + desc.outputLength, chunk, lastProduced);
      desc.outputLength = static_cast<std::uint16_t>(desc.outputLength + lastProduced);
    } else {
      fits = false;
    }
  } while (polled == 1);
  return true;
}

template <class State>
bool RunWholeBuffer(const CoderSteps<State>& steps, LzssBufferDesc& desc, const char* what) {
  desc.outputLength = 0;
  if ((desc.source == nullptr && desc.sourceLength > 0) ||
      (desc.destination == nullptr && desc.destinationCapacity > 0)) {
    LOG(WARNING) << "LZSS " << what << ": missing buffer";
    return false;
  }
  State state;
  steps.reset(state);
  bool fits = true;
  std::size_t consumed = 0;
  std::size_t remaining = desc.sourceLength;
  int idleRounds = 0;
  for (;;) {
    bool progressed = false;
    if (remaining > 0) {
      std::size_t taken = 0;
      if (steps.sink(state, desc.source + consumed, remaining, taken) < 0) return false;
      consumed += taken;
      remaining -= taken;
      progressed = taken > 0;
    }
    std::size_t lastProduced = 0;
    if (!DrainCoder(steps, state, desc, fits, progressed, lastProduced)) return false;
    idleRounds = progressed ? 0 : idleRounds + 1;
    if (idleRounds >= kMaxIdleRounds) {
      LOG(WARNING) << "LZSS " << what << ": coder stopped at input byte " << consumed;
      return false;
    }
    if (lastProduced > 0 || remaining > 0) continue;
    const int finished = steps.finish(state);
    if (finished < 0) return false;
    if (finished == 0) break;
  }
  if (!fits) {
    LOG(WARNING) << "LZSS " << what << ": output exceeds " << desc.destinationCapacity
                 << " bytes (" << desc.sourceLength << " bytes in)";
  }
  return fits;
}

}  // namespace

bool CompressBuffer(LzssBufferDesc& desc) { return RunWholeBuffer(kEncoderSteps, desc, "compress"); }

bool DecompressBuffer(LzssBufferDesc& desc) {
  return RunWholeBuffer(kDecoderSteps, desc, "decompress");
}

#pragma once
// Feeds fuzzer bytes to a model as (uid, reply) pairs over every uid its command map answers,
// so that a reply action added later is fuzzed without editing a uid list. Replies are exact-size
// copies: a read past a reply is an out-of-bounds read. Waits cost no time.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "model/product/product.h"
#include "platform/sleeper.h"
#include "model/product/command_data_set.h"

class NoWaitSleeper final : public Sleeper {
 public:
  Clock::time_point Now() override { return now_; }
  bool SleepFor(std::chrono::milliseconds duration, const ExitEvent*) override {
    now_ += duration;
    return true;
  }

 private:
  Clock::time_point now_{};
};

inline std::vector<std::uint32_t> ReplyUids(const Product& model) {
  std::vector<std::uint32_t> uids;
  for (const auto& [uid, handlers] : model.GetHandlerMap()) {
    if (handlers.response != nullptr) uids.push_back(uid);
  }
  return uids;
}

// Each entry: uid selector, reply length, reply bytes; before each entry, setup(model, byte) may
// steer the model's state with one input byte.
template <class Model, class Setup>
void FeedReplies(Model& model, const std::uint8_t* data, std::size_t size, Setup setup) {
  static const std::vector<std::uint32_t> uids = [] {
    Model probe;
    return ReplyUids(probe);
  }();
  if (uids.empty()) std::abort();
  std::size_t at = 0;
  while (at + 3 <= size) {
    setup(model, data[at]);
    const std::uint32_t uid = uids[data[at + 1] % uids.size()];
    const std::size_t length = std::min<std::size_t>(data[at + 2], size - at - 3);
    const std::vector<std::uint8_t> reply(data + at + 3, data + at + 3 + length);
    (void)model.DispatchResponse(uid, reply.data(), static_cast<std::uint16_t>(reply.size()),
                                 FindCommandIndex(uid));
    at += 3 + length;
  }
}

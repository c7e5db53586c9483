/*
 * Unpacks a compressed request, runs it through the same dispatcher as a plain one, and packs the
 * answer. The handler holds a reference to the dispatcher that stores it, so that object must stay
 * in place while its table is used.
 */
#include "compressed_wrapper.h"

#include <array>

#include "command_dispatcher.h"
#include "protocol/packet.h"
#include "utils/tool/lzss.h"

namespace {

constexpr std::size_t kInnerRequestCapacity = 1536;
// Two bytes are left for the reply code that Reply puts in front.
constexpr std::size_t kCompressedReplyCapacity = Packet::kMaxPayload - 2;

}  // namespace

void RegisterCompressedWrapper(CommandDispatcher& dispatcher, CompressedRequestObserver observe) {
  dispatcher.Register(0xFFF2, std::nullopt,
                      [&dispatcher, observe](InstrumentState& state, const SimRequest& request) -> SimReply {
    std::array<std::uint8_t, kInnerRequestCapacity> inner{};
    LzssBufferDesc unpack{request.data.data(), static_cast<std::uint16_t>(request.data.size()),
                          inner.data(), static_cast<std::uint16_t>(inner.size()), 0};
    // Fewer than two unpacked bytes cannot hold a command code.
    if (!DecompressBuffer(unpack) || unpack.outputLength < 2) {
      return {CommandDispatcher::NotSupported()};
    }
    if (observe) observe(std::span<const std::uint8_t>(inner.data(), unpack.outputLength));
    const SimReply innerReply =
        dispatcher.Dispatch(state, std::span<const std::uint8_t>(inner.data(), unpack.outputLength));
    // A command that is met with silence stays silent when it comes compressed.
    if (innerReply.empty()) return {};
    // Only the first packet of the inner reply is sent back.
    const auto& plain = innerReply.front();
    std::vector<std::uint8_t> compressed(kCompressedReplyCapacity);
    LzssBufferDesc pack{plain.data(), static_cast<std::uint16_t>(plain.size()), compressed.data(),
                        static_cast<std::uint16_t>(compressed.size()), 0};
    if (!CompressBuffer(pack)) return {CommandDispatcher::NotSupported()};
    compressed.resize(pack.outputLength);
    return {CommandDispatcher::Reply(request, compressed)};
  });
}

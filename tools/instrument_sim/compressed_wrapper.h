#pragma once

#include <cstdint>
#include <functional>
#include <span>

class CommandDispatcher;

// Told of each request that came compressed, before it is answered.
using CompressedRequestObserver = std::function<void(std::span<const std::uint8_t> request)>;

// The "encryption command" FF F2: its data is an LZSS-compressed request, which is answered
// from the same table; the reply goes back compressed under the code FF F3. A request that
// does not decompress is answered FF FF.
void RegisterCompressedWrapper(CommandDispatcher& dispatcher, CompressedRequestObserver observe = {});

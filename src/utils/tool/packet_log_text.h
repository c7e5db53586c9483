#pragma once

#include <cstdint>
#include <string>

// Transfer-log text of bytes [offset, offset + count) of a buffer that holds one exchange from
// its start: the FormatPacketHex text, with the bytes that carry a secret shown as "**". The
// secrets are the instrument password (set password, and the reply of get password), the
// access code (boot-loader and diagnostic unlock), the code of the baud-reset frame and
// anything inside a compressed transfer. Their header and command code stay readable.
std::string FormatPacketLogText(bool sent, const std::uint8_t* buffer, std::uint32_t offset,
                                std::uint32_t count);

// Index in the buffer from which bytes are secret; count when none are.
std::uint32_t SecretBytesStart(bool sent, const std::uint8_t* buffer, std::uint32_t count);

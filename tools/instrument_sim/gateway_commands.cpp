#include "gateway_commands.h"

#include "command_dispatcher.h"
#include "protocol/byte_reader.h"
#include "reply_bytes.h"

namespace {

constexpr std::size_t kDeviceReplyBytes = 21;
constexpr std::size_t kStartAddressBytes = 4;

// 21 bytes: code, sub-command, two bytes, the uint32 device value, then padding. Without the
// start address the request is refused with a reply too short to be read.
SimReply DeviceInformation(InstrumentState& s, const SimRequest& r) {
  if (!s.inBootloader) return One(CommandDispatcher::NotSupported());
  if (r.data.size() != kStartAddressBytes) {
    const std::uint8_t refused[] = {0};
    return One(CommandDispatcher::Reply(r, refused));
  }
  Bytes data = {0x00, 0x00};
  AppendU32(data, s.flash.deviceValue);
  data.resize(kDeviceReplyBytes - 3, 0);
  return One(CommandDispatcher::Reply(r, data));
}

}  // namespace

void RegisterGatewayCommands(CommandDispatcher& d) {
  d.Register(0xFFFB, 0x0B, DeviceInformation, true);
}

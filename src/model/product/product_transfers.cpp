// The transfers beside the plain transaction: compressed (LZSS inside the encryption
// command), multi-packet (several reply packets in one read) and stream (reply packets that
// keep coming until the line falls silent).
#include <glog/logging.h>

#include <array>
#include <cstring>
#include <string>

#include "model/product/product.h"
#include "platform/sleeper.h"
#include "protocol/byte_reader.h"
#include "protocol/packet.h"
#include "utils/tool/common_com.h"
#include "utils/tool/lzss.h"

namespace {

constexpr std::uint16_t kEncryptionCommandCode = 0xFFF2;
constexpr std::size_t kInnerRequestSize = 256;
constexpr std::size_t kCompressedRequestSize = 256;
constexpr std::size_t kInnerReplySize = 1536;
constexpr auto kStreamPoll = std::chrono::milliseconds(1);
constexpr std::chrono::milliseconds kDefaultStreamBudget{1000};
// The stream ends once no complete burst came for this many budgets.
constexpr int kStreamSilenceBudgets = 3;
// A multi-packet reply is over when its next packet does not begin within this pause.
constexpr std::chrono::milliseconds kBurstGap{100};

}  // namespace

std::uint8_t Product::TransactCompressed(int index, const std::uint8_t* data,
                                         std::uint16_t length) {
  const std::uint32_t uid = CommandRow(index).uid;
  std::array<std::uint8_t, kInnerRequestSize> inner{};
  const auto innerLength = BuildRequest(index, data, length, inner.data(), inner.size());
  if (!innerLength) {
    LOG(INFO) << "command " << CommandUidText(uid) << " failed: "
              << Packer::ResultText(Packer::kBufferTooSmall);
    return kProductPackFailed;
  }
  // Code FF F2, then the compressed request.
  std::array<std::uint8_t, 2 + kCompressedRequestSize> outer{};
  WriteU16Be(outer.data(), kEncryptionCommandCode);
  LzssBufferDesc pack{inner.data(), *innerLength, outer.data() + 2,
                      static_cast<std::uint16_t>(kCompressedRequestSize), 0};
  if (!CompressBuffer(pack)) {
    // Incompressible requests grow; a cut stream would make the instrument act on half of it.
    LOG(INFO) << "command " << CommandUidText(uid) << " failed: the compressed request exceeds "
              << kCompressedRequestSize << " bytes";
    return kProductPackFailed;
  }
  const int packed = packer_.Pack(outer.data(), pack.outputLength + 2u);
  if (packed != Packer::kOk) {
    LOG(INFO) << "command " << CommandUidText(uid) << " failed: " << Packer::ResultText(packed);
    return kProductPackFailed;
  }
  if (!deviceManager_ || !deviceEntry_) {
    LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
    return kProductSendFailed;
  }
  if (const std::uint8_t begun = BeginRequest(uid); begun != kProductOk) return begun;
  DeviceEntry& entry = *deviceEntry_;
  // Every compressed request owes a reply of the encryption command's code.
  const auto own = OwedReplies::Head::ForRequest(kEncryptionCommandCode, std::nullopt);
  entry.owedReplies.Owe(own);
  if (deviceManager_->Write(entry, packer_.GetPacket(), packer_.GetPacketLength()) <
      static_cast<int>(packer_.GetPacketLength())) {
    LOG(WARNING) << "command " << CommandUidText(uid) << " fail to send";
    return kProductSendFailed;
  }
  WaitBeforeFlashReply(index);
  const std::optional<int> parsed = ReadOwnReply(entry, index, own);
  if (!parsed) {
    LOG(WARNING) << "command " << CommandUidText(uid) << " has no response";
    return kProductRespTimeout;
  }
  if (*parsed != Parser::kOk) {
    LOG(INFO) << "command " << CommandUidText(uid)
              << " failed to parse: " << Parser::ResultText(*parsed);
    return kProductParseFailed;
  }
  const std::uint8_t* payload = parser_.GetPayload();
  const std::uint16_t payloadLength = parser_.GetPayloadLength();
  const std::uint16_t code = ReadU16Be(payload);
  if (code == Packet::ReplyCodeFor(kEncryptionCommandCode)) {
    entry.owedReplies.Settle(own);
    std::array<std::uint8_t, kInnerReplySize> reply{};
    LzssBufferDesc unpack{payload + 2, static_cast<std::uint16_t>(payloadLength - 2),
                          reply.data(), static_cast<std::uint16_t>(reply.size()), 0};
    if (!DecompressBuffer(unpack) || unpack.outputLength < Packet::kMinPayload) {
      LOG(INFO) << "command " << CommandUidText(uid) << " failed to parse: the compressed reply of "
                << payloadLength - 2 << " bytes does not expand to a reply within "
                << kInnerReplySize << " bytes";
      return kProductParseFailed;
    }
    const ReplyCheck check = CheckReply(index, reply.data(), unpack.outputLength, false);
    if (check.verdict != ReplyVerdict::kMatches) return check.result;
    WaitAfterRunCommand(index);
    return DispatchResponse(uid, reply.data(), unpack.outputLength, index);
  }
  if (code == Packet::kNotSupportedCode) {
    entry.owedReplies.Settle(own);
    LOG(INFO) << "command Encryption Command not supported";
    return kProductNotSupported;
  }
  LOG(INFO) << "command Encryption Command wrong response " << int{payload[0]} << " "
            << int{payload[1]};
  return kProductRespWrong;
}

std::size_t Product::DispatchPackets(int index, const std::uint8_t* bytes, std::size_t count) {
  const CommandDataEntry& row = CommandRow(index);
  std::size_t pos = 0;
  while (pos < count) {
    const std::size_t left = count - pos;
    if (bytes[pos] != Packet::kHeader0 || (left > 1 && bytes[pos + 1] != Packet::kHeader1)) {
      // Byte by byte: a step of two would walk over a header behind an odd stray byte.
      ++pos;
      continue;
    }
    if (left < Packet::kHeaderSize) break;  // the rest of the header is still to come
    const std::size_t total = ReadU16Be(bytes + pos + 2) + Packet::kOverhead;
    if (total > Packet::kBufferSize) {
      LOG(INFO) << "offset " << pos << " length " << total << " in command " << row.uid
                << " failed to parse: " << Parser::ResultText(Parser::kBufferTooSmall);
      pos += 2;  // no packet is that long: not a header
      continue;
    }
    if (total > left) {
      // The length field promises more than has arrived: stop here, never read past it.
      LOG(INFO) << "offset " << pos << " length " << total << " in command " << row.uid
                << " failed to parse: " << Parser::ResultText(Parser::kIncomplete);
      break;
    }
    const int parsed = parser_.Parse(bytes + pos, static_cast<std::uint32_t>(total));
    if (parsed != Parser::kOk) {
      LOG(INFO) << "offset " << pos << " length " << total << " in command " << row.uid
                << " failed to parse: " << Parser::ResultText(parsed);
    } else {
      const ReplyCheck check =
          CheckReply(index, parser_.GetPayload(), parser_.GetPayloadLength(), false);
      // Only commands with a sub-command answer in several packets.
      if (check.verdict == ReplyVerdict::kMatches && row.hasSubCommand) {
        (void)DispatchResponse(row.uid, parser_.GetPayload(), parser_.GetPayloadLength(), index);
      }
    }
    pos += total;
  }
  return pos;
}

std::uint8_t Product::TransactMultiPacket(int index, const std::uint8_t* data,
                                          std::uint16_t length) {
  const std::uint8_t sent = SendOnce(index, data, length);
  if (sent != kProductOk) return sent;
  DeviceEntry& entry = *deviceEntry_;
  if (ReadReply(entry, ReplyTimeout(index)) <= 0) {
    LOG(WARNING) << "command " << CommandUidText(CommandRow(index).uid) << " has no response";
    return kProductRespTimeout;
  }
  // Each read hands back one packet; the packets of the burst follow each other closely, but
  // one that has begun may stall as long as the command's reply.
  do {
    (void)DispatchPackets(index, entry.receiveBuffer.data(), entry.receivedLength);
  } while (ReadReply(entry, kBurstGap, ReplyTimeout(index)) > 0);
  return kProductOk;
}

std::uint8_t Product::TransactStream(int index, const std::uint8_t* data, std::uint16_t length) {
  const std::uint8_t sent = SendOnce(index, data, length);
  if (sent != kProductOk) return sent;
  DeviceEntry& entry = *deviceEntry_;
  const CommandDataEntry& row = CommandRow(index);
  const std::chrono::milliseconds budget =
      row.waitSeconds ? std::chrono::seconds(row.waitSeconds) : kDefaultStreamBudget;
  // Silence is measured on the clock, not in polls, and the peeks take only what is queued:
  // a peek that waited on the port would stretch the window by its own wait.
  const auto window = kStreamSilenceBudgets * budget;
  auto lastBurst = sleeper_->Now();
  while (sleeper_->Now() - lastBurst < window) {
    if (deviceManager_->PeekQueued(entry) > 0) {
      NoteReceivedBytes(entry);
      const std::uint16_t expected =
          Parser::ExpectedPacketLength(entry.receiveBuffer.data(), entry.receivedLength);
      if (expected != 0xFFFF && entry.receivedLength >= expected) {
        const std::size_t taken =
            DispatchPackets(index, entry.receiveBuffer.data(), entry.receivedLength);
        // Walked packets are consumed; an unfinished one stays for the next pass.
        const std::size_t rest = entry.receivedLength - taken;
        std::memmove(entry.receiveBuffer.data(), entry.receiveBuffer.data() + taken, rest);
        entry.receivedLength = static_cast<std::uint32_t>(rest);
        lastBurst = sleeper_->Now();
        continue;
      }
      if (entry.receivedLength >= DeviceEntry::kReceiveBufferSize) {
        LOG(INFO) << "command " << CommandUidText(row.uid) << " dropped "
                  << entry.receivedLength << " bytes without a complete packet";
        entry.receivedLength = 0;
      }
    }
    if (!Sleep(kStreamPoll)) break;  // the link is being closed
  }
  return kProductOk;
}

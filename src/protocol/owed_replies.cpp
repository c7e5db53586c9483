/*
 * Remembers the heads of unanswered requests, oldest first, so that a late reply uses up its own
 * entry instead of being judged as the answer to the current request.
 */
#include "protocol/owed_replies.h"

#include <algorithm>

#include "protocol/packet.h"

OwedReplies::Head OwedReplies::Head::ForRequest(std::uint16_t requestCode, std::optional<std::uint8_t> subCommand) {
  return Head{Packet::ReplyCodeFor(requestCode), subCommand};
}

bool OwedReplies::Head::Heads(const std::uint8_t* payload, std::size_t length) const {
  if (payload == nullptr || length < Packet::kMinPayload) return false;
  if (static_cast<std::uint16_t>(payload[0] << 8 | payload[1]) != code) return false;
  if (!subCommand) return true;
  return length > Packet::kMinPayload && payload[2] == *subCommand;
}

void OwedReplies::Owe(const Head& head) {
  if (owed_.size() == kMostOwed) owed_.pop_front();
  owed_.push_back(head);
}

bool OwedReplies::PassOver(const std::uint8_t* payload, std::size_t length, const Head& own) {
  // The waiting request comes first: if an earlier request with the same head is still owed, the
  // two replies look alike and this one is left to the caller.
  if (own.Heads(payload, length)) return false;
  const auto earlier =
      std::find_if(owed_.begin(), owed_.end(), [&](const Head& head) { return head.Heads(payload, length); });
  if (earlier == owed_.end()) return false;
  owed_.erase(earlier);
  return true;
}

void OwedReplies::Settle(const Head& own) {
  // Equal heads are interchangeable, so removing the oldest one is enough.
  const auto found = std::find(owed_.begin(), owed_.end(), own);
  if (found != owed_.end()) owed_.erase(found);
}

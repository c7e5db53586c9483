#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// The replies a link still owes: one for each request that went out (or may have: a write cut
// by a Stop) whose reply was never read, because its wait ran out, a relay-off counted its
// silence as done, or a Stop ended the wait. Such a reply may still come, late, while a later
// request waits for its own; it is recognised by its head and passed over, never taken for the
// later request's reply. One thread uses a link at a time: no lock.
class OwedReplies {
 public:
  // What a reply carries of its request: the request's code plus one and, for a command with a
  // sub-command, the sub-command echoed behind it. Requests of one code, such as a station's
  // relay on and relay off, are told apart only by their sub-command.
  struct Head {
    std::uint16_t code = 0;
    std::optional<std::uint8_t> subCommand;

    static Head ForRequest(std::uint16_t requestCode, std::optional<std::uint8_t> subCommand);
    // Whether a reply payload (code first) carries this head.
    bool Heads(const std::uint8_t* payload, std::size_t length) const;
    bool operator==(const Head&) const = default;
  };

  // The oldest ones are forgotten beyond this: a station may never answer its relay-off, and a
  // reply that never came must not be waited on for ever.
  static constexpr std::size_t kMostOwed = 8;

  // A request goes out: its reply is owed until one is read.
  void Owe(const Head& head);
  // The reply just read, while the request whose head is `own` waits: true when it carries the
  // head of an earlier request that is still owed and not `own`'s, which it then answers; false
  // when it is for the waiting request to judge (its own reply, or a wrong one).
  bool PassOver(const std::uint8_t* payload, std::size_t length, const Head& own);
  // A reply of `own`'s head was taken: one of the requests that owed it is answered.
  void Settle(const Head& own);
  std::size_t Count() const { return owed_.size(); }

 private:
  std::deque<Head> owed_;  // oldest first
};

/*
 * Fills a dispatcher's table with handlers that read and change one InstrumentState, so a value
 * stored by a set command comes back from the matching get command. RegisterBaseCommands calls
 * four group functions, whose handlers keep no data of their own between requests. The set
 * commands that check their data do so before they assign, so a refusal leaves the old value in
 * place. Rows registered with a final true are also answered while inBootloader is set; the
 * unlock, run and run-app rows move the state between application and boot loader.
 */
#include "base_commands.h"

#include <algorithm>
#include <string>

#include "command_dispatcher.h"
#include "reply_bytes.h"
#include "protocol/byte_reader.h"

namespace {

constexpr std::size_t kSerialNumberBytes = 12;   // "get sn" replies are 14 bytes long
constexpr std::size_t kMaxBurstPackets = 64;
constexpr std::size_t kSyntheticRecordBytes = 64;

// Text and its terminating zero.
SimReply Text(const SimRequest& request, const std::string& text) {
  std::vector<std::uint8_t> data(text.begin(), text.end());
  data.push_back(0);
  return One(CommandDispatcher::Reply(request, data));
}

// The request data up to its first zero byte.
std::string DataText(const SimRequest& request) {
  // Without a zero byte, find gives the end and the whole data is the text; 41 42 00 43 gives
  // "AB".
  const auto end = std::find(request.data.begin(), request.data.end(), std::uint8_t{0});
  return std::string(request.data.begin(), end);
}

// The member pointer is applied to the state that arrives with each request, so the handler is
// tied to a field and not to one instrument.
SimHandler GetText(std::string InstrumentState::*field) {
  return [field](InstrumentState& state, const SimRequest& request) {
    return Text(request, state.*field);
  };
}

// Empty data, or data that begins with a zero, stores an empty text and is still accepted.
SimHandler SetText(std::string InstrumentState::*field) {
  return [field](InstrumentState& state, const SimRequest& request) {
    state.*field = DataText(request);
    return Status(request, kAccepted);
  };
}

bool ValidClock(std::span<const std::uint8_t> clock) {
  // The size test has to come first, since the terms after it index up to clock[6]. Bytes 0 and 1
  // may hold anything.
  return clock.size() == 7 && clock[2] >= 1 && clock[2] <= 12 && clock[3] >= 1 &&
         clock[3] <= 31 && clock[4] <= 23 && clock[5] <= 59 && clock[6] <= 61;
}

std::vector<std::uint8_t> SyntheticRecord(std::uint32_t index) {
  std::vector<std::uint8_t> record(kSyntheticRecordBytes);
  for (std::size_t i = 0; i < record.size(); ++i) {
    // The cast keeps the low byte, so index 250 gives 250 to 255 and then 0, 1 and so on. The
    // content depends on the index alone, and a repeated read returns the same bytes.
    record[i] = static_cast<std::uint8_t>(index + i);
  }
  return record;
}

// Request: log type, u32 first record index, u16 record count. One packet per record:
// record count 1, u32 record index, packet index, the record bytes.
SimReply BurstLogData(InstrumentState& state, const SimRequest& request) {
  // Seven bytes are the type (1), the first index (4) and the count (2); the reads below rely on
  // them.
  if (request.data.size() < 7) return Status(request, 0);
  const std::uint32_t first = ReadU32Be(request.data.data() + 1);
  // A count of 200 is cut to 64, while a count of 0 leaves the reply without packets, which means
  // no answer at all.
  const std::size_t count = std::min<std::size_t>(ReadU16Be(request.data.data() + 5),
                                                  kMaxBurstPackets);
  SimReply reply;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t index = first + static_cast<std::uint32_t>(i);
    std::vector<std::uint8_t> data(6);
    data[0] = 1;
    WriteU32Be(data.data() + 1, index);
    // The cap of 64 packets keeps this index at 63 or below, so it fits the byte.
    data[5] = static_cast<std::uint8_t>(i);
    // Indexes past the stored records are filled in, so a burst is never cut short. With 3 records
    // stored, a request for 3 from index 2 gets stored record 2, then synthetic records 3 and 4.
    const auto record = index < state.datalogRecords.size() ? state.datalogRecords[index]
                                                             : SyntheticRecord(index);
    data.insert(data.end(), record.begin(), record.end());
    reply.push_back(CommandDispatcher::Reply(request, data));
  }
  return reply;
}

void RegisterIdentity(CommandDispatcher& d) {
  // A boot loader that was unlocked and run answers it too (the program asks before every
  // erase); one waiting since power-on stays silent.
  d.Register(
      0x0000, std::nullopt,
      [](InstrumentState& s, const SimRequest& r) -> SimReply {
        // An empty reply is silence, unlike a refusal, which is still a packet.
        if (s.inBootloader && !s.bootloaderUnlocked) return {};
        return Status(r, s.busyStatus);
      },
      true);
  d.Register(0x0013, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const std::uint8_t data[] = {s.encryptType, 0x02};
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0014, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // The empty test guards the read of data[0]; only types 0 and 1 are stored.
    if (r.data.empty() || r.data[0] > 1) return Status(r, kRefused);
    s.encryptType = r.data[0];
    return Status(r, kAccepted);
  });
  d.Register(
      0x0015, std::nullopt,
      [](InstrumentState& s, const SimRequest& r) {
        std::uint8_t data[4];
        WriteU32Be(data, s.productId);
        return One(CommandDispatcher::Reply(r, data));
      },
      true);
  d.Register(0x0016, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.size() != 4) return Status(r, kRefused);
    s.productId = ReadU32Be(r.data.data());
    return Status(r, kAccepted);
  });
  d.Register(0x0017, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // The field has a fixed width: "AB" goes out as two characters and ten zeros, and a
    // 12-character number fills it with no terminating zero.
    std::vector<std::uint8_t> data(kSerialNumberBytes, 0);
    std::copy_n(s.serialNumber.begin(), std::min(s.serialNumber.size(), kSerialNumberBytes),
                data.begin());
    return One(CommandDispatcher::Reply(r, data));
  });
  d.Register(0x0018, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    const std::string text = DataText(r);
    // The upper limit matches the width of the get reply, so a number accepted here is read back
    // whole.
    if (text.empty() || text.size() > kSerialNumberBytes) return Status(r, kRefused);
    s.serialNumber = text;
    return Status(r, kAccepted);
  });
  d.Register(0x001F, std::nullopt, GetText(&InstrumentState::productModel));
  d.Register(0x0020, std::nullopt, SetText(&InstrumentState::productModel));
  d.Register(0x0021, std::nullopt, GetText(&InstrumentState::productName));
  d.Register(0x0023, std::nullopt, GetText(&InstrumentState::versionNumber));
  d.Register(0x0025, std::nullopt, GetText(&InstrumentState::firmwareDate));
  d.Register(0x0027, std::nullopt, GetText(&InstrumentState::firmwareTime));
  d.Register(0x0043, std::nullopt, GetText(&InstrumentState::locationName));
  d.Register(0x0044, std::nullopt, SetText(&InstrumentState::locationName));
}

void RegisterClockAndModes(CommandDispatcher& d) {
  d.Register(0x000F, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return One(CommandDispatcher::Reply(r, s.clock));
  });
  d.Register(0x0010, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    if (!ValidClock(r.data)) return Status(r, kRefused);
    // The length comes from s.clock, so the 7 bytes that ValidClock demands must cover that field.
    std::copy_n(r.data.begin(), s.clock.size(), s.clock.begin());
    return Status(r, kAccepted);
  });
  d.Register(0x001D, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    return Status(r, s.runMode);
  });
  d.Register(0x001E, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    // Modes 0 to 8 are accepted, and the get command above returns the stored one in its status
    // byte.
    if (r.data.empty() || r.data[0] > 8) return Status(r, kRefused);
    s.runMode = r.data[0];
    return Status(r, kAccepted);
  });
  // "return last error code": its reply code FF FF is request + 1, not "not supported".
  d.Register(0xFFFE, std::nullopt, [](InstrumentState& s, const SimRequest& r) {
    std::uint8_t data[2];
    WriteU16Be(data, s.lastErrorCode);
    return One(CommandDispatcher::Reply(r, data));
  });
}

void RegisterRelayAndDatalog(CommandDispatcher& d) {
  d.Register(0xFFF5, 0x01, [](InstrumentState& s, const SimRequest& r) {
    if (r.data.empty()) return Status(r, kRefused);
    s.relayChannel = r.data[0];
    return Status(r, kAccepted);
  });
  d.Register(0xFFF5, 0x02, [](InstrumentState& s, const SimRequest& r) {
    // The request data is ignored. The state ends up as if sub-command 01 had selected channel 0.
    s.relayChannel = 0;
    return Status(r, kAccepted);
  });
  d.Register(0xFFF3, 0x03, BurstLogData);
}

void RegisterBootloader(CommandDispatcher& d) {
  d.Register(
      0xFFFB, 0x00,
      [](InstrumentState& s, const SimRequest& r) {
        // With no access code set, nothing unlocks, not even empty data. The sizes are compared
        // before std::equal, which would otherwise read past a shorter access code.
        const bool match = s.accessCode && r.data.size() == s.accessCode->size() &&
                           std::equal(r.data.begin(), r.data.end(), s.accessCode->begin());
        // A wrong code also locks a loader that was unlocked before.
        s.bootloaderUnlocked = match;
        return Status(r, match ? kAccepted : kRefused);
      },
      true);
  d.Register(
      0xFFFB, 0x01,
      [](InstrumentState& s, const SimRequest& r) {
        // Sub-command 00 must have succeeded first. The unlocked flag stays set after this, which
        // is why command 0000 is still answered inside the boot loader.
        if (!s.bootloaderUnlocked) return Status(r, kRefused);
        s.inBootloader = true;
        return Status(r, kAccepted);
      },
      true);
  d.Register(
      0xFFFB, 0x02,
      [](InstrumentState& s, const SimRequest& r) {
        // This locks without leaving the boot loader; if inBootloader is set, command 0000 falls
        // silent until the next unlock.
        s.bootloaderUnlocked = false;
        return Status(r, kAccepted);
      },
      true);
  // The version is the boot loader's own answer; the application does not know the command.
  d.Register(
      0xFFFB, 0x03,
      [](InstrumentState& s, const SimRequest& r) {
        if (!s.inBootloader) return One(CommandDispatcher::NotSupported());
        return Text(r, s.bootloaderVersion);
      },
      true);
  // Both flags are cleared, so going back to the boot loader takes a new unlock and run.
  const SimHandler runApp = [](InstrumentState& s, const SimRequest& r) {
    s.inBootloader = false;
    s.bootloaderUnlocked = false;
    return Status(r, kAccepted);
  };
  d.Register(0xFFFB, 0x08, runApp, true);
  // What lies at the start address is taken to be a (new) boot loader: it starts locked and
  // may take a while before it answers. Without one there, the application runs.
  d.Register(
      0xFFFB, 0x0A,
      [](InstrumentState& s, const SimRequest& r) {
        // When the new boot loader is missing, both flags end up false, as after run-app.
        s.inBootloader = !s.flash.newBootloaderMissing;
        s.bootloaderUnlocked = false;
        s.flash.silentLeft = s.flash.newBootloaderSilence;
        return Status(r, kAccepted);
      },
      true);
}

}  // namespace

// Call this before a family registers its own rows: Register replaces a row with the same key, so
// a later call would overwrite theirs.
void RegisterBaseCommands(CommandDispatcher& dispatcher) {
  RegisterIdentity(dispatcher);
  RegisterClockAndModes(dispatcher);
  RegisterRelayAndDatalog(dispatcher);
  RegisterBootloader(dispatcher);
}

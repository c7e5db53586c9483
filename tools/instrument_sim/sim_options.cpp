/*
 * Turns the command line into a SimOptions value, or into an error text and no value.
 * ParseSimOptions walks argv once; two lambdas fetch and convert the value after an option, and
 * small parsers in the unnamed namespace take apart numbers, lists, flash layouts and slot counts.
 * A repeated single-valued option overwrites the earlier one, while repeatable options append to a
 * list in command-line order. Limits on a single value are tested where it is read, but slot
 * numbers are compared with --docked after the loop, because options may come in any order.
 */
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// Upper limits, compared with a value once it has been parsed. kMostAlarmEvents serves --events,
// --bump-cal-events and --events-file alike; at 32 bytes a record the longest file accepted is
// 100000 * 32 = 3200000 bytes.
constexpr std::uint32_t kMostAlarmEvents = 100000;
constexpr std::uint32_t kMostStationRecords = 100000;
constexpr std::uint32_t kMostDocked = 16;
constexpr std::uint32_t kMostDatalogRecords = 10000000;
// Compared with the size of the argument, so it counts bytes: a character that takes two bytes in
// UTF-8 uses up two of the 32.
constexpr std::size_t kMostLocationChars = 32;

// Reads an unsigned 32-bit number that must fill the whole text: "16" and "0x10" both give 16,
// while "", "0x", "-1", " 5" and "4294967296" return false. On false the value may still have
// changed, as "12x" stores 12 before the leftover x is noticed, so a caller must not use it then.
bool ParseNumber(std::string_view text, std::uint32_t& value) {
  int base = 10;
  // std::from_chars knows no 0x prefix: in base 16 it would read the 0 of "0x10" and stop at the
  // x, so the prefix is cut off first. Without it the base is 10 even after a leading zero: "010"
  // is 10.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return !text.empty() && ec == std::errc{} && end == text.data() + text.size();
}

// "3,3B,06": each a number in the base, at most `most`, none empty.
template <class Number>
bool ParseNumberList(std::string_view text, int base, std::size_t most, std::vector<Number>& numbers) {
  // The result replaces what the list held, so a second --sensors does not add to the first. After
  // a failure the list holds the items that came before the bad one.
  numbers.clear();
  while (true) {
    const std::size_t comma = text.find(',');
    // When no comma is left, comma is npos and substr yields the rest of the text as the last
    // item. "3,3B,06" in base 16 gives 3, 0x3B and 6 in three rounds.
    const std::string_view item = text.substr(0, comma);
    Number number = 0;
    // Parsing straight into Number makes its width the range check: for std::uint8_t in base 10,
    // "256" is reported as out of range instead of wrapping to 0. A 0x prefix is not taken here,
    // since the x would be left over.
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), number, base);
    // The size is tested before the push, so exactly `most` items pass and one more fails. The
    // test for an empty item refuses "", "3," and "3,,6".
    if (item.empty() || ec != std::errc{} || end != item.data() + item.size() || numbers.size() == most) {
      return false;
    }
    numbers.push_back(number);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// "0-FFFF/400,10000-1FFFF/800": blocks in hex, at most eight; any values, sound or not.
bool ParseFlashLayout(std::string_view text, std::vector<FlashImage::Block>& blocks) {
  constexpr std::size_t kMostBlocks = 8;
  // Base 16 applies with or without the 0x prefix, unlike in ParseNumber, so "400" is 0x400 =
  // 1024.
  auto hex = [](std::string_view t, std::uint32_t& v) {
    if (t.starts_with("0x") || t.starts_with("0X")) t.remove_prefix(2);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 16);
    return !t.empty() && ec == std::errc{} && end == t.data() + t.size();
  };
  blocks.clear();
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::size_t slash = item.find('/');
    FlashImage::Block b{};
    // In "0-FFFF/400" dash is 1 and slash is 6: start is "0", end is the 6 - 1 - 1 = 4 characters
    // from index 2, "FFFF", and segmentSize is "400". The position tests must stay in front,
    // because the length of the middle part would wrap around if the slash were missing or stood
    // before the dash.
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash ||
        !hex(item.substr(0, dash), b.start) ||
        !hex(item.substr(dash + 1, slash - dash - 1), b.end) ||
        !hex(item.substr(slash + 1), b.segmentSize) || blocks.size() == kMostBlocks) {
      return false;
    }
    // The three numbers are not compared with each other or with earlier blocks, so an end below
    // its start or a segment size of 0 reaches whoever uses the layout.
    blocks.push_back(b);
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// "N" or "N@K": a docked slot from 1 and a count, K when none is given; none when either is not
// a number or the count is 0.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseSlotTimes(std::string_view text, std::uint32_t times) {
  // `times` comes in as the default and is overwritten only when there is an @ part: with a
  // default of 1, "2" gives {2, 1} and "2@3" gives {2, 3}. Slot 0 passes here and is refused after
  // the loop of ParseSimOptions.
  const std::size_t at = text.find('@');
  std::uint32_t slot = 0;
  if (!ParseNumber(text.substr(0, at), slot)) return std::nullopt;
  // As a typed 0 is refused, a count of 0 in the result can only be the caller's default.
  // --docked-in-bootloader relies on this to mark that no count was given.
  if (at != std::string_view::npos && (!ParseNumber(text.substr(at + 1), times) || times == 0)) return std::nullopt;
  return std::pair{slot, times};
}

}  // namespace

// The limits quoted in this text, such as 12 characters for --sn or 4096 for --data-buffer, are
// typed in by hand and not taken from the checks in ParseSimOptions, so a changed limit has to be
// changed in both places. The adjacent literals are joined into one string, which is why each line
// carries its own newline.
std::string SimUsage() {
  return "usage: dorod-instrument-sim [options]\n"
         "  --link PATH             symlink to the pseudo-terminal (replaced if present)\n"
         "  --register              list PATH in the SERIALCOMM group while running\n"
         "  --baud-only RATE        answer only while the port is set to RATE bit/s (a diffusion\n"
         "                          detector moves to 115200 when put in configuration mode)\n"
         "  --asleep                ignore requests until a wake-up burst of FF bytes\n"
         "  --idle-sleep MS         fall asleep after MS without a request (0: never)\n"
         "  --bootloader            start in the boot loader\n"
         "  --fault KIND[@N]        silence, crc, short or drop; for reply packet N or all;\n"
         "                          mute: silent from reply packet N on; withhold@N: every\n"
         "                          reply withheld from packet N on, as after a SIGUSR1, until\n"
         "                          the next SIGUSR1\n"
         "  --ignore CMD[@N[-M]]    leave every request of command CMD (as the journal names it,\n"
         "                          e.g. 0021 or FFF301; all: every command) unanswered, from the\n"
         "                          one whose reply would be reply packet N on (up to packet M);\n"
         "                          repeatable\n"
         "  --pace BPS              take requests and write replies at the time BPS bit/s takes\n"
         "                          (10 bits a byte)\n"
         "  --burst-gap MS          pause between the packets of a burst reply\n"
         "  --packet-pause MS       pause half way through every reply packet\n"
         "  --freeze MS@N           before reply packet N, stand still for MS ms (read and answer\n"
         "                          nothing), then go on\n"
         "  --product-id ID         instrument id (0x... or decimal)\n"
         "  --family N              first known instrument id of model family N (--product-id wins)\n"
         "  --sn TEXT               serial number (at most 12 characters)\n"
         "  --flash-layout L        boot loader blocks START-END/SECTOR in hex, comma separated\n"
         "                          (reported as given, even when unsound)\n"
         "  --erase-wait MS         wait the boot loader asks for after an erase\n"
         "  --write-wait MS         wait the boot loader asks for after a write\n"
         "  --data-buffer N         bytes a get-data reply carries (0 to 4096)\n"
         "  --fail-erase N          refuse the N-th erase request (repeatable)\n"
         "  --fail-write N          refuse the N-th write request (repeatable)\n"
         "  --refuse-erase ADDR     refuse every erase request whose range holds ADDR (0x... or\n"
         "                          decimal; repeatable)\n"
         "  --new-bootloader-polls K  a boot loader started at its start address ignores its\n"
         "                          first K requests (never: all of them)\n"
         "  --new-bootloader-missing  nothing starts at the start address: the application\n"
         "                          runs instead of a new boot loader\n"
         "  --flash-dump PATH       flash bytes from the lowest block start, at each run request\n"
         "                          and at exit\n"
         "  --flash-load PATH       start with the flash bytes of such a dump\n"
         "  --access-code CODE      instrument access code (8 upper-case letters)\n"
         "  --baud-reset-code CODE  code of the baud-reset frame (8 characters)\n"
         "  --events N              event log records (default 3): alarms of a single-gas or\n"
         "                          formaldehyde detector and of docked single-gas detectors;\n"
         "                          alarms, bump tests and calibrations by turns of a multi-gas\n"
         "                          or diffusion detector (bump tests and calibrations of a\n"
         "                          photo-ionisation one), docked ones too\n"
         "  --bump-cal-events N     bump tests and calibrations by turns that a single-gas\n"
         "                          detector (docked ones too) logs after its alarms (default 0)\n"
         "  --events-file PATH      the event log as 32-byte log records (replaces --events and\n"
         "                          --bump-cal-events)\n"
         "  --station-records N     test records a station keeps (default 3)\n"
         "  --record-date Y-M-D     the day the station's test records are dated (default\n"
         "                          yesterday)\n"
         "  --station-reports DIR   the files of DIR as the station's reports: family 16 its\n"
         "                          log files, others test records named by their first line\n"
         "  --location TEXT         a station's location name (at most 32 characters)\n"
         "  --channel-bitmap N      the station's fitted gas channels, bit n channel n (default 2 on\n"
         "                          families 5 and 7, else 6)\n"
         "  --damaged-channels      the station answers its gas bottle data damaged (a gas count\n"
         "                          without the gases) until the program writes the channel\n"
         "  --bottle-expiry Y-M-D   the expiry date of the station's gas bottles (default\n"
         "                          31 December of next year)\n"
         "  --sensors T,T,...       sensor types (hex) of a multi-gas or diffusion detector\n"
         "  --firmware-version V    a multi-gas detector's firmware version text\n"
         "  --languages I,I,...     its language ids (decimal), the first the current one\n"
         "  --feature W             its feature word\n"
         "  --rtd-enable 0|1|none   its RTD enable status; none: the request is not supported\n"
         "  --no-policy             a diffusion detector does not support the policy request\n"
         "  --no-feature            a diffusion detector does not support the feature request\n"
         "  --docked N              instruments docked in a station: single-gas (families 5, 7),\n"
         "                          multi-gas (family 12) or diffusion (families 15, 16)\n"
         "  --docked-in-bootloader N[@K]  docked slot N (from 1) starts in its boot loader and\n"
         "                          runs its application from the (K+1)-th time the relay is\n"
         "                          switched to it (default never); repeatable\n"
         "  --docked-silent N[@K]   docked slot N (from 1) answers nothing the first K times (default\n"
         "                          1) the relay is switched to it; repeatable\n"
         "  --docked-gone N[@K]     docked slot N (from 1) answers nothing from the (K+1)-th time\n"
         "                          (default the second) the relay is switched to it on; repeatable\n"
         "  --running-mode N        the running mode the instrument starts in (0 to 8)\n"
         "  --module-bootloaders    a multi-gas detector's sensor modules have boot loaders\n"
         "  --module-in-bootloader N  sensor module N (from 1) starts in its boot loader\n"
         "  --module-relay-wait MS  a multi-gas detector's relay needs MS ms after a relay off\n"
         "                          from a sensor module before it switches another through; a\n"
         "                          module selected sooner is answered for by the detector\n"
         "  --mcu-id ID             the MCU id the boot loader's device information reports\n"
         "  --module-mcu-id ID      the same for the next sensor module; repeatable\n"
         "  --sub-devices N         sensor modules behind a photo-ionisation detector, or\n"
         "                          sensor units of a fixed detector (1 to 4)\n"
         "  --unrelated-packet      send an unrelated packet before every reply\n"
         "  --silent-relay-off      a fixed detector leaves relay off unanswered\n"
         "  --journal PATH          append one line per event to PATH\n"
         "  --parent PID            end with process PID, the simulator's parent, also when it\n"
         "                          dies without stopping the simulator\n"
         "  --journal-times         end each line of a reply that went out with \" t=\" and the\n"
         "                          CLOCK_MONOTONIC time in microseconds it was sent at, and each\n"
         "                          request line with the time its last byte came in\n"
         "  --datalog-records N     datalog samples kept in session blocks (default 0)\n"
         "  --datalog-sessions N    sessions the samples are spread over (default 40)\n"
         "  --log-packet N          datalog bytes per get log data reply (default 1024)\n"
         "  --bad-block K           datalog block K (from 0, the oldest) stored with a wrong record check\n"
         "  --short-block K         datalog block K answered with a reply too short to hold its bytes\n"
         "  --empty-block K         datalog block K answered as holding no bytes\n"
         "  --sensor-id CODE        a single-gas detector's sensor code (socket 0)\n"
         "  --parameter-mask MASK   sensor parameters it returns of those asked for\n"
         "  --parameter BIT=VALUE   a raw sensor parameter by mask bit (0 high .. 5 range,\n"
         "                          7 decimals in the low half, 8 unit); repeatable\n"
         "  --user-name TEXT        its current user's name (at most 8 characters)\n"
         "  --gas-mode N            a photo-ionisation detector's gas option: 0 VOC, 1 benzene,\n"
         "                          2 butadiene (its gas requests in the second form)\n"
         "  --gases M,C             its measurement and calibration gas ids\n"
         "  --lamp-user-gases       user gas 1 with every lamp factor, user gas 2 without 9.8 eV\n"
         "  --narrow-intervals      8-bit bump and calibration intervals\n"
         "  --clock-month N         the clock's month at start (13: a clock nobody accepts)\n"
         "  --remaining-life S      seconds of sensor life left\n"
         "An option that does not apply to the family played is refused.\n"
         "SIGUSR1 withholds every reply until the next SIGUSR1.\n";
}

// Stops at the first argument it cannot use and returns nullopt with error filled in; on success
// error is left as it was. Each new failing branch must set error before it returns, either itself
// or through value() or number(). The loop starts at 1 because argv[0] is the program.
std::optional<SimOptions> ParseSimOptions(int argc, char** argv, std::string& error) {
  SimOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so that the loop does not
    // read it as an option. A branch must therefore call it once for each value it needs. Whatever
    // follows is taken, dashes or not: "--location --x" makes "--x" the location.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      return std::string_view(argv[++i]);
    };
    // Fetches the value through value() and converts it; on false, error is already set and the
    // branch only has to return. It writes into a std::uint32_t, so options kept in a narrower
    // type go through a local variable, are checked against their range and are cast afterwards.
    auto number = [&](std::uint32_t& out) {
      const auto text = value();
      if (!text) return false;
      if (!ParseNumber(*text, out)) {
        error = std::string(arg) + ": not a number: " + std::string(*text);
        return false;
      }
      return true;
    };
    // Records option names in the order they came, repeats included, which lets a reader tell an
    // option set to its default from one left out. Values do not end up here, because value() has
    // moved i past them; the short form -h does not either.
    if (arg.starts_with("--")) options.given.emplace_back(arg);
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after the flag is set, so a bad argument further along still ends in an
      // error.
      options.help = true;
    } else if (arg == "--register") {
      options.registerLink = true;
    } else if (arg == "--asleep") {
      options.asleep = true;
    } else if (arg == "--no-policy") {
      options.noPolicy = true;
    } else if (arg == "--no-feature") {
      options.noFeature = true;
    } else if (arg == "--bootloader") {
      options.bootloader = true;
    } else if (arg == "--unrelated-packet") {
      options.unrelatedPacket = true;
    } else if (arg == "--silent-relay-off") {
      options.silentRelayOff = true;
    } else if (arg == "--journal-times") {
      options.journalTimes = true;
    } else if (arg == "--damaged-channels") {
      options.damagedChannels = true;
    } else if (arg == "--link" || arg == "--journal" || arg == "--sn" || arg == "--fault" ||
               arg == "--access-code" || arg == "--baud-reset-code") {
      // The options of this branch share one fetch of the value, and arg is compared again below
      // to choose where the text goes.
      const auto text = value();
      if (!text) return std::nullopt;
      if (arg == "--link") options.linkPath = *text;
      if (arg == "--journal") options.journalPath = *text;
      if (arg == "--sn") {
        if (text->size() > 12) {
          error = "--sn: at most 12 characters";
          return std::nullopt;
        }
        options.serialNumber = *text;
      }
      if (arg == "--access-code") options.accessCode = std::string(*text);
      if (arg == "--baud-reset-code") options.baudResetCode = std::string(*text);
      if (arg == "--fault") {
        const auto rule = ParseFaultRule(*text);
        if (!rule) {
          error = "--fault: unknown fault " + std::string(*text);
          return std::nullopt;
        }
        // The order of the rules is kept and matters: FaultForPacket returns the first one that
        // names the packet. With "--fault crc@3 --fault short@3" packet 3 gets kBadCrc.
        options.faults.push_back(*rule);
      }
    } else if (arg == "--ignore") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto rule = ParseIgnoreRule(*text);
      if (!rule) {
        error = "--ignore: a command code of 4 or 6 hexadecimal digits, or all, optionally @N or @N-M: " + std::string(*text);
        return std::nullopt;
      }
      // Here the order has no effect, since IgnoresRequest asks whether at least one rule matches.
      options.ignored.push_back(*rule);
    } else if (arg == "--sensors") {
      const auto text = value();
      // A missing value ends in the same message as a bad list: value() has set its own text,
      // which the line below replaces.
      if (!text || !ParseNumberList(*text, 16, 6, options.sensorIds)) {
        error = "--sensors: up to six hexadecimal sensor types separated by commas";
        return std::nullopt;
      }
    } else if (arg == "--firmware-version") {
      const auto text = value();
      if (!text || text->empty() || text->size() > 15) {
        error = "--firmware-version: 1 to 15 characters";
        return std::nullopt;
      }
      options.firmwareVersion = std::string(*text);
    } else if (arg == "--languages") {
      const auto text = value();
      // Parsed into a separate vector, so options.languages is assigned only from a complete list.
      // The element type also limits each id to 255.
      std::vector<std::uint8_t> ids;
      if (!text || !ParseNumberList(*text, 10, 20, ids)) {
        error = "--languages: up to twenty decimal language ids separated by commas";
        return std::nullopt;
      }
      options.languages = ids;
    } else if (arg == "--feature") {
      std::uint32_t word = 0;
      if (!number(word)) return std::nullopt;
      options.feature = word;
    } else if (arg == "--rtd-enable") {
      const auto text = value();
      if (!text || (*text != "0" && *text != "1" && *text != "none")) {
        error = "--rtd-enable: 0, 1 or none";
        return std::nullopt;
      }
      // One integer carries three states: -1 for a request that is not supported, else the status
      // 0 or 1 itself. The test above lets no other text through.
      options.rtdEnable = *text == "none" ? -1 : (*text == "1" ? 1 : 0);
    } else if (arg == "--baud-only") {
      if (!number(options.baudOnly)) return std::nullopt;
    } else if (arg == "--idle-sleep") {
      if (!number(options.idleSleepMs)) return std::nullopt;
    } else if (arg == "--events") {
      if (!number(options.alarmEvents)) return std::nullopt;
      // The field already holds the number when the limit is tested. That does no harm, as
      // returning nullopt drops the whole of options.
      if (options.alarmEvents > kMostAlarmEvents) {
        error = "--events: at most " + std::to_string(kMostAlarmEvents);
        return std::nullopt;
      }
    } else if (arg == "--bump-cal-events") {
      if (!number(options.bumpCalEvents)) return std::nullopt;
      if (options.bumpCalEvents > kMostAlarmEvents) {
        error = "--bump-cal-events: at most " + std::to_string(kMostAlarmEvents);
        return std::nullopt;
      }
    } else if (arg == "--events-file") {
      const auto text = value();
      if (!text) return std::nullopt;
      std::ifstream in{std::string(*text), std::ios::binary};
      const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      // Iterating over the stream buffer does not touch the stream's flags, so it is the opening
      // that decides: a file that could not be opened has failbit but not eofbit set, which makes
      // both good() and eof() false.
      if (!in.good() && !in.eof()) {
        error = "--events-file: cannot read " + std::string(*text);
        return std::nullopt;
      }
      // 96 bytes are 3 records, while 100 bytes leave a remainder of 4 and are refused. An empty
      // file passes with 0 records.
      if (bytes.size() % 32 != 0 || bytes.size() / 32 > kMostAlarmEvents) {
        error = "--events-file: not a whole number of 32-byte records (at most " +
                std::to_string(kMostAlarmEvents) + ")";
        return std::nullopt;
      }
      // emplace makes the list present even when it has no records, so an empty file stays
      // distinct from no --events-file at all. Record r is filled from byte r * 32 on. The counts
      // from --events and --bump-cal-events are left in place, so the reader of the options has to
      // give the list precedence.
      auto& records = options.alarmEventRecords.emplace(bytes.size() / 32);
      for (std::size_t r = 0; r < records.size(); ++r) {
        for (std::size_t b = 0; b < 32; ++b) records[r][b] = static_cast<std::uint8_t>(bytes[r * 32 + b]);
      }
    } else if (arg == "--station-records") {
      if (!number(options.stationRecords)) return std::nullopt;
      if (options.stationRecords > kMostStationRecords) {
        error = "--station-records: at most " + std::to_string(kMostStationRecords);
        return std::nullopt;
      }
    } else if (arg == "--channel-bitmap") {
      std::uint32_t bitmap = 0;
      if (!number(bitmap)) return std::nullopt;
      // Tested while the number is still 32 bits wide: after the cast to 16 bits 0x10000 would be
      // 0 and look like a valid bitmap.
      if (bitmap > 0xFFFF) {
        error = "--channel-bitmap: at most 0xFFFF";
        return std::nullopt;
      }
      options.channelBitmap = static_cast<std::uint16_t>(bitmap);
    } else if (arg == "--bottle-expiry" || arg == "--record-date") {
      const auto text = value();
      // A missing value and a text that is no date both leave date empty, so one test covers them
      // and gives the same message.
      const std::optional<SimDate> date = text ? ParseSimDate(*text) : std::nullopt;
      if (!date) {
        error = std::string(arg) + ": a date YYYY-MM-DD";
        return std::nullopt;
      }
      if (arg == "--record-date") {
        options.recordDate = date;
      } else {
        // Seven bytes: the year with its high byte first, the month, the day and three zeros.
        // 2031-12-31 becomes 07 EF 0C 1F 00 00 00, as 2031 is 0x07EF.
        options.bottleExpiry = {static_cast<std::uint8_t>(date->year >> 8), static_cast<std::uint8_t>(date->year & 0xFF),
                                static_cast<std::uint8_t>(date->month), static_cast<std::uint8_t>(date->day), 0, 0, 0};
      }
    } else if (arg == "--station-reports") {
      const auto folder = value();
      if (!folder) return std::nullopt;
      // With an error_code the iterator reports a folder it cannot open or go on reading through
      // `failed` instead of throwing. The loop ends on it, and the test after the loop tells that
      // end from the normal one.
      std::error_code failed;
      auto& reports = options.stationReports.emplace();
      for (std::filesystem::directory_iterator it(std::filesystem::path(*folder), failed), end; !failed && it != end;
           it.increment(failed)) {
        // Subfolders are passed over and not searched, so only files directly in the folder become
        // reports.
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        reports.emplace_back(it->path().filename().string(),
                             std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      }
      if (failed) {
        error = "--station-reports: cannot read " + std::string(*folder);
        return std::nullopt;
      }
      // The order in which a directory is iterated is unspecified, so sorting gives the same order
      // for the same files. File names are the first member of each pair and unique within the
      // folder, so they decide; they compare as text, which puts "10.txt" before "9.txt".
      std::sort(reports.begin(), reports.end());
    } else if (arg == "--datalog-records") {
      if (!number(options.datalogRecords)) return std::nullopt;
      if (options.datalogRecords > kMostDatalogRecords) {
        error = "--datalog-records: at most " + std::to_string(kMostDatalogRecords);
        return std::nullopt;
      }
    } else if (arg == "--datalog-sessions") {
      if (!number(options.datalogSessions)) return std::nullopt;
    } else if (arg == "--bad-block") {
      std::uint32_t block = 0;
      if (!number(block)) return std::nullopt;
      options.badBlock = block;
    } else if (arg == "--short-block" || arg == "--empty-block") {
      std::uint32_t block = 0;
      if (!number(block)) return std::nullopt;
      (arg == "--short-block" ? options.shortBlock : options.emptyBlock) = block;
    } else if (arg == "--log-packet") {
      if (!number(options.logPacketSize)) return std::nullopt;
      // With 0 bytes in a reply no datalog could ever be carried across, so the range begins at 1.
      if (options.logPacketSize == 0 || options.logPacketSize > 1024) {
        error = "--log-packet: 1 to 1024";
        return std::nullopt;
      }
    } else if (arg == "--docked") {
      if (!number(options.docked)) return std::nullopt;
      if (options.docked > kMostDocked) {
        error = "--docked: at most " + std::to_string(kMostDocked);
        return std::nullopt;
      }
    } else if (arg == "--running-mode") {
      std::uint32_t mode = 0;
      if (!number(mode)) return std::nullopt;
      if (mode > 8) {
        error = "--running-mode: 0 to 8";
        return std::nullopt;
      }
      options.runningMode = static_cast<std::uint8_t>(mode);
    } else if (arg == "--docked-in-bootloader" || arg == "--docked-silent" || arg == "--docked-gone") {
      const auto text = value();
      if (!text) return std::nullopt;
      const bool inBootloader = arg == "--docked-in-bootloader";
      // The default count depends on the option: 0 for --docked-in-bootloader, where it stands for
      // a slot that stays in its boot loader, and 1 for the other two. "--docked-gone 2" thus
      // stores {2, 1}: slot 2 answers the first time it is selected and not from the second on.
      const auto slot = ParseSlotTimes(*text, inBootloader ? 0 : 1);
      if (!slot) {
        error = std::string(arg) + ": a slot number, optionally @ a count: " + std::string(*text);
        return std::nullopt;
      }
      (inBootloader ? options.dockedInBootloader : arg == "--docked-silent" ? options.dockedSilent : options.dockedGone)
          .push_back(*slot);
    } else if (arg == "--module-bootloaders") {
      options.moduleBootloaders = true;
    } else if (arg == "--module-in-bootloader") {
      std::uint32_t module = 0;
      if (!number(module)) return std::nullopt;
      if (module == 0) {
        error = "--module-in-bootloader: modules count from 1";
        return std::nullopt;
      }
      options.modulesInBootloader.push_back(module);
    } else if (arg == "--module-relay-wait") {
      if (!number(options.moduleRelayWaitMs)) return std::nullopt;
    } else if (arg == "--mcu-id") {
      std::uint32_t id = 0;
      if (!number(id)) return std::nullopt;
      options.mcuId = id;
    } else if (arg == "--module-mcu-id") {
      std::uint32_t id = 0;
      if (!number(id)) return std::nullopt;
      // The position in the list tells which module an id belongs to, so the order on the command
      // line counts.
      options.moduleMcuIds.push_back(id);
    } else if (arg == "--sub-devices") {
      std::uint32_t count = 0;
      if (!number(count)) return std::nullopt;
      if (count == 0 || count > 4) {
        error = "--sub-devices: 1 to 4";
        return std::nullopt;
      }
      options.subDevices = count;
    } else if (arg == "--pace") {
      if (!number(options.paceBitsPerSecond)) return std::nullopt;
    } else if (arg == "--burst-gap") {
      if (!number(options.burstGapMs)) return std::nullopt;
    } else if (arg == "--parent") {
      if (!number(options.parentPid)) return std::nullopt;
    } else if (arg == "--packet-pause") {
      if (!number(options.packetPauseMs)) return std::nullopt;
    } else if (arg == "--freeze") {
      const auto text = value();
      if (!text) return std::nullopt;
      const std::size_t at = text->find('@');
      SimOptions::Freeze freeze;
      // The missing @ must be tested first: at + 1 would wrap from npos to 0, and the whole text
      // would be read as the packet number. "500@3" gives 500 ms before packet 3. Packet 0 is
      // refused because the count starts at 1, whereas 0 ms is accepted.
      if (at == std::string_view::npos || !ParseNumber(text->substr(0, at), freeze.ms) ||
          !ParseNumber(text->substr(at + 1), freeze.packet) || freeze.packet == 0) {
        error = "--freeze: MS@N with reply packets counted from 1: " + std::string(*text);
        return std::nullopt;
      }
      options.freeze = freeze;
    } else if (arg == "--product-id") {
      std::uint32_t id = 0;
      if (!number(id)) return std::nullopt;
      options.productId = id;
    } else if (arg == "--family") {
      std::uint32_t family = 0;
      if (!number(family)) return std::nullopt;
      // Stored next to productId without looking at it, so both can be set at once, and giving
      // precedence to --product-id is left to the reader of the options.
      options.family = static_cast<int>(family);
    } else if (arg == "--sensor-id" || arg == "--parameter-mask") {
      std::uint32_t code = 0;
      if (!number(code)) return std::nullopt;
      // Both options end up in 16 bits, so larger numbers are refused before the cast could cut
      // them down.
      if (code > 0xFFFF) {
        error = std::string(arg) + ": at most 0xFFFF";
        return std::nullopt;
      }
      (arg == "--sensor-id" ? options.sensorId : options.parameterMask) = static_cast<std::uint16_t>(code);
    } else if (arg == "--parameter") {
      const auto text = value();
      if (!text) return std::nullopt;
      const auto equals = text->find('=');
      std::uint32_t bit = 0;
      std::uint32_t raw = 0;
      // Evaluated from left to right, so the parts are cut out only once an equals sign has been
      // found. "5=0x64" gives bit 5 with the raw value 100; the value may use all 32 bits.
      if (equals == std::string_view::npos || !ParseNumber(text->substr(0, equals), bit) || bit > 8 ||
          !ParseNumber(text->substr(equals + 1), raw)) {
        error = "--parameter: BIT=VALUE with BIT 0 to 8 expected";
        return std::nullopt;
      }
      // Appended without a search for the same bit, so "--parameter 5=1 --parameter 5=2" leaves
      // two entries in that order.
      options.parameters.emplace_back(static_cast<int>(bit), raw);
    } else if (arg == "--location") {
      const auto text = value();
      if (!text) return std::nullopt;
      if (text->size() > kMostLocationChars) {
        error = "--location: at most " + std::to_string(kMostLocationChars) + " characters";
        return std::nullopt;
      }
      options.location = std::string(*text);
    } else if (arg == "--user-name") {
      const auto text = value();
      if (!text) return std::nullopt;
      if (text->size() > 8) {
        error = "--user-name: at most 8 characters";
        return std::nullopt;
      }
      options.userName = std::string(*text);
    } else if (arg == "--gas-mode") {
      std::uint32_t mode = 0;
      if (!number(mode)) return std::nullopt;
      if (mode > 2) {
        error = "--gas-mode: 0 (VOC), 1 (benzene) or 2 (butadiene)";
        return std::nullopt;
      }
      options.gasMode = static_cast<std::uint8_t>(mode);
    } else if (arg == "--gases") {
      const auto text = value();
      if (!text) return std::nullopt;
      const std::string_view both = *text;
      const std::size_t comma = both.find(',');
      std::uint32_t measurement = 0;
      std::uint32_t calibration = 0;
      // Both numbers are parsed before their ranges are tested, and either may be decimal or hex:
      // "30,0x1F" gives 30 and 31. In "1,2,3" the second part is "2,3", which is not a number, so
      // a third id is refused.
      if (comma == std::string_view::npos || !ParseNumber(both.substr(0, comma), measurement) ||
          !ParseNumber(both.substr(comma + 1), calibration) || measurement > 0xFFFF || calibration > 0xFFFF) {
        error = "--gases: MEASUREMENT,CALIBRATION gas ids";
        return std::nullopt;
      }
      options.gases = std::pair{static_cast<std::uint16_t>(measurement), static_cast<std::uint16_t>(calibration)};
    } else if (arg == "--lamp-user-gases") {
      options.lampUserGases = true;
    } else if (arg == "--narrow-intervals") {
      options.narrowIntervals = true;
    } else if (arg == "--clock-month") {
      std::uint32_t month = 0;
      if (!number(month)) return std::nullopt;
      // Only the width of the field is enforced. Months such as 0 or 13 pass on purpose, because a
      // clock with an impossible month is one of the things that can be played.
      if (month > 0xFF) {
        error = "--clock-month: one byte";
        return std::nullopt;
      }
      options.clockMonth = static_cast<std::uint8_t>(month);
    } else if (arg == "--remaining-life") {
      std::uint32_t seconds = 0;
      if (!number(seconds)) return std::nullopt;
      options.remainingLife = seconds;
    } else if (arg == "--flash-layout") {
      const auto text = value();
      // A fresh local list, so options.flashLayout is replaced only by a layout that was read to
      // its end.
      std::vector<FlashImage::Block> blocks;
      if (!text || !ParseFlashLayout(*text, blocks)) {
        error = "--flash-layout: START-END/SECTOR in hex, up to eight separated by commas";
        return std::nullopt;
      }
      options.flashLayout = blocks;
    } else if (arg == "--erase-wait" || arg == "--write-wait" || arg == "--data-buffer" ||
               arg == "--fail-erase" || arg == "--fail-write") {
      std::uint32_t n = 0;
      if (!number(n)) return std::nullopt;
      // All five options read one number, which these tests then hand to the right field. The
      // waits overwrite, while the failing requests add up: "--fail-erase 2 --fail-erase 5" keeps
      // both 2 and 5.
      if (arg == "--erase-wait") options.eraseWaitMs = n;
      if (arg == "--write-wait") options.writeWaitMs = n;
      if (arg == "--fail-erase") options.failingErases.push_back(n);
      if (arg == "--fail-write") options.failingWrites.push_back(n);
      if (arg == "--data-buffer") {
        // Only the upper end is tested, since 0 is an allowed size here, unlike for --log-packet.
        if (n > 4096) {
          error = "--data-buffer: at most 4096";
          return std::nullopt;
        }
        options.dataBuffer = n;
      }
    } else if (arg == "--refuse-erase") {
      std::uint32_t address = 0;
      if (!number(address)) return std::nullopt;
      options.refusedEraseAddresses.push_back(address);
    } else if (arg == "--new-bootloader-missing") {
      options.newBootloaderMissing = true;
    } else if (arg == "--new-bootloader-polls") {
      const auto text = value();
      if (!text) return std::nullopt;
      std::uint32_t polls = 0;
      // -1 stands for a boot loader that ignores all requests. It can only come from the word,
      // since ParseNumber accepts no minus sign; counts stay between 0 and 1000 and so fit an int.
      if (*text == "never") {
        options.newBootloaderSilence = -1;
      } else if (ParseNumber(*text, polls) && polls <= 1000) {
        options.newBootloaderSilence = static_cast<int>(polls);
      } else {
        error = "--new-bootloader-polls: a count up to 1000, or never";
        return std::nullopt;
      }
    } else if (arg == "--flash-load") {
      const auto text = value();
      if (!text) return std::nullopt;
      std::ifstream in{std::string(*text), std::ios::binary};
      std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      // A file that could not be opened and an empty one both leave bytes empty, and is_open tells
      // them apart. The size is not compared with the flash layout here, as --flash-layout may
      // still follow.
      if (!in.is_open()) {
        error = "--flash-load: cannot read " + std::string(*text);
        return std::nullopt;
      }
      options.flashLoad = std::move(bytes);
    } else if (arg == "--flash-dump") {
      const auto text = value();
      if (!text) return std::nullopt;
      options.flashDumpPath = std::string(*text);
    } else {
      // Plain words without dashes end here as well, because no positional arguments are taken.
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    }
  }
  // Has to wait until the loop is over, as --docked may stand after the options that name slots:
  // "--docked-silent 3 --docked 4" is accepted, "--docked 2 --docked-silent 3" is not.
  const auto docked = [&](const auto& slot) { return slot.first >= 1 && slot.first <= options.docked; };
  // std::all_of is true for an empty list, so a command line that names no slots passes whatever
  // --docked says. A new option that names docked slots needs its list added here.
  const bool slotsDocked = std::all_of(options.dockedInBootloader.begin(), options.dockedInBootloader.end(), docked) &&
                           std::all_of(options.dockedSilent.begin(), options.dockedSilent.end(), docked) &&
                           std::all_of(options.dockedGone.begin(), options.dockedGone.end(), docked);
  if (!slotsDocked) {
    error = "--docked-in-bootloader, --docked-silent, --docked-gone: slots count from 1 up to --docked";
    return std::nullopt;
  }
  return options;
}

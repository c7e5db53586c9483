/*
 * Builds a repeatable datalog whose samples count upwards, so a download can be compared with the
 * plan that made it. MakeDatalog settles how many sessions are needed, shares the samples out
 * among them and cuts each session into blocks of at most 250 samples. Block fills one payload and
 * puts its checksum in front, while Clock turns seconds since 1970 into the seven time bytes.
 * Plans and blocks are appended in time order, and nothing is kept between calls.
 */
#include "datalog_blocks.h"

#include <algorithm>
#include <cstdio>

#include "protocol/byte_reader.h"
#include "protocol/crc.h"

namespace {

constexpr std::uint8_t kSessionBlockKind = 254;
constexpr std::size_t kPayloadSize = kDatalogBlockSize - 2;
constexpr std::size_t kFirstSample = 18;  // one channel: header, then 4 bytes per sample
constexpr std::uint16_t kInterval = 10;
constexpr int kFirstHour = 8;
// A session holds at most 5760 samples, far below this step, so the value ranges of two sessions
// do not overlap.
constexpr std::uint32_t kValueStep = 100000;  // session s starts at (s + 1) * kValueStep

// Days since 1970-01-01 to a civil date, and back (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // The shift moves day 0 to 1 March of year 0, which puts the leap day at the end of each counted
  // year. Day 19875 becomes 739343: era 5, day 8858 of the era, year 24 of the era, day 92 of that
  // year, month index 3, which gives 2024-06-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::array<std::uint8_t, 7> Clock(std::int64_t seconds) {
  int year = 0, month = 0, day = 0;
  // Division and remainder truncate towards zero, so the time must not lie before 1970.
  CivilFromDays(seconds / 86400, year, month, day);
  const std::int64_t inDay = seconds % 86400;
  std::array<std::uint8_t, 7> clock{};
  WriteU16Be(clock.data(), static_cast<std::uint16_t>(year));
  clock[2] = static_cast<std::uint8_t>(month);
  clock[3] = static_cast<std::uint8_t>(day);
  clock[4] = static_cast<std::uint8_t>(inDay / 3600);
  clock[5] = static_cast<std::uint8_t>(inDay / 60 % 60);
  clock[6] = static_cast<std::uint8_t>(inDay % 60);
  return clock;
}

std::vector<std::uint8_t> Block(const std::array<std::uint8_t, 7>& start, std::uint16_t sensorId,
                                std::uint16_t gasId, std::uint32_t firstValue, std::uint32_t count) {
  std::vector<std::uint8_t> payload(kPayloadSize, 0);
  payload[0] = 1;  // channels
  WriteU16Be(&payload[1], sensorId);
  WriteU16Be(&payload[3], kInterval);
  std::copy(start.begin(), start.end(), payload.begin() + 5);
  WriteU16Be(&payload[13], static_cast<std::uint16_t>(count));
  WriteU16Be(&payload[16], gasId);
  for (std::uint32_t k = 0; k < count; ++k) WriteU32Be(&payload[kFirstSample + 4 * k], firstValue + k);
  // The checksum is taken once the payload is complete; it covers the zero-filled tail of a short
  // block but not the kind byte.
  std::vector<std::uint8_t> block{kSessionBlockKind, Crc8(payload.data(), static_cast<std::uint16_t>(payload.size()))};
  block.insert(block.end(), payload.begin(), payload.end());
  return block;
}

}  // namespace

GeneratedDatalog MakeDatalog(std::uint32_t records, std::uint32_t sessions, std::uint16_t sensorId,
                             std::uint16_t gasId) {
  GeneratedDatalog log;
  // No session may reach midnight, where the program's session walk would split it.
  constexpr std::uint32_t kMostSamplesPerSession = (24 - kFirstHour) * 3600 / kInterval;
  // Rounds up: 10000 records asked for in one session become two. A full session of 5760 samples
  // ends at 23:59:50.
  sessions = std::max(sessions, (records + kMostSamplesPerSession - 1) / kMostSamplesPerSession);
  // With no records this leaves zero sessions, so the loop and its divisions by sessions are
  // skipped.
  sessions = std::min(sessions, records);
  // 2024-06-01, one session a day from 08:00: no session reaches midnight or a clock change.
  constexpr std::int64_t kFirstDay = 19875;
  for (std::uint32_t s = 0; s < sessions; ++s) {
    DatalogSessionPlan plan;
    const std::int64_t startSeconds = (kFirstDay + s) * 86400 + kFirstHour * 3600;
    plan.start = Clock(startSeconds);
    plan.interval = kInterval;
    // The first sessions take the remainder: 10 records over 3 sessions give 4, 3 and 3.
    plan.samples = records / sessions + (s < records % sessions ? 1 : 0);
    plan.firstValue = (s + 1) * kValueStep;
    for (std::uint32_t done = 0; done < plan.samples; done += kSamplesPerDatalogBlock) {
      const std::uint32_t count = std::min(kSamplesPerDatalogBlock, plan.samples - done);
      // Each block carries the time of its own first sample: the second block of a session starts
      // 2500 seconds later, at 08:41:40, and its values go on from firstValue + 250.
      log.blocks.push_back(Block(Clock(startSeconds + std::int64_t{done} * kInterval), sensorId, gasId,
                                 plan.firstValue + done, count));
    }
    log.sessions.push_back(plan);
  }
  return log;
}

std::string DescribeSession(std::size_t index, const DatalogSessionPlan& s) {
  char text[128];
  std::snprintf(text, sizeof text, "datalog-session %zu %04u-%02u-%02u %02u:%02u:%02u interval %u samples %u first %u",
                index, ReadU16Be(s.start.data()), s.start[2], s.start[3], s.start[4], s.start[5], s.start[6],
                s.interval, s.samples, s.firstValue);
  return text;
}

#pragma once

// The sessions a simulated instrument generated, as its journal names them, and a comparison
// of a downloaded session list against them: every sample present, in order, with its time.
// Times are read as UTC: tests that use this run with TZ=UTC, as the decoder reads local time.

#include <time.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "datalog/datalog_session_group.h"

struct JournalSession {
  std::int64_t start = 0;  // seconds since 1970, UTC
  unsigned interval = 0;
  unsigned samples = 0;
  unsigned firstValue = 0;
};

// From "datalog-session <i> <yyyy-mm-dd hh:mm:ss> interval <s> samples <n> first <v>" lines, in
// journal order (oldest first).
inline std::vector<JournalSession> ParseJournalSessions(const std::vector<std::string>& lines) {
  std::vector<JournalSession> sessions;
  for (const auto& line : lines) {
    unsigned index = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    JournalSession session;
    if (std::sscanf(line.c_str(), "datalog-session %u %u-%u-%u %u:%u:%u interval %u samples %u first %u", &index, &y,
                    &mo, &d, &h, &mi, &s, &session.interval, &session.samples, &session.firstValue) != 10) {
      continue;
    }
    std::tm tm{};
    tm.tm_year = static_cast<int>(y) - 1900;
    tm.tm_mon = static_cast<int>(mo) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(h);
    tm.tm_min = static_cast<int>(mi);
    tm.tm_sec = static_cast<int>(s);
    session.start = timegm(&tm);
    sessions.push_back(session);
  }
  return sessions;
}

// Empty when the downloaded list (newest first) holds exactly the journal's sessions, sample by
// sample (time, flag, the one channel's value); else the first difference found.
inline std::string CompareSessions(const std::vector<DatalogSessionGroup>& groups,
                                   const std::vector<JournalSession>& expected) {
  std::ostringstream out;
  if (groups.size() != expected.size()) {
    out << groups.size() << " sessions downloaded, " << expected.size() << " generated";
    return out.str();
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const DatalogSessionGroup& group = groups[g];
    const JournalSession& want = expected[expected.size() - 1 - g];
    const DatalogSampleColumns& samples = group.samples;
    if (group.interval != want.interval || samples.Size() != want.samples || group.channels.size() != 1 ||
        samples.ChannelCount() != 1) {
      out << "session " << g << ": interval " << group.interval << " samples " << samples.Size() << " channels "
          << group.channels.size() << ", generated " << want.interval << " and " << want.samples;
      return out.str();
    }
    for (std::size_t k = 0; k < samples.Size(); ++k) {
      const std::int64_t time = want.start + static_cast<std::int64_t>(want.interval * k);
      if (samples.Value(k, 0) != want.firstValue + k || samples.Time(k) != time || samples.Flag(k) != 0) {
        out << "session " << g << " sample " << k << ": value " << samples.Value(k, 0) << " at " << samples.Time(k)
            << " flag " << int{samples.Flag(k)} << ", generated " << want.firstValue + k << " at " << time;
        return out.str();
      }
    }
  }
  return {};
}

#pragma once

#include <cstdint>

// Local wall-clock times to seconds since 1970 UTC in the process's time zone, as mktime gives
// them with the zone deciding daylight saving (tm_isdst -1), for callers that convert many
// (a datalog's blocks). mktime re-reads the zone file on every call while TZ is unset; here a
// day's offset is asked once and kept while the zone stays the same. A day in which the
// offset changes, and the days either side of such a change, are converted by mktime itself,
// so that skipped and repeated times come out as mktime has them.
std::int64_t LocalToUtcSeconds(int year, int month, int day, int hour, int minute, int second);

// At the program's start, before any thread: with TZ unset, names the system zone file in TZ,
// so that the C library reads it once for the process instead of at every mktime (the log
// lines' time stamps call it). The zone is the same; a change of the system's zone is seen at
// the next start. True when TZ was set.
bool PinLocalTimeZone();

#pragma once

// The years an instrument clock record may hold (CheckRtcRecord); what orders such dates in a
// fixed width relies on the range.
inline constexpr unsigned kFirstRtcYear = 2015;
inline constexpr unsigned kLastRtcYear = 2099;

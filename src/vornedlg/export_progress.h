#pragma once

#include <cstdint>

// Progress bar percent of a datalog export after `done` of `total` sessions: the whole part of
// done / total x 100, at most 100. An export announced with no sessions shows 0 instead of
// dividing by zero.
int ExportPercent(std::uint32_t done, std::uint32_t total);

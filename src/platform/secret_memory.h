#pragma once

#include <cstdint>
#include <span>
#include <string>

// Secrets (the file password, the instruments' access codes) in this process's memory: kept out
// of core dumps, and overwritten once they are no longer needed.

// Marks the process as not dumpable: no core file, and no other process of the user may read its
// memory. Called once at start; false when the system refused.
bool KeepOutOfCoreDumps();

// Overwrites the bytes in a way the compiler cannot drop, then empties the text.
void WipeSecret(std::string& text);
void WipeSecret(std::u16string& text);
void WipeSecret(std::span<std::uint8_t> bytes);

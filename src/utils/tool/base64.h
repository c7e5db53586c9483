#pragma once

#include <cstddef>
#include <cstdint>

// Base64 of the standard alphabet with "=" padding, read in groups of four characters from the
// start of the text with nothing skipped: a line break or blank shifts every later group and so
// decodes to wrong bytes. A character outside the alphabet counts as the value 0.
//
// Each group gives three bytes, one when its third character is "=", two when its fourth is.
// A last group of two or three characters (unpadded) gives one or two bytes; a single
// character left over gives none.
std::size_t Base64DecodedLength(const char* text, std::size_t length);

// Decodes into output and returns the bytes written, never more than capacity (the decoded
// length is enough; output is not terminated).
std::size_t Base64Decode(const char* text, std::size_t length, std::uint8_t* output,
                         std::size_t capacity);

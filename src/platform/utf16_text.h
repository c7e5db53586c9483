#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 for the fixed-layout "wide" texts of records and files (char16_t: wchar_t is
// 4 bytes on Linux). Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Text of a NUL-terminated field of at most `capacity` units (no terminator needed when full).
std::string Utf16FieldToUtf8(const char16_t* field, std::size_t capacity);
// Writes the text into a field of `capacity` units, cut to capacity - 1 and NUL-padded.
void Utf8ToUtf16Field(std::string_view utf8, char16_t* field, std::size_t capacity);

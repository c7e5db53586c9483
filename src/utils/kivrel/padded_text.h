#pragma once

#include <string>
#include <string_view>

// Instrument texts kept in fixed fields padded with spaces: what a page shows and checks is the
// text without its padding, and what it writes back is padded as the instrument padded it.
namespace padded_text {

// The text without its trailing spaces.
std::string Unpadded(std::string_view stored);

// What to store for the text typed over a stored one: the stored bytes themselves when the
// typed text is the stored one without its padding; otherwise the typed text, padded with
// spaces to the stored text's length when the stored one was padded.
std::string Restored(std::string_view typed, std::string_view stored);

}  // namespace padded_text

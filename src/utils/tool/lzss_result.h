#pragma once

// Results shared by the incremental LZSS encoder and decoder. Non-negative results are the
// step's own answer (see each function); negative ones mean the call itself was wrong.
inline constexpr int kLzssMisuse = -1;    // a missing buffer or an unknown state
inline constexpr int kLzssRefused = -2;   // the coder cannot take this call in its state

#pragma once

class CommandDispatcher;

// The "encryption command" FF F2: its data is an LZSS-compressed request, which is answered
// from the same table; the reply goes back compressed under the code FF F3. A request that
// does not decompress is answered FF FF.
void RegisterCompressedWrapper(CommandDispatcher& dispatcher);

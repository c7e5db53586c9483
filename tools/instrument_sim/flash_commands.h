#pragma once

class CommandDispatcher;

// The flash commands of the boot loader: flash information, get, erase and write data,
// description and device information. Ranges outside the image are refused.
void RegisterFlashCommands(CommandDispatcher& dispatcher);

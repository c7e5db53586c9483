#pragma once

class CommandDispatcher;

// The photo-ionisation detector (model family 10): the single-gas configuration commands it
// shares, its own settings, gases, wireless module and site id, and its datalog of session
// blocks read packet by packet, counted and cleared. Replaces the single-gas rows that differ.
void RegisterPidCommands(CommandDispatcher& dispatcher);

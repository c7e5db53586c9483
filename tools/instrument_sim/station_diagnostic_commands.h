#pragma once

class CommandDispatcher;

// A station's diagnostic commands (FF F9): unlock with the access code and lock; the memory
// blocks (count, information, read and write); the red and green LEDs, valve, pump and buzzer
// (status and switch); the key switches, the TF test, power off and the ADC channels. Every
// command but unlock, lock and the status reads is refused while the diagnostic mode is locked.
void RegisterStationDiagnosticCommands(CommandDispatcher& dispatcher);

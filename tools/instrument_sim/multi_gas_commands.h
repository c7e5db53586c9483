#pragma once

class CommandDispatcher;

// The pumped multi-gas detector (model families 8 and 11): its identity (serial numbers,
// module versions, gas library, relay to the sensor modules) and general settings. Replaces
// the base rows that differ; the sensor, user, wireless and log groups add their own rows.
void RegisterMultiGasCommands(CommandDispatcher& dispatcher);

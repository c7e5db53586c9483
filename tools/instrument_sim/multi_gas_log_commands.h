#pragma once

class CommandDispatcher;

// The multi-gas detector's logs (model families 8 and 11): its datalog of session blocks read
// block by block (packets of --log-packet bytes) or in bursts, its 32-byte event records
// (kept in the alarm event store), the record counts by type mask, the clear of either log and
// the datalog interval.
void RegisterMultiGasLogCommands(CommandDispatcher& dispatcher);

#pragma once

class CommandDispatcher;

// The alarm events of a single-gas detector: "get log alarm event data" (one event by
// index), and the event-log commands "get record count", "get log data" and "clear datalog"
// for the alarm-event type (2); other types are reported absent.
void RegisterAlarmEventCommands(CommandDispatcher& dispatcher);

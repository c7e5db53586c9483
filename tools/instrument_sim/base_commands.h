#pragma once

class CommandDispatcher;

// The commands every instrument answers: identity texts, product id, serial number, clock,
// busy status, encrypt type, running mode, relay, the boot loader's unlock, run, version and
// run-app commands, "return last error code", and the datalog burst read. Model families
// register their own rows on top.
void RegisterBaseCommands(CommandDispatcher& dispatcher);

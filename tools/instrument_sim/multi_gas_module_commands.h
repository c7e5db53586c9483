#pragma once

class CommandDispatcher;

// The pumped multi-gas instrument's sensors, sensor modules behind the relay (a selected
// module answers the identity commands itself), password, team and current users, custom
// gases and radio module, over InstrumentState::multiGasModules.
void RegisterMultiGasModuleCommands(CommandDispatcher& dispatcher);

#pragma once

#include "model/product/command_handlers.h"

// Rows of the command map bound to Product's own actions, alike in most families. A family
// binds the groups it answers and then its own rows; binding a uid again replaces its row.

// busy, instrument id, product model, product name, version, firmware date and time
void BindIdentityQueryRows(CommandHandlerMap& map);
// set product id, set product model
void BindIdentityWriteRows(CommandHandlerMap& map);
// get and set the clock
void BindClockRows(CommandHandlerMap& map);
// get and set the running mode
void BindRunModeRows(CommandHandlerMap& map);

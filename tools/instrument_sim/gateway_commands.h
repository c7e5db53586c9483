#pragma once

class CommandDispatcher;

// The wireless gateway (model family 24): identity and boot loader are the base and flash
// commands; only its device information differs, as its request names the start address.
void RegisterGatewayCommands(CommandDispatcher& dispatcher);

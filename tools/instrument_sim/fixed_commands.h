#pragma once

#include <cstdint>

class CommandDispatcher;

// The fixed detector's controller (model family 26): feature bits, the ten sensor parameters,
// pump, region and heater settings behind the diagnostic lock, and its relay with the sub
// device count and positions. Identity, run mode and the boot loader come from the base and
// flash commands.
void RegisterFixedCommands(CommandDispatcher& dispatcher);

// The sensor unit behind the controller's relay: its gain ratio behind the diagnostic lock.
// Its identity comes from the base commands.
void RegisterFixedUnitCommands(CommandDispatcher& dispatcher);

// The instrument id of the sensor unit behind a controller of this id.
std::uint32_t FixedUnitInstrumentId(std::uint32_t controllerId);

#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CommandDispatcher;

// The optional requests a simulated diffusion detector supports.
struct DiffusionExtras {
  bool policy = true;
  bool feature = true;
};

// The diffusion multi-gas detector (model families 14 and 22): the shared single-gas sensor,
// password and user rows, its own one-byte settings, the running mode that moves a link at
// 19200 bit/s to 115200, its datalog of session blocks read packet by packet, its event
// records read in groups, and the clear.
void RegisterDiffusionCommands(CommandDispatcher& dispatcher, const DiffusionExtras& extras = {});


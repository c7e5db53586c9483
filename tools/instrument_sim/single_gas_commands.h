#pragma once

class CommandDispatcher;

// Model families that answer as a single-gas detector.
bool IsSingleGasFamily(int family);

// The configuration commands of a single-gas detector: installed sensors, sensor range and
// parameters, alarm device, password, feature bits, time in alarm, remaining life, silence
// mode, bump and calibration intervals, current user, confidence beep, default
// configuration, and the diagnostic unlock, sensor count and ids, and power off. Replaces the
// running-mode row so that run mode 5 sends the instrument to sleep.
void RegisterSingleGasCommands(CommandDispatcher& dispatcher);

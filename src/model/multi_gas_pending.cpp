// Stand-ins for the sensor-module and wireless operations that the configuration read and
// write call, until their groups land: each reports "not read" so the read goes on without
// it. Delete each one together with the landing of its real definition.
#include "model/multi_gas.h"

bool MultiGas::ReadSensorSerialNumbers() { return false; }
bool MultiGas::ReadSensorModuleVersions() { return false; }
bool MultiGas::ReadModuleCalibrationPoints() { return false; }
bool MultiGas::ReadWirelessSettings() { return false; }
bool MultiGas::WriteCustomSensorDisplayNames() { return false; }

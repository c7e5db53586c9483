#pragma once

#include "protocol/gas_record.h"

// A custom (user) gas slot keeps the gas-library record layout, so a library record is copied
// into a slot as it is.
using CustomGasRecord = GasRecord;

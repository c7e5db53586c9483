/*
 * Ties one unit of the busy count to each object's lifetime.
 */
#include "vornedlg/operation_start.h"

#include "utils/kivrel/busy_counter.h"

BusyScope::BusyScope() { ++BusyCounter(); }
BusyScope::~BusyScope() { --BusyCounter(); }

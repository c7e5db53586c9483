// The alarm-event log read of the single-gas models.
#include <glog/logging.h>

#include "model/single_gas.h"

// The event-log commands come with the alarm-event support; until then the summary read goes
// on without the events.
bool SingleGas::ReadDatalog() {
  LOG(INFO) << "the alarm event log is not read by this model";
  return false;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "datalog/datalog_sensor_event_record.h"

// A sensor taken out of the instrument (kind 4). Unlike the other records it logs why a record
// was refused, which is how removed sensors with damaged records are traced in the field.
class DatalogSensorRemoveRecord : public DatalogSensorEventRecord {
 public:
  using DatalogSensorEventRecord::DatalogSensorEventRecord;

  int Parse(const std::uint8_t* payload, std::size_t length);
  // As the shared field texts, but logs and gives the empty text for a stored date-time that is
  // not valid and for an index above 3.
  std::string GetFieldText(int index) const;
  std::string Text() const { return LineWithVerb("removed"); }
};

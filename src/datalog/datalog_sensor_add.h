#pragma once

#include "datalog/datalog_sensor_event_record.h"

// A sensor fitted into the instrument (kind 5).
class DatalogSensorAddRecord : public DatalogSensorEventRecord {
 public:
  using DatalogSensorEventRecord::DatalogSensorEventRecord;

  std::string Text() const { return LineWithVerb("added"); }
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "datalog/datalog_text_record.h"

class DatalogClearDevice;
class ModelOperations;
class Product;

// A station's log as Download Log reads it: numbered test records, or for family 16 the names
// of its log files. The main window decodes the test records itself.
class StationLogDevice {
 public:
  using Progress = std::function<void(std::uint32_t total, std::uint32_t done)>;
  // Asked before each record or name page: true ends the read there, failed, with what was
  // read so far kept and the link closed.
  using StopCheck = std::function<bool()>;

  virtual ~StationLogDevice() = default;
  virtual int ModelFamily() const = 0;
  // The station's test log from its first record, whole.
  virtual void PrepareLogReader() = 0;
  virtual bool ReadLogFileNames(const StopCheck& stopAsked) = 0;
  // Reports (record count, records done) after the count and after every record.
  virtual bool ReadDatalog(const Progress& progress, const StopCheck& stopAsked) = 0;
  virtual std::uint32_t GetLogRecordCount() const = 0;
  // The record's bytes up to the end of its text; empty when there is none.
  virtual std::span<const std::uint8_t> TestRecord(std::uint32_t index) const = 0;
  // Where the decoded entries go, for the station's views.
  virtual std::vector<DatalogTextLine>& StationLogRecords() = 0;
  virtual void SetLogDownloaded(bool downloaded) = 0;
};

// The station model behind a station item; none when the object is not a station.
std::shared_ptr<StationLogDevice> MakeStationLogDevice(Product* station);
// Clear Log of a station: its test log, on its own link.
std::unique_ptr<DatalogClearDevice> MakeStationClearDevice(ModelOperations& models, Product* station);

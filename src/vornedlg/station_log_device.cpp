/*
 * Adapts a calibration station to the two interfaces through which its log is read and cleared.
 * Both adapters hold plain references and forward to the station, so the station, and the
 * ModelOperations used for clearing, must outlive them. The two factories at the end choose by the
 * object's real type, and the caller has to expect null from them.
 */
#include "vornedlg/station_log_device.h"

#include "model/station/cal_station.h"
#include "protocol/instrument_id.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"

namespace {

class CalStationLog final : public StationLogDevice {
 public:
  explicit CalStationLog(CalStation& station) : station_(station) {}

  int ModelFamily() const override { return station_.GetModelFamily(); }
  void PrepareLogReader() override {
    station_.SetLogChannel(CalStation::kStationLogType);
    station_.SetLogRecordIndex(0);
    station_.SetLogReadOption(0);
  }
  bool ReadLogFileNames(const StopCheck& stopAsked) override {
    station_.SetDownloadStop(stopAsked);
    const bool read = station_.ReadLogFileNames();
    // The stop check is taken out again whether the read succeeded or failed, so the station does
    // not keep a callable whose captures may be gone after this call.
    station_.SetDownloadStop({});
    return read;
  }
  bool ReadDatalog(const Progress& progress, const StopCheck& stopAsked) override {
    station_.SetDownloadProgress(progress);
    station_.SetDownloadStop(stopAsked);
    const bool read = station_.ReadDatalog();
    station_.SetDownloadStop({});
    station_.SetDownloadProgress({});
    return read;
  }
  std::uint32_t GetLogRecordCount() const override { return station_.GetLogRecordCount(); }
  std::span<const std::uint8_t> TestRecord(std::uint32_t index) const override {
    // With 3 records, index 3 gives an empty span. A filled span does not own its bytes, so it is
    // valid only while the station keeps that record.
    if (index >= station_.GetTestRecordCount()) return {};
    return {station_.GetTestRecordData(index), station_.GetTestRecordLength(index)};
  }
  std::vector<DatalogTextLine>& StationLogRecords() override { return station_.StationLogRecords(); }
  void SetLogDownloaded(bool downloaded) override { station_.SetLogDownloaded(downloaded); }

 private:
  CalStation& station_;
};

class CalStationClear final : public DatalogClearDevice {
 public:
  CalStationClear(ModelOperations& models, CalStation& station) : models_(models), station_(station) {}
  // The datalog page of no view is touched; the code tells the station kind.
  std::uint32_t StartedCode() const override {
    using namespace ViewCode;
    // Families 5 and 6 share one code; a family without a case here gives 0.
    switch (InstrumentIdToFamily(station_.GetInstrumentId())) {
      case 5: case 6: return kStation5;
      case 7: return kStation7;
      case 12: return kStation12;
      case 13: return kStation13;
      case 15: return kStation15;
      case 16: return kStation16;
      default: return 0;
    }
  }
  // The link goes through ModelOperations, the clearing straight to the station. These are
  // separate calls, so their order is up to the caller.
  bool OpenLink() override { return models_.OpenPort(station_); }
  bool ClearDatalog() override { return station_.ClearDatalog(); }
  void CloseLink() override { models_.ClosePort(station_); }

 private:
  ModelOperations& models_;
  CalStation& station_;
};

}  // namespace

std::shared_ptr<StationLogDevice> MakeStationLogDevice(Product* station) {
  // The cast gives null for a null pointer as well as for another kind of product, so one test
  // covers both.
  auto* calStation = dynamic_cast<CalStation*>(station);
  if (calStation == nullptr) return nullptr;
  return std::make_shared<CalStationLog>(*calStation);
}

std::unique_ptr<DatalogClearDevice> MakeStationClearDevice(ModelOperations& models, Product* station) {
  auto* calStation = dynamic_cast<CalStation*>(station);
  if (calStation == nullptr) return nullptr;
  return std::make_unique<CalStationClear>(models, *calStation);
}

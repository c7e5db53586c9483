#include "vornedlg/hcho_log_device.h"

#include <glog/logging.h>

#include "model/hcho/hcho_gas.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"

namespace {

// The detector's own gas library edition decodes its records.
GasLib LibraryOf(const HchoGas& gas) {
  GasLib library;
  library.SetType(gas.GetGasLibraryVersion());
  return library;
}

}  // namespace

HchoLogDevice::HchoLogDevice(ModelOperations& models, HchoGas& gas, bool readDatalog, LogProgress progress)
    : models_(models), gas_(gas), readDatalog_(readDatalog), progress_(std::move(progress)),
      gasLibrary_(LibraryOf(gas)) {}

bool HchoLogDevice::OpenLink() { return models_.OpenPort(gas_); }

// The sampling records are counted first (their count is kept for the events step), then the
// datalog records.
bool HchoLogDevice::ReadLogCount() {
  gas_.SetLogStartIndex(0);
  gas_.SetLogReadOption(0);
  gas_.SetLogType(DetectorLogReader::kSampling);
  samples_ = gas_.ReadLogRecordCount(progress_) ? gas_.GetLogSampleCount() : 0;
  gas_.SetLogType(DetectorLogReader::kDatalog);
  return gas_.ReadLogRecordCount(progress_);
}

DatalogDownloadDevice::Events HchoLogDevice::ReadEvents() {
  if (samples_ == 0) return Events::kNone;
  if (!gas_.ReadLogRecords(progress_)) {
    gas_.SetLogDownloaded(false);
    return Events::kFailed;
  }
  gas_.SetLogDownloaded(true);
  return Events::kRead;
}

int HchoLogDevice::PrepareDatalog() {
  gas_.SetLogType(DetectorLogReader::kDatalog);
  gas_.ClearLogBuffer();
  const std::uint32_t blocks = gas_.GetLogRecordCount();
  // The download walks block indexes as int; no instrument holds more.
  if (blocks > static_cast<std::uint32_t>(INT32_MAX)) {
    LOG(WARNING) << "datalog record count " << blocks << " out of range";
    return 0;
  }
  return static_cast<int>(blocks);
}

// A directly linked detector: the link closes here and a parse worker opens it again.
void HchoLogDevice::FinishDownload() { models_.ClosePort(gas_); }
void HchoLogDevice::ResumeLink() { (void)models_.OpenPort(gas_); }
void HchoLogDevice::CloseLink() { models_.ClosePort(gas_); }

std::span<const std::uint8_t> HchoLogDevice::ReadBlock(int index) {
  if (index < 0) return {};
  const auto i = static_cast<std::uint32_t>(index);
  if (!gas_.ReadLogData(progress_, i)) return {};
  const std::uint8_t* bytes = gas_.GetDataBlock(i);
  if (bytes == nullptr) return {};
  return {bytes, gas_.GetDataBlockLength(i)};
}

std::vector<DatalogSessionGroup>& HchoLogDevice::Sessions() { return gas_.GetDatalogSessions(); }

// ---- Clear Log ----

std::uint32_t HchoLogClear::StartedCode() const { return ViewCode::kFormaldehyde; }
bool HchoLogClear::OpenLink() { return models_.OpenPort(gas_); }
bool HchoLogClear::ClearDatalog() { return gas_.ClearDatalog(); }
void HchoLogClear::CloseLink() { models_.ClosePort(gas_); }

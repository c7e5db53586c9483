/*
 * Drives the log download and the log clear of a PidGas model through the generic device
 * interfaces. The two factories at the end are the way in, since both classes are local to this
 * unit. A download opens the link, asks for the record counts, reads the event logs that are not
 * empty, then switches the log type and fetches datalog blocks by index. The devices hold plain
 * references, so the ModelOperations and PidGas objects must outlive them.
 */
#include "vornedlg/pid_log_device.h"

#include <glog/logging.h>

#include <algorithm>

#include "datalog/default_datalog_tables.h"
#include "model/pid/pid_gas.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"

namespace {

constexpr int kParseMode = 11;  // session blocks whose gas the library lacks still decode
// Masked out of the instrument id before it is compared, so ids differing only here count as the
// same: 0x000A3005 becomes 0x000A0005 and matches kIdWithoutSamplingCount.
constexpr std::uint32_t kIdVariantBits = 0x0000F000;
constexpr std::uint32_t kIdWithoutSamplingCount = 0x000A0005;
constexpr std::uint8_t kAllLogs = 11;
constexpr std::uint8_t kLogsWithoutSampling = 3;
// No detector keeps more records than a 16-bit count.
constexpr std::uint32_t kMostBlocks = 0xFFFF;

class PidDownload final : public DatalogDownloadDevice {
 public:
  PidDownload(ModelOperations& models, PidGas& pid, LogProgress progress)
      : models_(models), pid_(pid), progress_(std::move(progress)) {
    // The library is set to the edition the detector reports before it is wrapped for decoding,
    // and it stays fixed for the life of this device.
    GasLib library;
    library.SetType(pid.GetGasLibraryVersion());
    gasLibrary_ = DatalogGasLib(library);
  }

  int ParseMode() const override { return kParseMode; }
  int BlockTries(int dialogBlockTries) const override { return dialogBlockTries; }
  NoDatalogNotice Notice() const override { return NoDatalogNotice::kStatus; }
  const DatalogTables& Tables() const override { return tables_; }
  const DatalogGasLibrary* GasLibrary() const override { return &gasLibrary_; }

  bool OpenLink() override { return models_.OpenPort(pid_); }

  bool ReadLogCount() override {
    pid_.SetLogStartIndex(0);
    pid_.SetLogReadOption(0);
    const bool withoutSampling = (pid_.GetInstrumentId() & ~kIdVariantBits) == kIdWithoutSamplingCount;
    // The log type goes to the model before the count is read, because ReadLogRecordCount takes no
    // type of its own.
    pid_.SetLogType(withoutSampling ? kLogsWithoutSampling : kAllLogs);
    return pid_.ReadLogRecordCount(progress_);
  }

  // Sampling records, then the bump-test and calibration events; the link stays open for the
  // datalog that follows.
  Events ReadEvents() override {
    // Stays false when both counts are zero; the result is then kNone and the model's downloaded
    // flag is left as it was. A failure in either read clears the flag, even if the sampling
    // records were already in.
    bool read = false;
    if (pid_.GetLogSampleCount() != 0) {
      if (!pid_.ReadLogRecordRange(progress_)) return Failed();
      read = true;
    }
    if (pid_.GetLogEventCount() != 0) {
      if (!pid_.ReadLogRecords(progress_)) return Failed();
      read = true;
    }
    if (read) pid_.SetLogDownloaded(true);
    return read ? Events::kRead : Events::kNone;
  }

  bool HasDatalog() override { return true; }

  int PrepareDatalog() override {
    pid_.SetLogType(PidGas::kDatalogType);
    pid_.GetDatalogSessions().clear();
    pid_.ClearLogBuffer(progress_);
    // Capping keeps the conversion to int in range: a count of 70000 gives 65535 blocks, and a
    // count of 0 gives none.
    return static_cast<int>(std::min(pid_.GetLogRecordCount(), kMostBlocks));
  }

  std::span<const std::uint8_t> ReadBlock(int index) override {
    // The sign is tested before the cast, which would turn -1 into 4294967295. An empty span
    // reports a bad index or a failed read; otherwise the span views the model's own block without
    // copying it.
    if (index < 0 || !pid_.ReadLogData(progress_, static_cast<std::uint32_t>(index))) return {};
    return {pid_.GetDataBlock(static_cast<std::size_t>(index)), pid_.GetDataBlockLength(static_cast<std::size_t>(index))};
  }

  std::vector<DatalogSessionGroup>& Sessions() override { return pid_.GetDatalogSessions(); }

  // The parse worker reopens the link when it takes over.
  void FinishDownload() override { models_.ClosePort(pid_); }
  void ResumeLink() override { (void)models_.OpenPort(pid_); }
  void CloseLink() override { models_.ClosePort(pid_); }

 private:
  Events Failed() {
    pid_.SetLogDownloaded(false);
    return Events::kFailed;
  }

  ModelOperations& models_;
  PidGas& pid_;
  LogProgress progress_;
  DefaultDatalogTables tables_;
  DatalogGasLib gasLibrary_;
};

class PidClear final : public DatalogClearDevice {
 public:
  PidClear(ModelOperations& models, PidGas& pid) : models_(models), pid_(pid) {}
  std::uint32_t StartedCode() const override { return ViewCode::kPid; }
  bool OpenLink() override { return models_.OpenPort(pid_); }
  bool ClearDatalog() override { return pid_.ClearDatalog(); }
  void CloseLink() override { models_.ClosePort(pid_); }

 private:
  ModelOperations& models_;
  PidGas& pid_;
};

}  // namespace

std::shared_ptr<DatalogDownloadDevice> MakePidDownloadDevice(ModelOperations& models, PidGas& pid,
                                                             LogProgress progress) {
  return std::make_shared<PidDownload>(models, pid, std::move(progress));
}

std::unique_ptr<DatalogClearDevice> MakePidClearDevice(ModelOperations& models, PidGas& pid) {
  return std::make_unique<PidClear>(models, pid);
}

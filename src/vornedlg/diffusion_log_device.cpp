/*
 * Provides the download and clear devices for a MulDiffuGas detector, on its own link or docked in
 * a station. DiffusionDownloadBase does the reads, which are the same for both, while its derived
 * classes decide how the link is opened, released and resumed. ReadEvents comes before
 * PrepareDatalog: on a direct link the first closes the port through AfterEvents and the second
 * opens it again through ReopenForDatalog. The docked classes wrap each session in the station's
 * port and relay. The devices hold references to the model objects, which must outlive them.
 */
#include "vornedlg/diffusion_log_device.h"

#include <glog/logging.h>

#include <algorithm>

#include "datalog/default_datalog_tables.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "protocol/instrument_id.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/relay_sequence.h"

namespace {

constexpr int kParseMode = 11;
// "Can't communicate with sub device.": the station's relay did not switch to the detector.
constexpr int kTextNoSubDevice = 660;
constexpr int kFamily14 = 14;
constexpr int kFamily22 = 22;
// No detector keeps more datalog records than a 16-bit count.
constexpr std::uint32_t kMostBlocks = 0xFFFF;

// The station's relay to the docked instrument's channel: off, settle, on. Any nonzero answer
// means the instrument is on the link.
bool SwitchRelayTo(ModelOperations& models, Product& station, std::uint32_t channel) {
  (void)models.SetRelayOff(station);
  models.Wait(station, kRelaySettleTime);
  // Only this answer decides. The one to switching off is dropped, so a station that gives none
  // there can still reach the channel.
  return models.SetRelayOn(station, channel) != 0;
}

// The relay is switched off while the port is still open, as the command travels over it. A
// missing answer is only logged, and the port is closed either way.
void ReleaseStation(ModelOperations& models, Product& station) {
  if (models.SetRelayOff(station) == 0) LOG(INFO) << "stop relay failed";
  models.ClosePort(station);
}

// What the direct and the docked download share: the count, events, datalog and blocks.
class DiffusionDownloadBase : public DatalogDownloadDevice {
 public:
  DiffusionDownloadBase(ModelOperations& models, MulDiffuGas& diffusion, LogProgress progress)
      : models_(models), diffusion_(diffusion), progress_(std::move(progress)) {
    // The gas library is fixed here from the version the detector object holds at construction; a
    // version read later does not change it.
    GasLib library;
    library.SetType(diffusion.GetGasLibraryVersion());
    gasLibrary_ = DatalogGasLib(library);
  }

  int ParseMode() const override { return kParseMode; }
  int BlockTries(int dialogBlockTries) const override { return dialogBlockTries; }
  NoDatalogNotice Notice() const override { return NoDatalogNotice::kMessageBox; }
  const DatalogTables& Tables() const override { return tables_; }
  const DatalogGasLibrary* GasLibrary() const override { return &gasLibrary_; }

  // Selects both logs and start address 0 before counting, so a detector object used for an
  // earlier download does not bring its old selection along. PrepareDatalog later narrows the type
  // to the datalog alone.
  bool ReadLogCount() override {
    diffusion_.SetDatalogType(MulDiffuGas::kBothLogs);
    diffusion_.SetDatalogStartAddress(0);
    diffusion_.SetLogReadMode(0);
    return diffusion_.ReadLogRecordCount(progress_);
  }

  Events ReadEvents() override {
    // With a zero here nothing is read: the downloaded mark keeps its value and AfterEvents is not
    // run, so a direct link stays open.
    if (diffusion_.GetFlashBlockAddress1() == 0) return Events::kNone;
    const bool read = diffusion_.ReadEventRecords(progress_);
    // Runs after a failed read too, so the link is in the same state for PrepareDatalog whatever
    // the result.
    AfterEvents();
    diffusion_.SetLogDownloaded(read);
    return read ? Events::kRead : Events::kFailed;
  }

  int PrepareDatalog() override {
    diffusion_.SetDatalogType(MulDiffuGas::kDatalogType);
    diffusion_.ClearDatalogSessions(progress_);
    // Caps the count, which also keeps the cast to int in range: 70000 becomes 65535.
    const std::uint32_t blocks = std::min(diffusion_.GetFlashBlockAddress0(), kMostBlocks);
    ReopenForDatalog();
    return static_cast<int>(blocks);
  }

  // An empty span stands for a negative index, a failed read or a block without data. The index
  // test comes first in the condition, so -1, which converts to 4294967295, never reaches the
  // detector. The span points into the detector object's own block data and is no copy, so it must
  // not be used after that data is changed or freed.
  std::span<const std::uint8_t> ReadBlock(int index) override {
    const auto at = static_cast<std::uint32_t>(index);
    if (index < 0 || !diffusion_.ReadDatalog(progress_, at)) return {};
    const std::uint8_t* data = diffusion_.GetDatalogBlockData(at);
    if (data == nullptr) return {};
    return {data, diffusion_.GetDatalogBlockLength(at)};
  }

  std::vector<DatalogSessionGroup>& Sessions() override { return diffusion_.GetDatalogSessions(); }

 protected:
  // Both hooks do nothing by default. The docked download leaves them so, and its station port and
  // relay stay as they are between events and datalog.
  virtual void AfterEvents() {}
  virtual void ReopenForDatalog() {}

  bool IntraMode() const { return diffusion_.GetLogFlags().gx920IntraMode; }

  ModelOperations& models_;
  MulDiffuGas& diffusion_;
  LogProgress progress_;
  DefaultDatalogTables tables_;
  DatalogGasLib gasLibrary_;
};

// A detector on its own link: the running-mode switch opens the link at the speed that
// carries configuration traffic.
class DiffusionDownload final : public DiffusionDownloadBase {
 public:
  using DiffusionDownloadBase::DiffusionDownloadBase;

  bool OpenLink() override { return diffusion_.SwitchRunningMode(); }
  // Family-22 detectors keep their datalog whatever the settings say.
  bool HasDatalog() override {
    // A family-22 detector gives true even with the intra-mode flag off; for other families the
    // flag decides.
    return IntraMode() || InstrumentIdToFamily(diffusion_.GetInstrumentId()) == kFamily22;
  }
  void FinishDownload() override { models_.ClosePort(diffusion_); }
  void ResumeLink() override { (void)models_.OpenPort(diffusion_); }
  void CloseLink() override { models_.ClosePort(diffusion_); }

 protected:
  // Pairs with ReopenForDatalog below: the datalog is read on a freshly opened port.
  void AfterEvents() override { models_.ClosePort(diffusion_); }
  void ReopenForDatalog() override { (void)models_.OpenPort(diffusion_); }
};

// A detector docked in a station: every step runs over the station's link with the relay
// switched to the detector's channel.
class DockedDiffusionDownload final : public DiffusionDownloadBase {
 public:
  DockedDiffusionDownload(ModelOperations& models, Product& station, std::uint32_t channel, MulDiffuGas& diffusion,
                          LogProgress progress)
      : DiffusionDownloadBase(models, diffusion, std::move(progress)), station_(station), channel_(channel) {}

  bool OpenLink() override {
    // Cleared on each attempt so that OpenFailureText speaks of the latest one: a port that does
    // not open gives 0, a relay that does not switch gives 660, and a failed running-mode switch
    // gives 0 again.
    relayFailed_ = false;
    if (!models_.OpenPort(station_)) return false;
    relayFailed_ = !SwitchRelayTo(models_, station_, channel_);
    // The running mode is switched only once the relay has answered, since the detector is reached
    // through it. Either failure releases the station, so a false return leaves no relay or port
    // for the caller to undo.
    if (relayFailed_ || !diffusion_.SwitchRunningMode()) {
      ReleaseStation(models_, station_);
      return false;
    }
    return true;
  }
  int OpenFailureText() const override { return relayFailed_ ? kTextNoSubDevice : 0; }
  // Here the flag alone decides; the family-22 exception of the direct download does not apply.
  bool HasDatalog() override { return IntraMode(); }
  void FinishDownload() override { ReleaseStation(models_, station_); }
  void ResumeLink() override {
    // Opening the port is not enough, because ReleaseStation has switched the relay off; the
    // channel has to be selected again before the detector can answer.
    if (models_.OpenPort(station_)) (void)SwitchRelayTo(models_, station_, channel_);
  }
  void CloseLink() override { ReleaseStation(models_, station_); }
  // Works on the port as it stands, without opening it, so the station's link must already be
  // open.
  void SwitchRelayBack() override { (void)SwitchRelayTo(models_, station_, channel_); }

 private:
  Product& station_;
  std::uint32_t channel_;
  bool relayFailed_ = false;
};

// Family 14 gives kDiffusionMultiGas and any other family kFamily22. The factories work this out
// once, when the clear device is made.
std::uint32_t ClearCode(const MulDiffuGas& diffusion) {
  return diffusion.GetModelFamily() == kFamily14 ? ViewCode::kDiffusionMultiGas : ViewCode::kFamily22;
}

// Clears over the detector's own link. SwitchRunningMode opens the port, as in the direct
// download, and CloseLink is its counterpart.
class DiffusionClear final : public DatalogClearDevice {
 public:
  DiffusionClear(ModelOperations& models, MulDiffuGas& diffusion, std::uint32_t viewCode)
      : models_(models), diffusion_(diffusion), viewCode_(viewCode) {}
  std::uint32_t StartedCode() const override { return viewCode_; }
  bool OpenLink() override { return diffusion_.SwitchRunningMode(); }
  bool ClearDatalog() override { return diffusion_.ClearDatalog(); }
  void CloseLink() override { models_.ClosePort(diffusion_); }

 private:
  ModelOperations& models_;
  MulDiffuGas& diffusion_;
  std::uint32_t viewCode_;
};

// Clears through the station. A successful OpenLink leaves port and relay on until CloseLink
// releases them, while a failed relay or mode switch has already released them. Unlike the docked
// download, it does not record which step failed.
class DockedDiffusionClear final : public DatalogClearDevice {
 public:
  DockedDiffusionClear(ModelOperations& models, Product& station, std::uint32_t channel, MulDiffuGas& diffusion,
                       std::uint32_t viewCode)
      : models_(models), station_(station), channel_(channel), diffusion_(diffusion), viewCode_(viewCode) {}
  std::uint32_t StartedCode() const override { return viewCode_; }
  bool OpenLink() override {
    if (!models_.OpenPort(station_)) return false;
    if (!SwitchRelayTo(models_, station_, channel_) || !diffusion_.SwitchRunningMode()) {
      ReleaseStation(models_, station_);
      return false;
    }
    return true;
  }
  bool ClearDatalog() override { return diffusion_.ClearDatalog(); }
  void CloseLink() override { ReleaseStation(models_, station_); }

 private:
  ModelOperations& models_;
  Product& station_;
  std::uint32_t channel_;
  MulDiffuGas& diffusion_;
  std::uint32_t viewCode_;
};

}  // namespace

// The device refers to models and diffusion without owning them; shared ownership covers the
// device object alone, so keeping it alive does not keep the detector alive.
std::shared_ptr<DatalogDownloadDevice> MakeDiffusionDownloadDevice(ModelOperations& models, MulDiffuGas& diffusion,
                                                                   LogProgress progress) {
  return std::make_shared<DiffusionDownload>(models, diffusion, std::move(progress));
}

std::shared_ptr<DatalogDownloadDevice> MakeDockedDiffusionDownloadDevice(ModelOperations& models, Product& station,
                                                                         std::uint32_t channel,
                                                                         MulDiffuGas& diffusion,
                                                                         LogProgress progress) {
  return std::make_shared<DockedDiffusionDownload>(models, station, channel, diffusion, std::move(progress));
}

std::unique_ptr<DatalogClearDevice> MakeDiffusionClearDevice(ModelOperations& models, MulDiffuGas& diffusion) {
  return std::make_unique<DiffusionClear>(models, diffusion, ClearCode(diffusion));
}

// The station is held by reference like the detector, so both model objects must stay until the
// clear device is gone.
std::unique_ptr<DatalogClearDevice> MakeDockedDiffusionClearDevice(ModelOperations& models, Product& station,
                                                                   std::uint32_t channel, MulDiffuGas& diffusion) {
  return std::make_unique<DockedDiffusionClear>(models, station, channel, diffusion, ClearCode(diffusion));
}

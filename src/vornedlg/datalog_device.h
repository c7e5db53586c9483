#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "datalog/datalog_session_group.h"

class DatalogGasLibrary;
class DatalogTables;
class StationLogDevice;
struct SelectedDevice;

// What a datalog download and the parse worker read from an instrument, block by block.
class DatalogBlockSource {
 public:
  virtual ~DatalogBlockSource() = default;

  // Requests session block `index` from the instrument; the bytes that arrived, empty when none
  // did. Valid until the next request.
  virtual std::span<const std::uint8_t> ReadBlock(int index) = 0;
  // The instrument's datalog session list, which the datalog page shows.
  virtual std::vector<DatalogSessionGroup>& Sessions() = 0;
  // Docked instruments: after a pause, switch the station's relay back to the instrument. The
  // worker does it at the block boundary where the pause ended, before its next request.
  virtual void SwitchRelayBack() {}
};

// One family's download of an instrument's logs, as the family's model class offers it. The
// download worker runs the steps in this order; the parse worker continues with ReadBlock.
class DatalogDownloadDevice : public DatalogBlockSource {
 public:
  enum class Events { kNone, kRead, kFailed };
  // How "no datalog" is told: a message box (multi-gas and diffusion instruments) or the
  // status pane only (photo-ionisation and formaldehyde instruments).
  enum class NoDatalogNotice { kMessageBox, kStatus };

  // Decoding mode for the download's own blocks and how often a block is tried.
  virtual int ParseMode() const = 0;
  virtual int BlockTries(int dialogBlockTries) const = 0;
  virtual NoDatalogNotice Notice() const = 0;
  virtual const DatalogTables& Tables() const = 0;
  virtual const DatalogGasLibrary* GasLibrary() const = 0;

  // Opens the link (and for a docked instrument switches the station's relay to it).
  virtual bool OpenLink() = 0;
  // The status text id a failed OpenLink leaves standing; 0 when the failure has none of its own.
  virtual int OpenFailureText() const { return 0; }
  virtual bool ReadLogCount() = 0;
  // Reads the event, bump-test and calibration records when the instrument has any.
  virtual Events ReadEvents() = 0;
  // The family's condition for reading the datalog at all.
  virtual bool HasDatalog() = 0;
  // Switches the reader to the datalog, empties the session list; the session block count.
  virtual int PrepareDatalog() = 0;
  // The download worker hands the link over to the parse worker (a docked instrument's relay
  // goes off meanwhile); the parse worker calls ResumeLink first.
  virtual void FinishDownload() = 0;
  virtual void ResumeLink() {}
  // The last step on the instrument, whichever worker ends the download and however: the
  // instrument put back as the family wants it after a download, then its link closed.
  virtual void CloseLink() = 0;
};

// One family's clearing of the instrument's stored datalog.
class DatalogClearDevice {
 public:
  virtual ~DatalogClearDevice() = default;
  // The view family code that 0x7F8 carries (0 when no datalog page is touched).
  virtual std::uint32_t StartedCode() const = 0;
  // Opens the link (a docked instrument: the station's relay switched to it).
  virtual bool OpenLink() = 0;
  virtual bool ClearDatalog() = 0;
  virtual void CloseLink() = 0;
};

// The model roads supply these per selected device; a family without the operation gets none.
class DatalogDeviceProvider {
 public:
  virtual ~DatalogDeviceProvider() = default;
  virtual std::shared_ptr<DatalogDownloadDevice> DownloadDevice(const SelectedDevice& device) = 0;
  virtual std::unique_ptr<DatalogClearDevice> ClearDevice(const SelectedDevice& device) = 0;
  // A station item's own log; none unless the provider knows the station model.
  virtual std::shared_ptr<StationLogDevice> StationLog(const SelectedDevice&) { return nullptr; }

  enum class PowerOffResult { kDone, kFailed, kOpenFailed };
  // Switches a single-gas instrument off (through its station's relay when docked).
  virtual PowerOffResult PowerOff(const SelectedDevice& device) = 0;
};

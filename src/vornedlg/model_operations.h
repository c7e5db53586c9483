#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Product;

// The model-object operations that the main window's read, write, verification and upgrade
// roads run on the selected device. The device list hands out model objects as Product; this
// seam lets the roads call the operations of each object's model class without knowing it,
// and lets tests record what was called and on which thread.
class ModelOperations {
 public:
  virtual ~ModelOperations() = default;

  // Link of any model object.
  virtual bool OpenPort(Product& product) = 0;
  virtual bool ClosePort(Product& product) = 0;
  virtual void SetBaudRate(Product& product, std::uint32_t baudRate) = 0;
  virtual void ClearThreadHandle(Product& product) = 0;
  virtual std::string GetProductSn(const Product& product) = 0;

  // A Read or Write as one operation on the object's link: the first failure of the link in it
  // ends it (see LinkOperation). Begun and ended in nested pairs around the operation; whether
  // the link failed in the last one.
  virtual void BeginLinkOperation(Product& product) = 0;
  virtual void EndLinkOperation(Product& product) = 0;
  // Ends the innermost operation and begins a fresh one on the same link, whose wait on the
  // instrument goes on across it: a request that Stop cut short is still unanswered.
  virtual void RestartLinkOperation(Product& product) {
    EndLinkOperation(product);
    BeginLinkOperation(product);
  }
  virtual bool LinkFailed(const Product& product) = 0;
  // Keeps the wait on the object's instrument across a gap between two operations on its link
  // (a worker hands over to another) until the hold is let go: a request left unanswered before
  // the gap is still unanswered after it. Null where nothing is held.
  virtual std::shared_ptr<const void> HoldLinkWait(Product& product) {
    (void)product;
    return nullptr;
  }
  // Whether the link failed only in that it did not open: no instrument was reached on it.
  virtual bool LinkNotOpened(const Product& product) {
    (void)product;
    return false;
  }
  // Stop: every wait on the object's link ends at once while interrupted; false makes the link
  // usable again.
  virtual void InterruptLink(Product& product, bool interrupted) {
    (void)product;
    (void)interrupted;
  }
  // What the object calls around the steps that put its instrument back (running mode), so
  // that a Stop lets them through before the link closes: see Product::SetPutBackGate.
  virtual void SetPutBackGate(Product& product, std::function<void()> release, std::function<void()> resume) {
    (void)product;
    (void)release;
    (void)resume;
  }

  // Read and write of the object's own model class (station, single-gas, multi-gas,
  // formaldehyde and PID models each have theirs).
  virtual bool ReadProductInfo(Product& product) = 0;
  virtual bool WriteProductIdentity(Product& product) = 0;

  // Stations.
  virtual void FreeRecordList(Product& station) = 0;
  virtual std::uint8_t SetRelayOff(Product& station) = 0;
  virtual std::uint8_t SetRelayOn(Product& station, std::uint32_t channel) = 0;
  // What answers through the station's relay, switched now to that position, identified as a
  // Search identifies a docked instrument; none when nothing answers.
  struct DockedAnswer {
    int modelFamily = 0;
    bool bootLoader = false;
  };
  virtual std::optional<DockedAnswer> IdentifyDocked(Product& station, std::uint16_t position) = 0;
  // False when the station's gas bottle data is not valid.
  virtual bool CheckGasChannelInfo(Product& station) = 0;
  // Defaults for every gas channel, in the model object only.
  virtual void ResetGasChannels(Product& station) = 0;

  // Single-gas detectors.
  virtual bool ReadSummary(Product& singleGas) = 0;
  virtual bool WriteRtcAndSensorParameters(Product& singleGas) = 0;
  virtual void ClearUnsupportedCommands(Product& singleGas) = 0;
  virtual bool ReadSerialNumber(Product& product) = 0;
  // The number of alarm events read when the last read lost the rest of them; nothing when the
  // events are complete or the object keeps none.
  virtual std::optional<int> IncompleteAlarmEvents(const Product&) { return std::nullopt; }
  // The commands whose failure ended the object's last configuration read; empty when none is
  // known.
  virtual std::vector<std::string> FailedReadCommands(const Product&) { return {}; }
  // False when the object's configuration write needs the instrument access code and none is set.
  virtual bool HasAccessCodeForWrite(Product&) { return true; }

  // Multi-gas and diffusion multi-gas detectors.
  virtual bool ReadWirelessModuleType(Product& multiGas) = 0;
  virtual bool ReadIdentity(Product& product) = 0;
  // Diffusion multi-gas detectors and fixed detectors (which are never docked).
  virtual bool ReadConfiguration(Product& product, bool throughStation) = 0;
  // 0 when the multi-gas detector's firmware version could not be read.
  virtual int GetWirelessState(const Product& multiGas) = 0;
  // Opens the link itself.
  virtual bool SwitchRunningMode(Product& diffusion) = 0;
  // Multi-gas detectors at the end of a download.
  virtual bool SetEncryption(Product& multiGas, bool on) = 0;
  virtual void StartStelTwaThread(Product& multiGas) = 0;

  // Gateways.
  virtual bool CheckLink(Product& gateway) = 0;

  // The pause between switching a station's relay off and on again; bounded, and in an operation
  // ended by the station's silence limit.
  virtual void Wait(Product& station, std::chrono::milliseconds duration) = 0;
};

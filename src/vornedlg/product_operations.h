#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "model/product/link_operation.h"
#include "vornedlg/model_operations.h"

class Sleeper;

// The model operations on real model objects. The link and the operations every model class
// overrides go to Product; an operation of a model class that the object does not have fails
// with a log line.
class ProductOperations final : public ModelOperations {
 public:
  // sleeper null uses the system's.
  explicit ProductOperations(Sleeper* sleeper = nullptr);

  bool OpenPort(Product& product) override;
  bool ClosePort(Product& product) override;
  void SetBaudRate(Product& product, std::uint32_t baudRate) override;
  void ClearThreadHandle(Product& product) override;
  std::string GetProductSn(const Product& product) override;
  void BeginLinkOperation(Product& product) override;
  void EndLinkOperation(Product& product) override;
  void RestartLinkOperation(Product& product) override;
  bool LinkFailed(const Product& product) override;
  std::shared_ptr<const void> HoldLinkWait(Product& product) override;
  bool LinkNotOpened(const Product& product) override;
  void InterruptLink(Product& product, bool interrupted) override;
  void SetPutBackGate(Product& product, std::function<void()> release, std::function<void()> resume) override;
  bool ReadProductInfo(Product& product) override;
  bool WriteProductIdentity(Product& product) override;
  void FreeRecordList(Product& station) override;
  std::uint8_t SetRelayOff(Product& station) override;
  std::uint8_t SetRelayOn(Product& station, std::uint32_t channel) override;
  std::optional<DockedAnswer> IdentifyDocked(Product& station, std::uint16_t position) override;
  bool CheckGasChannelInfo(Product& station) override;
  void ResetGasChannels(Product& station) override;
  bool ReadSummary(Product& singleGas) override;
  std::optional<int> IncompleteAlarmEvents(const Product& product) override;
  std::vector<std::string> FailedReadCommands(const Product& product) override;
  bool HasAccessCodeForWrite(Product& product) override;
  bool WriteRtcAndSensorParameters(Product& singleGas) override;
  void ClearUnsupportedCommands(Product& singleGas) override;
  bool ReadSerialNumber(Product& product) override;
  bool ReadWirelessModuleType(Product& multiGas) override;
  bool ReadIdentity(Product& product) override;
  bool ReadConfiguration(Product& product, bool throughStation) override;
  int GetWirelessState(const Product& multiGas) override;
  bool SwitchRunningMode(Product& diffusion) override;
  bool SetEncryption(Product& multiGas, bool on) override;
  void StartStelTwaThread(Product& multiGas) override;
  bool CheckLink(Product& gateway) override;
  void Wait(Product& station, std::chrono::milliseconds duration) override;

 private:
  Sleeper& sleeper_;
  // The running link operations of each object, innermost last; workers of several objects
  // may begin and end theirs at once.
  std::mutex operationsMutex_;
  std::map<const Product*, std::vector<std::unique_ptr<LinkOperation>>> operations_;
};

#pragma once

#include <cstdint>
#include <memory>

#include "datalog/default_datalog_tables.h"
#include "model/product/detector_log_reader.h"
#include "vornedlg/datalog_device.h"

class ModelOperations;
class MultiGas;
class Product;

// Download Log of a multi-gas detector, linked directly (view family codes 0x40000 and
// 0x130000) or docked in a family-12 station: its event records when it keeps an event log,
// then its datalog blocks newest first. The download runs with the detector's encrypted
// transfer on; it goes off as the link closes at the end (a docked one's before the station's
// relay).
class MultiGasLogDevice final : public DatalogDownloadDevice {
 public:
  enum class Route {
    kFamily40000,   // event log and datalog
    kFamily130000,  // datalog only
    kDocked,        // as 0x40000, through the station's relay
  };

  MultiGasLogDevice(ModelOperations& models, MultiGas& gas, Route route, LogProgress progress,
                    Product* station = nullptr, std::uint32_t channel = 0);

  int ParseMode() const override { return kParseMode; }
  int BlockTries(int dialogBlockTries) const override { return dialogBlockTries; }
  NoDatalogNotice Notice() const override { return NoDatalogNotice::kMessageBox; }
  const DatalogTables& Tables() const override { return tables_; }
  const DatalogGasLibrary* GasLibrary() const override { return &gasLibrary_; }

  bool OpenLink() override;
  bool ReadLogCount() override;
  Events ReadEvents() override;
  bool HasDatalog() override { return true; }
  int PrepareDatalog() override;
  void FinishDownload() override;
  void ResumeLink() override;
  void CloseLink() override;
  void SwitchRelayBack() override;

  std::span<const std::uint8_t> ReadBlock(int index) override;
  std::vector<DatalogSessionGroup>& Sessions() override;

 private:
  static constexpr int kParseMode = 11;

  bool SwitchRelayToInstrument();
  void SwitchRelayOff();
  // Running mode back, the encrypted transfer off where asked, the link closed (a docked
  // detector's relay off first).
  void PutBack(bool encryptionOff);

  ModelOperations& models_;
  MultiGas& gas_;
  Route route_;
  LogProgress progress_;
  Product* station_;
  std::uint32_t channel_;
  bool relayOn_ = false;  // the station's relay reaches the detector
  DefaultDatalogTables tables_;
  DatalogGasLib gasLibrary_;
};

// Clear Log of a multi-gas detector's datalog; a docked one through its station's relay, which
// must answer exactly 1.
class MultiGasLogClear final : public DatalogClearDevice {
 public:
  MultiGasLogClear(ModelOperations& models, MultiGas& gas, Product* station = nullptr, std::uint32_t channel = 0)
      : models_(models), gas_(gas), station_(station), channel_(channel) {}
  std::uint32_t StartedCode() const override;
  bool OpenLink() override;
  bool ClearDatalog() override;
  void CloseLink() override;

 private:
  ModelOperations& models_;
  MultiGas& gas_;
  Product* station_;
  std::uint32_t channel_;
  bool relayOn_ = false;
};

#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "datalog/default_datalog_tables.h"
#include "model/product/detector_log_reader.h"
#include "vornedlg/datalog_device.h"

class HchoGas;
class ModelOperations;

// Download Log of a formaldehyde detector: its sampling records as the events, then, when the
// settings ask for it, its datalog records newest first, one try each.
class HchoLogDevice final : public DatalogDownloadDevice {
 public:
  // readDatalog: the settings flag that lets the download read the datalog at all.
  HchoLogDevice(ModelOperations& models, HchoGas& gas, bool readDatalog, LogProgress progress);

  int ParseMode() const override { return kParseMode; }
  int BlockTries(int) const override { return 1; }
  NoDatalogNotice Notice() const override { return NoDatalogNotice::kStatus; }
  const DatalogTables& Tables() const override { return tables_; }
  const DatalogGasLibrary* GasLibrary() const override { return &gasLibrary_; }

  bool OpenLink() override;
  bool ReadLogCount() override;
  Events ReadEvents() override;
  bool HasDatalog() override { return readDatalog_; }
  int PrepareDatalog() override;
  void FinishDownload() override;
  void ResumeLink() override;
  void CloseLink() override;

  std::span<const std::uint8_t> ReadBlock(int index) override;
  std::vector<DatalogSessionGroup>& Sessions() override;

 private:
  static constexpr int kParseMode = 5;

  ModelOperations& models_;
  HchoGas& gas_;
  bool readDatalog_;
  LogProgress progress_;
  DefaultDatalogTables tables_;
  DatalogGasLib gasLibrary_;
  std::uint32_t samples_ = 0;
};

// Clear Log of a formaldehyde detector: its datalog, on its own link.
class HchoLogClear final : public DatalogClearDevice {
 public:
  HchoLogClear(ModelOperations& models, HchoGas& gas) : models_(models), gas_(gas) {}
  std::uint32_t StartedCode() const override;
  bool OpenLink() override;
  bool ClearDatalog() override;
  void CloseLink() override;

 private:
  ModelOperations& models_;
  HchoGas& gas_;
};

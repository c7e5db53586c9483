#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Product;

// A docked instrument found through a station.
struct SubDeviceRecord {
  int modelFamily = 0;
  std::string label;
  std::array<char, 13> serialNumber{};
  std::array<char, 13> userId{};
  std::array<char, 32> userName{};
  int deviceIndex = 0;
  // The station position (relay channel) it was found at: a silent position is not listed, so
  // the record's place in the list is not its position.
  std::uint16_t position = 0;
  std::uint8_t bootloader = 0;
  Product* model = nullptr;  // owned by whoever takes the record
};

// What a model's search reports to the main window about one found device. The receiver
// copies the record and takes ownership of the model object before the search returns.
struct DeviceRecord {
  int modelFamily = 0;
  int modelSubType = 0;
  std::string label;  // upper-case, UTF-8
  std::array<char, 13> serialNumber{};
  std::array<char, 32> location{};
  std::array<char, 13> userId{};
  std::array<char, 9> reserved{};
  std::array<char, 32> userName{};
  int deviceIndex = 0;
  std::uint8_t bootloader = 0;
  Product* model = nullptr;
  std::vector<SubDeviceRecord> subDevices;
};

// The main window's side of a search, called synchronously on the search worker.
class SearchSink {
 public:
  virtual ~SearchSink() = default;
  // A device was found; the sink now owns record.model.
  virtual void OnDeviceFound(DeviceRecord& record) = 0;
  // The instrument on the link did not answer the model's identification.
  virtual void OnNoAnswer() = 0;
};

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "model/product/device_record.h"
#include "model/product/model_factory.h"

class CommonCom;
class LinkReporter;
class Product;
class SettingsStore;

// What a search worker needs besides its probe and its reporter.
struct SearchWorkerSetup {
  // The SysPara flag "GX600Serial": single-gas detectors on serial links may run at 9600 bit/s.
  bool gx600Serial = false;
  // The model family last found on each serial port; none keeps no cache.
  SettingsStore* portCache = nullptr;
  // The model search of a family, null for a family without a model class.
  std::function<ModelSearchFunction(int family)> findModelSearch = FindModelSearch;
  UserTableFactory userTables;
};

// Identifies the instrument on the probe's link (the baud fallbacks, the port cache, the boot
// loader), builds the model object of its family and has it report the device. The link gets
// exactly one report through reporter. True when a model reported the device.
bool IdentifyDeviceOnPort(Product& probe, const SearchWorkerSetup& setup, LinkReporter& reporter);

// The same identification outside any search: the record of what answered, whose model objects
// the caller then owns; none when nothing answered or no model class took it.
std::optional<DeviceRecord> IdentifyDeviceAgain(Product& probe, const SearchWorkerSetup& setup);

// An instrument on a link of its own: a probe of the link and what a Search asks it with.
struct LinkAsk {
  std::shared_ptr<Product> probe;
  SearchWorkerSetup setup;
  std::uint32_t link = 0;
};

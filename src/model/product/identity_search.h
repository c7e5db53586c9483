#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "model/product/device_record.h"

class Product;

// The device list's label of a searched instrument, upper case: its model name and "in boot
// loader", or its product name and serial number.
std::string SearchLabel(const Product& model, bool bootloader);
// An instrument's narrow text field, up to its terminator, as UTF-8.
std::string InstrumentText(const char* text, std::size_t size);
// The label for a found device: `text` upper case (ASCII letters only, as the list shows it).
std::string SearchLabelText(std::string text);

// What differs between the families that share the identity search.
struct IdentitySearchRule {
  const char* familyName;   // named in the log line of a link that did not answer
  bool recordSerialNumber;  // whether the record carries an identified device's serial number
  // The record names the family of the id the model was made from, not of the id Identify reads.
  bool familyBeforeIdentify = false;
};

// Reports a device found in its boot loader by its model name; otherwise runs the model's
// Identify and reports the device by product name and serial number, or tells the sink that
// nothing answered. `addIdentified`, when given, adds the family's own reads to the record of an
// identified device before the sink gets it. True when a device was reported (the sink then owns
// the model).
bool RunIdentitySearch(Product& model, SearchSink* sink, bool bootloader, const IdentitySearchRule& rule,
                       const std::function<void(DeviceRecord&)>& addIdentified = nullptr);

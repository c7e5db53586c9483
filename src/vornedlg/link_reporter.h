#pragma once

#include <cstdint>
#include <functional>

#include "model/product/device_record.h"

// Frees a reported record's model objects, docked ones first.
void FreeRecordModels(DeviceRecord& record);

// The one report of a search link to the main window, sent from the link's worker: 0x80D
// with the found device's record, or 0x80E. Whatever the model or the worker does, the window
// gets exactly one: a second report is dropped (its model objects freed), and a reporter
// destroyed without having reported sends 0x80E.
//
// When the window did not handle the report (it is closing), the link's BusyCounter raise is
// lowered here and the model objects of a found record are freed here.
class LinkReporter final : public SearchSink {
 public:
  // Sends a message with the search generation as wParam and a record's address (or 0) as
  // lParam; true when the window's handler ran.
  using SendFunction = std::function<bool(unsigned message, std::uintptr_t generation, std::intptr_t record)>;

  LinkReporter(SendFunction send, std::uint32_t generation);
  ~LinkReporter() override;
  LinkReporter(const LinkReporter&) = delete;
  LinkReporter& operator=(const LinkReporter&) = delete;

  void OnDeviceFound(DeviceRecord& record) override;
  void OnNoAnswer() override;
  // The worker's own 0x80E (the link did not open or identify, or no model class).
  void ReportNotFound() { OnNoAnswer(); }

  bool Reported() const { return reported_; }

 private:
  bool Claim();

  SendFunction send_;
  std::uint32_t generation_;
  bool reported_ = false;
};

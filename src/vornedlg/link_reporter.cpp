/*
 * Passes one link's search result to the send function and cleans up when it is not taken.
 */
#include "vornedlg/link_reporter.h"

#include <glog/logging.h>

#include "model/product/product.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/vorne_ids.h"

void FreeRecordModels(DeviceRecord& record) {
  // Pointers are nulled so that a second call deletes nothing.
  for (SubDeviceRecord& sub : record.subDevices) {
    delete sub.model;
    sub.model = nullptr;
  }
  delete record.model;
  record.model = nullptr;
}

LinkReporter::LinkReporter(SendFunction send, std::uint32_t generation)
    : send_(std::move(send)), generation_(generation) {}

LinkReporter::~LinkReporter() {
  // Tested here because Claim would log a warning after every normal report.
  if (!reported_) OnNoAnswer();
}

bool LinkReporter::Claim() {
  if (reported_) {
    LOG(WARNING) << "search link reported twice; the second report is dropped";
    return false;
  }
  // Set before the send, so a failed send still counts as the report and the destructor sends
  // nothing more.
  reported_ = true;
  return true;
}

void LinkReporter::OnDeviceFound(DeviceRecord& record) {
  if (!Claim()) {
    FreeRecordModels(record);
    return;
  }
  if (!send_(VorneMsg::kDeviceFound, generation_, reinterpret_cast<std::intptr_t>(&record))) {
    BusyCounter().fetch_sub(1);
    FreeRecordModels(record);
  }
}

void LinkReporter::OnNoAnswer() {
  if (!Claim()) return;
  if (!send_(VorneMsg::kDeviceNotFound, generation_, 0)) BusyCounter().fetch_sub(1);
}

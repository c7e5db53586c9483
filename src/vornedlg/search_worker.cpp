/*
 * Tries baud rates until an instrument answers, then hands the open link to its family's model
 * search, which reports through the reporter. On a serial link a cached family may choose the
 * first rate; 115200 and the slower fallbacks follow. An Attempt carries what has answered and
 * which rates were tried from step to step. IdentifyDeviceAgain takes the same path but catches
 * the record locally.
 */
#include "vornedlg/search_worker.h"

#include <glog/logging.h>

#include "model/product/product.h"
#include "utils/kivrel/settings_store.h"
#include "utils/tool/common_com.h"
#include "vornedlg/link_reporter.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr std::uint32_t kRate9600 = 9600;
constexpr std::uint32_t kRate19200 = 19200;
constexpr std::uint32_t kRate115200 = 115200;
constexpr int kDiffusionFamily = 14;

bool IsSingleGasFamily(int family) { return (family >= 1 && family <= 4) || (family >= 17 && family <= 20); }

// The rate is set while the port is closed, so that the open that follows uses it.
void ReopenAt(Product& probe, std::uint32_t rate) {
  probe.ClosePort();
  probe.SetBaudRate(rate);
  probe.OpenPort();
}

// identified is also true when only the boot loader answered; bootLoader tells the two apart.
struct Attempt {
  bool identified = false;
  bool bootLoader = false;
  bool tried9600 = false;
  bool tried19200 = false;
};

// Identification at 9600 bit/s, then the boot loader at that rate.
void TryAt9600(Product& probe, Attempt& attempt) {
  ReopenAt(probe, kRate9600);
  attempt.identified = probe.Identify();
  if (!attempt.identified) attempt.identified = attempt.bootLoader = probe.TryBootloader();
  attempt.tried9600 = true;
}

// The rate the port's cached family calls for, tried first.
void TryCachedFamily(Product& probe, const SearchWorkerSetup& setup, const std::string& port, Attempt& attempt) {
  int family = 0;
  // Without a cache or an entry the attempt stays untouched, and the usual order of rates applies.
  if (setup.portCache == nullptr || !setup.portCache->GetInteger(port, family)) return;
  // A cached family 18 starts at 9600 only with gx600Serial set, and family 14 starts at 19200;
  // other families get no early try.
  if (IsSingleGasFamily(family) && setup.gx600Serial) {
    TryAt9600(probe, attempt);
  } else if (family == kDiffusionFamily) {
    ReopenAt(probe, kRate19200);
    attempt.identified = probe.Identify();
    attempt.tried19200 = true;
  }
}

}  // namespace

bool IdentifyDeviceOnPort(Product& probe, const SearchWorkerSetup& setup, LinkReporter& reporter) {
  const std::shared_ptr<DeviceEntry> entry = probe.GetDeviceEntry();
  if (!entry) {
    reporter.ReportNotFound();
    return false;
  }
  const bool serial = entry->kind == DeviceKind::kSerial;
  // The port's file name stands for the cache key and the log text ("COM" and a number once).
  const std::string name = entry->name;

  Attempt attempt;
  if (serial) TryCachedFamily(probe, setup, name, attempt);

  if (!attempt.identified) {
    // Only a cached try has moved the rate by now; without one the port opens at the rate the
    // probe already has.
    if (attempt.tried9600 || attempt.tried19200) ReopenAt(probe, kRate115200);
    if (!probe.OpenPort()) {
      reporter.ReportNotFound();
      return false;
    }
    (void)probe.SetRelayOff();
    attempt.identified = probe.Reconnect();
    if (!attempt.identified) attempt.identified = attempt.bootLoader = probe.TryBootloader();
  }
  // No boot loader is tried at this rate, so bootLoader stays false when the instrument answers
  // here.
  if (!attempt.identified && serial && !attempt.tried19200) {
    ReopenAt(probe, kRate19200);
    attempt.identified = probe.Identify();
  }
  if (!attempt.identified && !attempt.tried9600 && setup.gx600Serial) TryAt9600(probe, attempt);

  if (!attempt.identified) {
    LOG(INFO) << (serial ? "Failed to search device at serial port " : "Failed to search device at USB connection ")
              << name;
    probe.ClosePort();
    reporter.ReportNotFound();
    return false;
  }

  const int family = probe.GetModelFamily();
  // The family is stored before its model class is looked up, so the next search can use it even
  // if no class exists. A failed store is only logged.
  if (serial && setup.portCache != nullptr && !setup.portCache->SetInteger(name, family)) {
    LOG(INFO) << "could not keep the model family of port " << name;
  }
  // An empty findModelSearch is treated like a family without a model class.
  const ModelSearchFunction search = setup.findModelSearch ? setup.findModelSearch(family) : nullptr;
  if (search == nullptr) {
    LOG(INFO) << "no model class for family " << family << " on " << name;
    probe.ClosePort();
    reporter.ReportNotFound();
    return false;
  }
  SearchServices services;
  services.sink = &reporter;
  services.userTables = setup.userTables;
  // The model search gets the port still open at the rate that worked, so closing has to wait
  // until it returns.
  const bool found = search(probe, attempt.bootLoader, services);
  // A model that reported nothing still leaves the link one report.
  if (!reporter.Reported()) reporter.ReportNotFound();
  probe.ClosePort();
  return found;
}

std::optional<DeviceRecord> IdentifyDeviceAgain(Product& probe, const SearchWorkerSetup& setup) {
  std::optional<DeviceRecord> found;
  // The one report comes here instead of to the window: it counts in no search's links.
  LinkReporter reporter(
      [&found](unsigned message, std::uintptr_t, std::intptr_t record) {
        // The record's address arrives as an integer; the record is copied during the call, and
        // other messages leave found empty.
        if (message == VorneMsg::kDeviceFound && record != 0) found = *reinterpret_cast<const DeviceRecord*>(record);
        return true;
      },
      0);
  (void)IdentifyDeviceOnPort(probe, setup, reporter);
  return found;
}

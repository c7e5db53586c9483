#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "vornedlg/device_list.h"
#include "vornedlg/search_accounting.h"
#include "vornedlg/search_worker.h"

class CVorneDlg;
class CommonCom;
class Product;
class WorkerPool;
struct DeviceEntry;

// What the main window's Search keeps: the device list, the link accounting and the search
// workers still running, over the window's device I/O manager. Each worker works on its own
// copy of its link's entry and reaches the window only through a channel that the window
// closes before it goes, so a worker that outlives the window's bounded wait at exit touches
// nothing freed (the window then keeps the manager alive too).
class DeviceSearch {
 public:
  explicit DeviceSearch(CommonCom& manager);
  ~DeviceSearch();
  DeviceSearch(const DeviceSearch&) = delete;
  DeviceSearch& operator=(const DeviceSearch&) = delete;

  CommonCom& Manager() { return manager_; }
  DeviceList& Devices() { return devices_; }
  SearchAccounting& Accounting() { return accounting_; }

  // The set-up of each search's workers; by default the settings store's flag and port cache.
  void SetSetupProvider(std::function<SearchWorkerSetup()> provider) { setupProvider_ = std::move(provider); }
  SearchWorkerSetup MakeSetup() const;
  // The user table the searches label instruments from, for set-ups that bring none.
  void SetUserTableFactory(UserTableFactory factory) { userTables_ = std::move(factory); }
  const UserTableFactory& GetUserTableFactory() const { return userTables_; }
  // Applied to every probe before its worker starts (tests give instrument codes or a sleeper).
  void SetProbeConfigurator(std::function<void(Product&)> configure) { configureProbe_ = std::move(configure); }

  // Reports go to this window (with Send); null refuses them. Call DetachWindow only after the
  // window's bridge is closed: a worker may be waiting in Send until then.
  void AttachWindow(CVorneDlg* window);
  void DetachWindow() { AttachWindow(nullptr); }

  // Starts the worker of link index on a private copy of entry (user-interface thread, with
  // the manager locked). False when the pool refused it.
  bool StartLink(WorkerPool& pool, std::uint32_t index, const DeviceEntry& entry,
                 const SearchWorkerSetup& setup, std::uint32_t generation);

  // A probe on a private copy of link index, as each search worker gets, for identifying that
  // instrument again outside a search (user-interface thread); null when the link is not listed.
  std::shared_ptr<Product> ProbeOnLink(std::uint32_t index);

  // Ends the waits of every running worker's link and waits, up to limit, until all have
  // ended; pump runs meanwhile so that their reports can be handled. True when none runs.
  bool StopWorkers(const std::function<void()>& pump, std::chrono::milliseconds limit);
  int RunningWorkers() const;

  int PreviousLinkCount() const { return previousLinkCount_; }
  void SetPreviousLinkCount(int count) { previousLinkCount_ = count; }

 private:
  struct Channel {
    std::mutex mutex;
    CVorneDlg* window = nullptr;
  };
  struct Running {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<DeviceEntry>> entries;  // links of the running workers
  };

  std::shared_ptr<Product> MakeProbe(std::uint32_t index, const DeviceEntry& entry);

  CommonCom& manager_;
  DeviceList devices_;
  SearchAccounting accounting_;
  std::function<SearchWorkerSetup()> setupProvider_;
  UserTableFactory userTables_;
  std::function<void(Product&)> configureProbe_;
  std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
  std::shared_ptr<Running> running_ = std::make_shared<Running>();
  int previousLinkCount_ = 0;
};

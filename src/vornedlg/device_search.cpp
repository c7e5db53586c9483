/*
 * Runs one search worker per device link and keeps track of it until it ends. StartLink builds a
 * probe on a private copy of the link's entry, lists that entry in the running state, and gives
 * the pool a task that identifies the device and reports through the channel. StopWorkers sets the
 * exit events of the listed entries and polls until the list is empty. Channel and running state
 * have a mutex each, and the task shares their ownership, so both last as long as the
 * longest-running worker.
 */
#include "vornedlg/device_search.h"

#include <glog/logging.h>

#include <algorithm>
#include <thread>

#include "model/product/product.h"
#include "utils/kivrel/settings_store.h"
#include "utils/tool/common_com.h"
#include "vornedlg/link_reporter.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/worker_pool.h"

namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(5);

SearchWorkerSetup SettingsSetup() {
  static std::once_flag registered;
  std::call_once(registered, RegisterCoreModels);
  SearchWorkerSetup setup;
  SettingsStore& store = GetSettingsStore();
  setup.gx600Serial = store.GetGx600Serial();
  setup.portCache = &store;
  return setup;
}

}  // namespace

DeviceSearch::DeviceSearch(CommonCom& manager) : manager_(manager), setupProvider_(SettingsSetup) {}

DeviceSearch::~DeviceSearch() = default;

SearchWorkerSetup DeviceSearch::MakeSetup() const {
  SearchWorkerSetup setup = setupProvider_ ? setupProvider_() : SearchWorkerSetup{};
  // A table brought by the provider wins; the factory set on this object only fills the gap.
  if (!setup.userTables) setup.userTables = userTables_;
  return setup;
}

void DeviceSearch::AttachWindow(CVorneDlg* window) {
  // Waits for a Send in progress, which holds the same mutex, so after the return no worker uses
  // the earlier window.
  std::lock_guard lock(channel_->mutex);
  channel_->window = window;
}

std::shared_ptr<Product> DeviceSearch::MakeProbe(std::uint32_t index, const DeviceEntry& entry) {
  auto probe = std::make_shared<Product>();
  probe->SetDeviceManager(&manager_);
  probe->SetDeviceIndex(static_cast<std::uint16_t>(index));
  probe->SetDeviceEntry(manager_.CopyDeviceEntry(entry));
  if (configureProbe_) configureProbe_(*probe);
  return probe;
}

std::shared_ptr<Product> DeviceSearch::ProbeOnLink(std::uint32_t index) {
  manager_.Lock();
  const std::shared_ptr<DeviceEntry> entry = manager_.GetDeviceEntry(index);
  std::shared_ptr<Product> probe = entry ? MakeProbe(index, *entry) : nullptr;
  manager_.Unlock();
  return probe;
}

bool DeviceSearch::StartLink(WorkerPool& pool, std::uint32_t index, const DeviceEntry& entry,
                             const SearchWorkerSetup& setup, std::uint32_t generation) {
  std::shared_ptr<Product> probe = MakeProbe(index, entry);
  std::shared_ptr<DeviceEntry> own = probe->GetDeviceEntry();
  {
    std::lock_guard lock(running_->mutex);
    // Listed before the pool starts the task: a quick worker would otherwise look for its entry
    // before it is there, and the entry would then stay listed for good.
    running_->entries.push_back(own);
  }
  LinkReporter::SendFunction send = [channel = channel_](unsigned message, std::uintptr_t gen, std::intptr_t record) {
    std::lock_guard lock(channel->mutex);
    return channel->window != nullptr && channel->window->Send(message, gen, record) == 1;
  };
  const bool started = pool.Start([probe, own, running = running_, setup, generation,
                                   send = std::move(send)](std::stop_token stop) mutable {
    // Turns a stop request into the link's exit event; it fires at once if the stop was requested
    // before the task got here.
    std::stop_callback onStop(stop, [own] { own->exitEvent.Set(); });
    {
      LinkReporter reporter(std::move(send), generation);
      IdentifyDeviceOnPort(*probe, setup, reporter);
    }
    probe->ClearThreadHandle();
    probe.reset();
    std::lock_guard lock(running->mutex);
    // Delisted last, after the reporter and the task's hold on the probe are gone, so that an
    // empty list means identification is over.
    running->entries.erase(std::remove(running->entries.begin(), running->entries.end(), own),
                           running->entries.end());
  });
  if (!started) {
    std::lock_guard lock(running_->mutex);
    running_->entries.erase(std::remove(running_->entries.begin(), running_->entries.end(), own),
                            running_->entries.end());
  }
  return started;
}

int DeviceSearch::RunningWorkers() const {
  std::lock_guard lock(running_->mutex);
  return static_cast<int>(running_->entries.size());
}

bool DeviceSearch::StopWorkers(const std::function<void()>& pump, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    {
      std::lock_guard lock(running_->mutex);
      if (running_->entries.empty()) return true;
      // Set on each round, before the deadline test, so even a limit of 0 signals the workers
      // once. The mutex is free again before pump runs, which lets workers delist themselves.
      for (const auto& entry : running_->entries) entry->exitEvent.Set();
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (pump) pump();
    std::this_thread::sleep_for(kStopPoll);
  }
  LOG(WARNING) << RunningWorkers() << " search worker(s) still running";
  return false;
}

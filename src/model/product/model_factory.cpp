/*
 * Maps a family number to the function that builds and searches its model. RegisterCoreModels
 * fills the registry, FindModelSearch looks a family up, and the function found creates a model,
 * copies the probe's state into it and runs its search. Ownership hangs on the search result: on
 * success the sink has the object, otherwise it is destroyed here. The registry is guarded by a
 * mutex, which is not held while a search runs.
 */
#include "model/product/model_factory.h"

#include <map>
#include <mutex>

#include "model/station/cal_station.h"
#include "model/fixed/fixed_gas.h"
#include "model/gateway/nexbo.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/pid/pid_gas.h"
#include "model/single_gas/single_gas.h"

namespace {

// Created on first use, so registering does not depend on the order in which static objects are
// set up.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::map<int, ModelSearchFunction>& Registry() {
  static std::map<int, ModelSearchFunction> registry;
  return registry;
}

// The single-gas classes: a default object filled from one built on the probe.
template <class Model>
bool SearchSingleGas(const Product& probe, bool bootloader, const SearchServices& services) {
  auto model = std::make_unique<Model>();
  {
    const Model fromProbe(probe);
    model->Assign(fromProbe);
  }
  // Set after Assign, so that copying the probe's state cannot undo it.
  model->SetSearchSink(services.sink);
  model->SetUserTableFactory(services.userTables);
  // Without a sink nobody could take the object over, so the search is not even started. On false
  // the unique_ptr deletes the model.
  if (services.sink == nullptr || !model->Search(bootloader)) return false;
  (void)model.release();  // the sink took it
  return true;
}

// The diffusion detectors and the gateway have no user table lookup in their search.
template <class Model>
bool SearchWithoutUserTable(const Product& probe, bool bootloader, const SearchServices& services) {
  auto model = std::make_unique<Model>();
  {
    const Model fromProbe(probe);
    model->Assign(fromProbe);
  }
  model->SetSearchSink(services.sink);
  if (services.sink == nullptr || !model->Search(bootloader)) return false;
  (void)model.release();  // the sink took it
  return true;
}

}  // namespace

void RegisterModelSearch(int family, ModelSearchFunction search) {
  std::lock_guard lock(RegistryMutex());
  // Registering a family again replaces its earlier search.
  Registry()[family] = search;
}

ModelSearchFunction FindModelSearch(int family) {
  std::lock_guard lock(RegistryMutex());
  // Uses find because operator[] would insert a null entry for each unknown family asked about.
  const auto found = Registry().find(family);
  return found == Registry().end() ? nullptr : found->second;
}

void RegisterCoreModels() {
  for (const int family : {1, 2, 3, 4, 17, 18, 19, 20}) RegisterModelSearch(family, &SearchSingleGas<SingleGas>);
  RegisterModelSearch(9, &SearchSingleGas<HchoGas>);
  RegisterModelSearch(10, &SearchSingleGas<PidGas>);
  RegisterModelSearch(26, &SearchSingleGas<FixedGas>);
  RegisterModelSearch(24, &SearchWithoutUserTable<Nexbo>);
  for (const int family : {8, 11}) RegisterModelSearch(family, &MultiGas::SearchFromProbe);
  for (const int family : {5, 7, 12, 15, 16}) RegisterModelSearch(family, &SearchSingleGas<CalStation>);
  for (const int family : {14, 22}) RegisterModelSearch(family, &SearchWithoutUserTable<MulDiffuGas>);
}

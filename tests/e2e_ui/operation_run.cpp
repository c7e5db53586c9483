#include "e2e_ui/operation_run.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>

#include "e2e/sim_fault_clock.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/product.h"
#include "model/station/cal_station.h"
#include "vornedlg/selected_device.h"

namespace {
// A whole download of the larger datalogs on a loaded machine stays well inside this.
constexpr int kOperationGuardMs = 600000;
}  // namespace

bool SelectForPress(WindowSimRig& rig, const OperationPress& press) {
  if (!rig.Open(press.makeView)) {
    ADD_FAILURE() << "the simulator did not start";
    return false;
  }
  rig.LogDevices().SetSysParaFlagReader(
      [](std::string_view name) { return name == "GX670IntraMode" || name == "GX920IntraMode"; });
  rig.Prompt().AllowMessages();
  if (!rig.Search() || rig.Window().RootItem()->childCount() != 1) {
    ADD_FAILURE() << "the instrument was not found";
    return false;
  }
  QTreeWidgetItem* item = rig.Window().RootItem()->child(0);
  if (press.docked) {
    if (item->childCount() != 1) {
      ADD_FAILURE() << "no one instrument docked in the station";
      return false;
    }
    item = item->child(0);
  }
  rig.Select(item);
  if (press.readFirst) {
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  }
  return true;
}

OperationRun RunOperation(const OperationPress& press) {
  WindowSimRig rig(press.simArgs, press.accessCode);
  OperationRun run;
  if (!SelectForPress(rig, press)) {
    rig.CloseWindow();
    return run;
  }
  run.repliesBefore = rig.Sim().ReplyCount();
  run.journalFrom = rig.Sim().Journal().size();
  SimFaultClock clock(rig.Sim().JournalPath());
  QElapsedTimer timer;
  timer.start();
  rig.Button(press.button)->setEnabled(true);
  rig.Button(press.button)->click();
  WaitFor([&] {
    clock.Poll();
    return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0;
  }, kOperationGuardMs);
  run.runMs = timer.elapsed();
  run.faultToEndMs = clock.SinceFaultMs();
  run.status = rig.StatusText();
  run.repliesAfter = rig.Sim().ReplyCount();
  run.journal = rig.Sim().Journal();
  run.lastReplySent = rig.Sim().LastReplySent();
  if (Product* product = SelectedProduct(rig)) run.records = RecordsRead(*product);
  for (const Product* model : rig.Models()) {
    run.waitAtEndMs = std::max<long long>(run.waitAtEndMs, model->WaitAtOperationEnd().count());
    const long long silence = model->SilenceAtOperationEnd().count();
    if (silence <= run.silenceAtEndMs) continue;
    run.silenceAtEndMs = silence;
    run.lastByteAtEnd = model->LastByteAtOperationEnd();
  }
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  return run;
}

Product* SelectedProduct(WindowSimRig& rig) {
  SelectedDevice device;
  if (!rig.Window().GetSelectedDevice(device)) return nullptr;
  const std::vector<Product*> products = ProductsOf(device);
  return products.empty() ? nullptr : products.back();
}

std::size_t RecordsRead(Product& product) {
  if (auto* pid = dynamic_cast<PidGas*>(&product)) return pid->GetDatalogSessions().size();
  if (auto* diffusion = dynamic_cast<MulDiffuGas*>(&product)) return diffusion->GetDatalogSessions().size();
  if (auto* station = dynamic_cast<CalStation*>(&product)) return station->GetTestRecordCount();
  return product.GetDatalogSessions().size();
}

std::string Joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (const std::string& line : lines) {
    text += separator;
    text += line;
  }
  return text;
}

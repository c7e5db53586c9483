/*
 * Drives one button press in the main window against a simulator and gathers what came of it in an
 * OperationRun. RunOperation builds the rig, then SelectForPress has SearchForPress open the
 * window, search and find the item, selects it and may Read first. The reply count and journal
 * length are marked just before the click, and the results are taken after the workers end but
 * before the window closes. The journal helpers work on a finished run and set the instrument's
 * loss against the first request left without an answer.
 */
#include "e2e_ui/operation_run.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

#include "e2e/sim_fault_clock.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/link_operation.h"
#include "model/product/product.h"
#include "model/station/cal_station.h"
#include "vornedlg/selected_device.h"

namespace {
// A whole download of the larger datalogs on a loaded machine stays well inside this.
constexpr int kOperationGuardMs = 600000;
}  // namespace

QTreeWidgetItem* SearchForPress(WindowSimRig& rig, const OperationPress& press) {
  if (!rig.Open(press.makeView)) {
    ADD_FAILURE() << "the simulator did not start";
    return nullptr;
  }
  rig.LogDevices().SetSysParaFlagReader(
      [](std::string_view name) { return name == "GX670IntraMode" || name == "GX920IntraMode"; });
  rig.Prompt().AllowMessages();
  // Runs before the search, so what the test sets here already holds while the search runs.
  if (press.opened) press.opened(rig);
  if (!rig.Search() || rig.Window().RootItem()->childCount() != 1) {
    ADD_FAILURE() << "the instrument was not found";
    return nullptr;
  }
  QTreeWidgetItem* item = rig.Window().RootItem()->child(0);
  if (press.docked) {
    // The top-level item is the station here. Anything but exactly one child is a failure, so a
    // station with two docked never has one picked at random.
    if (item->childCount() != 1) {
      ADD_FAILURE() << "no one instrument docked in the station";
      return nullptr;
    }
    item = item->child(0);
  }
  return item;
}

bool SelectForPress(WindowSimRig& rig, const OperationPress& press) {
  QTreeWidgetItem* item = SearchForPress(rig, press);
  if (item == nullptr) return false;
  rig.Select(item);
  if (press.readFirst) {
    // An expectation, not an assertion: a failed Read fails the test, yet the function still
    // returns true and the press goes ahead.
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  }
  return true;
}

OperationRun RunOperation(const OperationPress& press) {
  WindowSimRig rig(press.simArgs, press.accessCode);
  OperationRun run;
  // The failure is already on record, so the caller gets a run with its defaults: empty status and
  // journal, no records, faultToEndMs at -1.
  if (!SelectForPress(rig, press)) {
    rig.CloseWindow();
    return run;
  }
  if (press.prepare) press.prepare(rig);
  // Marked after the selection, the first Read and the prepare hook, so their traffic stays out of
  // the count. With 120 journal lines so far, journalFrom is 120, the index of the first line to
  // come.
  run.repliesBefore = rig.Sim().ReplyCount();
  run.journalFrom = rig.Sim().Journal().size();
  SimFaultClock clock(rig.Sim().JournalPath());
  QElapsedTimer timer;
  timer.start();
  // click() does nothing on a disabled button, so it is enabled first.
  rig.Button(press.button)->setEnabled(true);
  rig.Button(press.button)->click();
  WaitFor([&] {
    clock.Poll();
    // A docked detector powered off is searched for again.
    return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0 &&
           rig.Window().Search().RunningWorkers() == 0;
  }, kOperationGuardMs);
  run.runMs = timer.elapsed();
  run.faultToEndMs = clock.SinceFaultMs();
  run.status = rig.StatusText();
  run.repliesAfter = rig.Sim().ReplyCount();
  run.journal = rig.Sim().Journal();
  run.lastReplySent = rig.Sim().LastReplySent();
  if (Product* product = SelectedProduct(rig)) run.records = RecordsRead(*product);
  RecordLostInstrument(rig, run);
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0) << "one end for the one start";
  return run;
}

void RecordLostInstrument(WindowSimRig& rig, OperationRun& run) {
  for (const Product* model : rig.Models()) {
    run.waitAtEndMs = std::max<long long>(run.waitAtEndMs, model->WaitAtOperationEnd().count());
    const std::chrono::milliseconds silence = model->SilenceAtOperationEnd();
    // Strictly longer silence wins: of 0, 4000 and 4000 ms the first 4000 is kept. As the field
    // starts at 0, a model without a silence is skipped, and the last byte is read only for a
    // model that has one.
    if (silence.count() <= run.silenceAtEndMs) continue;
    run.silenceAtEndMs = silence.count();
    run.lastByteAtEnd = model->LastByteAtOperationEnd();
    run.endAt = *run.lastByteAtEnd + silence;
  }
}

// Remembers the latest request line while walking on, and returns it at the first line that tells
// of a missing reply. With requests at 10 and 12 and a withheld line at 13 the result is 12; a
// fault line before any request gives none.
std::optional<std::size_t> FirstUnansweredRequest(const std::vector<std::string>& journal, std::size_t from) {
  std::optional<std::size_t> request;
  for (std::size_t i = from; i < journal.size(); ++i) {
    const std::string& line = journal[i];
    if (line.rfind("request ", 0) == 0) request = i;
    // A freeze leaves the request unanswered while it lasts.
    const bool unanswered = line.rfind("fault mute ", 0) == 0 || line.rfind("fault silence ", 0) == 0 ||
                            line.rfind("withheld ", 0) == 0 || line.rfind("freeze ", 0) == 0;
    if (unanswered) return request;
  }
  return std::nullopt;
}

long long ExpectLostAtTheLimitOfTheFirstUnansweredRequest(const OperationRun& run, std::size_t from) {
  const std::optional<std::size_t> request = FirstUnansweredRequest(run.journal, from);
  if (!request) {
    ADD_FAILURE() << "the simulator answered every request: " << run.status;
    return -1;
  }
  const std::string& line = run.journal[*request];
  const auto askedAt = SimProcess::LineTime(line);
  if (!askedAt || !run.endAt) {
    ADD_FAILURE() << (askedAt ? "no instrument was lost: " : "no time on the request: ") << line << "; " << run.status;
    return -1;
  }
  const long long limitMs = std::chrono::milliseconds(LinkOperation::kSilenceLimit).count();
  const long long requestToEndMs = std::chrono::duration_cast<std::chrono::milliseconds>(*run.endAt - *askedAt).count();
  EXPECT_GE(run.silenceAtEndMs, limitMs) << "the silence on the program's own clock: " << run.status;
  // Accepts the limit plus or minus 300 ms. A miss fails the test but the measured time is still
  // returned; -1 is kept for a run with nothing to measure.
  EXPECT_NEAR(requestToEndMs, limitMs, kRequestAgreementMs) << "from " << line << " to the end: " << run.status;
  return requestToEndMs;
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
  // Types without a branch above are counted through Product's own list, so a model that keeps its
  // records elsewhere needs its own cast.
  return product.GetDatalogSessions().size();
}

// The separator goes before every line, the first included: a and b with a comma give ",a,b", and
// no lines give an empty text.
std::string Joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (const std::string& line : lines) {
    text += separator;
    text += line;
  }
  return text;
}

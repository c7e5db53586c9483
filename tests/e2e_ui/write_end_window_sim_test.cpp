// How a single-gas detector's Write through the main window ends when the detector is lost as
// the Write opens its line, against dorod-instrument-sim: a Write is written only when the
// detector answered, and a detector on its own line is never blamed on a test station.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "e2e/forwarding_serial.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"
#include "views/device_view.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr int kTextWritten = 579;
constexpr int kTextWriteFailed = 657;
constexpr int kTextLinkLostWrite = 1202;
constexpr int kTextCannotOpenStation = 659;
constexpr int kTextCannotOpenPort = 661;
// A single-gas Write opens the line twice: for the device check, then for the write itself.
constexpr int kWriteOpen = 2;

// What happens to the line at a given open from now on: `atOpen` runs just before it, and once
// `silent` is set nothing more is read from the line.
struct LineFault {
  std::atomic<int> opensLeft{0};
  std::function<void()> atOpen;
  std::atomic<bool> silent{false};
};

class FaultAtOpenSerial final : public ForwardingSerial {
 public:
  FaultAtOpenSerial(std::unique_ptr<SerialTransport> inner, std::shared_ptr<LineFault> fault)
      : ForwardingSerial(std::move(inner)), fault_(std::move(fault)) {}
  int Open(const std::string& path, std::uint32_t baud) override {
    if (fault_->opensLeft > 0 && --fault_->opensLeft == 0 && fault_->atOpen) fault_->atOpen();
    return ForwardingSerial::Open(path, baud);
  }
  std::uint32_t Read(std::uint8_t* buffer, std::uint32_t length, bool direct, bool frameStop) override {
    return fault_->silent ? 0 : ForwardingSerial::Read(buffer, length, direct, frameStop);
  }
  std::uint32_t ReadQueued(std::uint8_t* buffer, std::uint32_t length) override {
    return fault_->silent ? 0 : ForwardingSerial::ReadQueued(buffer, length);
  }

 private:
  std::shared_ptr<LineFault> fault_;
};

// A single-gas detector on its own line, searched, selected and read; then Write with nothing
// edited, the line failing at the write's own open in the way `atOpen` makes it.
std::string WriteWithLineFault(const std::function<void(WindowSimRig&, LineFault&)>& atOpen) {
  WindowSimRig rig({"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}, kAccessCode);
  auto fault = std::make_shared<LineFault>();
  rig.SerialLinks().wrapSerial = [fault](std::unique_ptr<SerialTransport> serial) {
    return std::make_unique<FaultAtOpenSerial>(std::move(serial), fault);
  };
  EXPECT_TRUE(rig.Open(&UneditedView::Make));
  rig.Prompt().AllowMessages();
  if (!rig.Search() || rig.Window().RootItem()->childCount() != 1) {
    ADD_FAILURE() << "the detector was not found";
    return {};
  }
  rig.Select(rig.Window().RootItem()->child(0));
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  fault->atOpen = [&rig, fault = fault.get(), atOpen] { atOpen(rig, *fault); };
  fault->opensLeft = kWriteOpen;
  rig.Button(VorneCtrl::kWrite)->setEnabled(true);
  rig.Button(VorneCtrl::kWrite)->click();
  // The device check's worker ends before the write's starts: the write has ended once it opened
  // the line and no worker runs.
  EXPECT_TRUE(WaitFor([&] { return fault->opensLeft == 0 && rig.Window().Workers().Running() == 0; }, 60000))
      << "the write did not open the line";
  const std::string status = rig.StatusText();
  rig.CloseWindow();
  EXPECT_EQ(BusyCounter().load(), 0);
  return status;
}

// With no setting pending, the ready ping is all a Write asks: unanswered, nothing was written.
TEST(WriteEndWindowSim, AWriteToASilentDetectorIsNoSuccess) {
  App();
  const std::string status = WriteWithLineFault([](WindowSimRig&, LineFault& fault) { fault.silent = true; });
  EXPECT_NE(status, UiText(kTextWritten).toStdString());
  EXPECT_TRUE(status == UiText(kTextWriteFailed).toStdString() || status == UiText(kTextLinkLostWrite).toStdString())
      << status;
}

// The simulator killed as the Write opens the detector's own line: the line could not be opened,
// and no test station is named.
TEST(WriteEndWindowSim, ADetectorOnItsOwnLineKilledDuringWriteIsNoStationFailure) {
  App();
  const std::string status = WriteWithLineFault([](WindowSimRig& rig, LineFault&) { rig.Sim().Stop(); });
  EXPECT_NE(status, UiText(kTextCannotOpenStation).toStdString());
  EXPECT_EQ(status, UiText(kTextCannotOpenPort).toStdString());
}

}  // namespace

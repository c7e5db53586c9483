// Read and Write from the main window when the simulator drops the link in the middle of them:
// the status says the link failed (never "completed"), the write's failure is shown in a message
// box, and the operation ends at the drop instead of trying the dead link again and again.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "e2e/forwarding_serial.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/single_gas/single_gas.h"
#include "model/station/cal_station.h"
#include "support/fake_prompt.h"
#include "views/device_view.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
// Transfers tried over a link after it hung up: none, rather than the tries and waits meant for
// an instrument that is merely slow.
constexpr int kTransfersAfterHangUp = 0;

// The view's part in a write: one edit where the family writes only what changed.
class EditingView : public DeviceView {
 public:
  using DeviceView::DeviceView;
  void AttachProduct(Product* station, Product* device) override { product_ = device != nullptr ? device : station; }
  Product* GetProduct() const override { return product_; }
  bool ApplyToProduct(std::string&) override {
    if (auto* station = dynamic_cast<CalStation*>(product_)) {
      station->SetLocationText("Yard", 4);
    } else if (auto* gas = dynamic_cast<SingleGas*>(product_)) {
      gas->SetHighAlarm(41000, false);
    }
    return product_ != nullptr;
  }

 private:
  Product* product_ = nullptr;
};

struct Timed {
  std::string status;
  qint64 ms = 0;
  bool hungUp = false;  // a link hung up during the operation
  int afterHangUp = 0;  // transfers tried over the link after it hung up
};

// One window against one simulator: search, select the device, then press the buttons.
class Session {
 public:
  explicit Session(std::vector<std::string> simArgs) : rig_(std::move(simArgs), kAccessCode) {
    rig_.SerialLinks().wrapSerial = HangUpCountingSerial::Wrap(hangUps_);
    opened_ = rig_.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new EditingView(parent); });
    rig_.Prompt().AllowMessages();
    if (opened_ && rig_.Search() && rig_.Window().RootItem()->childCount() == 1) {
      rig_.Select(rig_.Window().RootItem()->child(0));
      ready_ = true;
    }
  }
  ~Session() {
    if (opened_) rig_.CloseWindow();
  }
  bool Ready() const { return ready_; }
  std::uint32_t Replies() { return rig_.Sim().ReplyCount(); }
  Timed Press(int id) {
    QElapsedTimer clock;
    clock.start();
    Timed timed;
    const int before = hangUps_->transfers.load();
    timed.status = rig_.Press(id);
    timed.ms = clock.elapsed();
    timed.hungUp = hangUps_->hungUp.load();
    timed.afterHangUp = hangUps_->transfers.load() - before;
    return timed;
  }
  const QStringList& Messages() { return rig_.Prompt().messages; }

 private:
  std::shared_ptr<HangUpCount> hangUps_ = std::make_shared<HangUpCount>();
  WindowSimRig rig_;
  bool opened_ = false;
  bool ready_ = false;
};

std::vector<std::string> With(std::vector<std::string> args, std::uint32_t dropAt) {
  args.insert(args.end(), {"--fault", "drop@" + std::to_string(dropAt)});
  return args;
}

struct Family {
  const char* name;
  std::vector<std::string> simArgs;
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"station", {"--family", "5", "--sn", "STN000000005"}},
      {"single_gas", {"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}},
      {"multi_gas", {"--family", "11", "--sn", "MG0000000001", "--access-code", kAccessCode}},
  };
  return families;
}

// One test per family, so that they run side by side.
class DroppedLinkWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(DroppedLinkWindowSim, ReadAndWriteSayTheLinkFailed) {
  App();
  const std::string readLost = UiText(1201).toStdString();
  const std::string writeLost = UiText(1202).toStdString();
  const Family& family = Families().at(GetParam());
  std::uint32_t beforeRead = 0, afterRead = 0, afterWrite = 0;
  Timed read, write;
  {
    Session whole(family.simArgs);
    ASSERT_TRUE(whole.Ready());
    beforeRead = whole.Replies();
    read = whole.Press(VorneCtrl::kRead);
    ASSERT_EQ(read.status, "Get configurations completed.");
    afterRead = whole.Replies();
    write = whole.Press(VorneCtrl::kWrite);
    ASSERT_EQ(write.status, "Configuration was written successfully.");
    afterWrite = whole.Replies();
  }
  {
    Session cut(With(family.simArgs, beforeRead + (afterRead - beforeRead + 1) / 2));
    ASSERT_TRUE(cut.Ready());
    const Timed failed = cut.Press(VorneCtrl::kRead);
    EXPECT_EQ(failed.status, readLost);
    EXPECT_TRUE(failed.hungUp);
    EXPECT_LE(failed.afterHangUp, kTransfersAfterHangUp) << "in " << failed.ms << " ms, the whole read in " << read.ms;
  }
  {
    // The last reply: the check that the same instrument is still there comes first.
    Session cut(With(family.simArgs, afterWrite));
    ASSERT_TRUE(cut.Ready());
    ASSERT_EQ(cut.Press(VorneCtrl::kRead).status, "Get configurations completed.");
    const Timed failed = cut.Press(VorneCtrl::kWrite);
    EXPECT_EQ(failed.status, writeLost);
    EXPECT_TRUE(failed.hungUp);
    EXPECT_TRUE(cut.Messages().contains(QString::fromStdString(writeLost)));
    EXPECT_LE(failed.afterHangUp, kTransfersAfterHangUp) << "in " << failed.ms << " ms, the whole write in " << write.ms;
  }
  // A single-gas write cut at each of its replies: the check that the instrument is still
  // there finds no answer, or the write says the link failed; never a station port's failure.
  if (std::string(family.name) != "single_gas") return;
  const std::string noAnswer = UiText(124).toStdString();
  for (std::uint32_t reply = afterRead + 1; reply <= afterWrite; ++reply) {
    SCOPED_TRACE("write cut at reply " + std::to_string(reply - afterRead) + " of " +
                 std::to_string(afterWrite - afterRead));
    Session cut(With(family.simArgs, reply));
    ASSERT_TRUE(cut.Ready());
    ASSERT_EQ(cut.Press(VorneCtrl::kRead).status, "Get configurations completed.");
    const std::string status = cut.Press(VorneCtrl::kWrite).status;
    EXPECT_TRUE(status == writeLost || status == noAnswer) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, DroppedLinkWindowSim, testing::Range<std::size_t>(0, Families().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(Families().at(instance.param).name);
                         });

}  // namespace

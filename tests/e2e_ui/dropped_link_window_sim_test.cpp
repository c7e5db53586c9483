// Read and Write from the main window when the simulator drops the link in the middle of them:
// the status says the link failed (never "completed"), the write's failure is shown in a message
// box, and the window is free again within 2 s of what the whole operation takes.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "model/single_gas/single_gas.h"
#include "model/station/cal_station.h"
#include "support/fake_prompt.h"
#include "views/device_view.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";
constexpr qint64 kDropAllowanceMs = 2000;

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
};

// One window against one simulator: search, select the device, then press the buttons.
class Session {
 public:
  explicit Session(std::vector<std::string> simArgs) : rig_(std::move(simArgs), kAccessCode) {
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
    timed.status = rig_.Press(id);
    timed.ms = clock.elapsed();
    return timed;
  }
  const QStringList& Messages() { return rig_.Prompt().messages; }

 private:
  WindowSimRig rig_;
  bool opened_ = false;
  bool ready_ = false;
};

std::vector<std::string> With(std::vector<std::string> args, std::uint32_t dropAt) {
  args.insert(args.end(), {"--fault", "drop@" + std::to_string(dropAt)});
  return args;
}

TEST(DroppedLinkWindowSim, ReadAndWriteSayTheLinkFailed) {
  App();
  const std::string readLost = UiText(1201).toStdString();
  const std::string writeLost = UiText(1202).toStdString();
  const struct {
    const char* name;
    std::vector<std::string> simArgs;
  } families[] = {
      {"station", {"--family", "5", "--sn", "STN000000005"}},
      {"single gas", {"--family", "1", "--sn", "SGSIM0000042", "--access-code", kAccessCode}},
      {"multi-gas", {"--family", "11", "--sn", "MG0000000001", "--access-code", kAccessCode}},
  };
  for (const auto& family : families) {
    SCOPED_TRACE(family.name);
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
      EXPECT_LT(failed.ms, read.ms + kDropAllowanceMs);
    }
    {
      // The last reply: the check that the same instrument is still there comes first.
      Session cut(With(family.simArgs, afterWrite));
      ASSERT_TRUE(cut.Ready());
      ASSERT_EQ(cut.Press(VorneCtrl::kRead).status, "Get configurations completed.");
      const Timed failed = cut.Press(VorneCtrl::kWrite);
      EXPECT_EQ(failed.status, writeLost);
      EXPECT_TRUE(cut.Messages().contains(QString::fromStdString(writeLost)));
      EXPECT_LT(failed.ms, write.ms + kDropAllowanceMs);
    }
    // A single-gas write cut at each of its replies: the check that the instrument is still
    // there finds no answer, or the write says the link failed; never a station port's failure.
    if (std::string(family.name) != "single gas") continue;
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
}

}  // namespace

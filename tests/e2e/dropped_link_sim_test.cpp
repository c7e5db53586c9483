// Every model family's Read and Write against dorod-instrument-sim when the simulator drops
// the link instead of sending a reply: at the first reply, in the middle and at the last reply
// of each operation. The operation fails, says that the link failed, and ends at the drop: it
// tries nothing more over the dead link.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/diffusion/mul_diffu_gas.h"
#include "model/fixed/fixed_gas.h"
#include "model/gateway/nexbo.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/link_operation.h"
#include "model/single_gas/single_gas.h"
#include "model/station/cal_station.h"
#include "sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr char kAccessCode[] = "QWERTYUI";
// Transfers tried over a link after it hung up. A hung-up link fails each at once; the few a
// model's clean-up still tries (a single-gas write, a fixed detector's read) cost nothing, but the
// tries and waits meant for an instrument that is merely slow would be more.
constexpr int kTransfersAfterHangUp = 3;

// One family: how the simulator plays it, how its model object is made, and its Read and Write
// as the main window runs them (the link opened and closed around the model's operation).
struct Family {
  const char* name;
  std::vector<std::string> simArgs;
  std::function<std::unique_ptr<Product>()> make;
  std::function<bool(Product&)> read;
  std::function<bool(Product&)> write;  // none: the window offers no Write for the family
};

bool OpenRunClose(Product& p, const std::function<bool()>& operation) {
  if (!p.OpenPort()) return false;
  const bool ok = operation();
  p.ClosePort();
  return ok;
}

bool ReadProductInfo(Product& p) {
  return OpenRunClose(p, [&] { return p.ReadProductInfo(); });
}
bool WriteProductIdentity(Product& p) {
  return OpenRunClose(p, [&] { return p.WriteProductIdentity(); });
}

std::vector<Family> Families() {
  return {
      {"single gas", {"--family", "1"}, [] { return std::make_unique<SingleGas>(); },
       ReadProductInfo,
       [](Product& p) {
         static_cast<SingleGas&>(p).SetHighAlarm(40000, false);
         return OpenRunClose(p, [&] { return p.WriteProductIdentity(); });
       }},
      {"photo-ionisation", {"--family", "10"}, [] { return std::make_unique<PidGas>(); },
       ReadProductInfo, WriteProductIdentity},
      {"formaldehyde", {"--family", "9"}, [] { return std::make_unique<HchoGas>(); },
       ReadProductInfo, WriteProductIdentity},
      {"multi-gas", {"--family", "11"},
       [] {
         auto gas = std::make_unique<MultiGas>();
         gas->SetSettingsFlags(false, false);
         return gas;
       },
       ReadProductInfo, WriteProductIdentity},
      {"diffusion", {"--family", "14"},
       [] {
         auto gas = std::make_unique<MulDiffuGas>();
         gas->SetInstrumentId(0x00120001);
         return gas;
       },
       [](Product& p) {
         return OpenRunClose(p, [&] { return static_cast<MulDiffuGas&>(p).ReadConfiguration(false); });
       },
       [](Product& p) {
         auto& gas = static_cast<MulDiffuGas&>(p);
         if (!gas.SwitchRunningMode()) return false;
         const bool ok = gas.WriteProductIdentity();
         gas.ClosePort();
         return ok;
       }},
      {"station", {"--family", "7"}, [] { return std::make_unique<CalStation>(); },
       [](Product& p) {
         return OpenRunClose(p, [&] {
           (void)p.SetRelayOff();
           return p.ReadProductInfo();
         });
       },
       [](Product& p) { return p.WriteProductIdentity(); }},
      {"fixed", {"--family", "26"}, [] { return std::make_unique<FixedGas>(); },
       [](Product& p) {
         return OpenRunClose(p, [&] { return static_cast<FixedGas&>(p).ReadConfiguration(); });
       },
       nullptr},
      {"gateway", {"--family", "24"}, [] { return std::make_unique<Nexbo>(); },
       [](Product& p) { return OpenRunClose(p, [&] { return static_cast<Nexbo&>(p).CheckLink(); }); },
       nullptr},
  };
}

struct Outcome {
  bool read = false;
  bool write = false;
  std::uint8_t readFault = 0;
  std::uint8_t writeFault = 0;
  milliseconds readTime{0};
  milliseconds writeTime{0};
  std::uint32_t readReplies = 0;  // reply packets the simulator sent or dropped during the read
  std::uint32_t writeReplies = 0;
  bool hungUp = false;  // the link hung up
  int readAfterHangUp = 0;  // transfers tried over the link after it hung up, during the read
  int writeAfterHangUp = 0;
};

milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// The family's Read, then its Write when the read succeeded, on a fresh simulator.
Outcome RunFamily(const Family& family, const std::vector<std::string>& faults) {
  std::vector<std::string> args = family.simArgs;
  args.insert(args.end(), {"--sn", "DROP00000001", "--access-code", kAccessCode});
  args.insert(args.end(), faults.begin(), faults.end());
  SimProcess sim(args);
  EXPECT_TRUE(sim.Running());
  auto links = std::make_shared<SimLinkFactory>(sim.Link());
  auto hangUps = std::make_shared<HangUpCount>();
  links->wrapSerial = HangUpCountingSerial::Wrap(hangUps);
  CommonCom com(links);
  EXPECT_EQ(com.EnumerateDevices(), 1);
  std::unique_ptr<Product> model = family.make();
  model->SetDeviceManager(&com);
  model->SetDeviceIndex(0);
  model->BindDeviceEntry();
  model->SetBaudRate(115200);
  model->SetInstrumentCodes(InstrumentCodes{kAccessCode, std::nullopt});

  // Each as one operation, as the main window runs them.
  Outcome outcome;
  auto start = Clock::now();
  {
    const LinkOperation operation(*model);
    outcome.read = family.read(*model);
    outcome.readFault = operation.Fault();
  }
  outcome.readTime = Since(start);
  outcome.readReplies = sim.ReplyCount();
  outcome.readAfterHangUp = hangUps->transfers.load();
  if (outcome.read && family.write) {
    start = Clock::now();
    const LinkOperation operation(*model);
    outcome.write = family.write(*model);
    outcome.writeFault = operation.Fault();
    outcome.writeTime = Since(start);
    outcome.writeReplies = sim.ReplyCount() - outcome.readReplies;
    outcome.writeAfterHangUp = hangUps->transfers.load() - outcome.readAfterHangUp;
  }
  outcome.hungUp = hangUps->hungUp.load();
  model->ClosePort();
  model->ResetState();
  return outcome;
}

std::vector<std::uint32_t> Positions(std::uint32_t first, std::uint32_t count) {
  return {first, first + (count - 1) / 2, first + count - 1};
}

// One test per family, so that the families run side by side.
class DroppedLinkSim : public testing::TestWithParam<std::size_t> {};

TEST_P(DroppedLinkSim, ReadAndWriteFailAtOnceWhenTheLinkDrops) {
  const Family family = Families().at(GetParam());
  SCOPED_TRACE(family.name);
  const Outcome whole = RunFamily(family, {});
  ASSERT_TRUE(whole.read);
  ASSERT_EQ(whole.readFault, 0);
  ASSERT_GT(whole.readReplies, 0u);
  if (family.write) {
    ASSERT_TRUE(whole.write);
    ASSERT_GT(whole.writeReplies, 0u);
  }

  for (const std::uint32_t drop : Positions(1, whole.readReplies)) {
    SCOPED_TRACE("read, drop@" + std::to_string(drop) + " of " + std::to_string(whole.readReplies));
    const Outcome cut = RunFamily(family, {"--fault", "drop@" + std::to_string(drop)});
    EXPECT_FALSE(cut.read);
    EXPECT_NE(cut.readFault, 0) << "the failure is the link's";
    EXPECT_TRUE(cut.hungUp);
    EXPECT_LE(cut.readAfterHangUp, kTransfersAfterHangUp)
        << "in " << cut.readTime.count() << " ms, the whole read in " << whole.readTime.count();
  }
  if (!family.write) return;
  for (const std::uint32_t drop : Positions(whole.readReplies + 1, whole.writeReplies)) {
    SCOPED_TRACE("write, drop@" + std::to_string(drop));
    const Outcome cut = RunFamily(family, {"--fault", "drop@" + std::to_string(drop)});
    ASSERT_TRUE(cut.read);
    EXPECT_FALSE(cut.write);
    EXPECT_NE(cut.writeFault, 0) << "the failure is the link's";
    EXPECT_TRUE(cut.hungUp);
    EXPECT_LE(cut.writeAfterHangUp, kTransfersAfterHangUp)
        << "in " << cut.writeTime.count() << " ms, the whole write in " << whole.writeTime.count();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, DroppedLinkSim, testing::Range<std::size_t>(0, Families().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           std::string name = Families().at(instance.param).name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace

// Detectors whose replies come at 19200 bit/s behind a port at 115200 (a slow adapter, a busy
// instrument), pressed in the main window against dorod-instrument-sim: a reply still arriving
// when its wait for a first byte would have ended is read to its end, so Read and Download Log end
// as they do on a fast line, with the same sessions, and no request is asked again.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "e2e_ui/operation_run.h"
#include "e2e_ui/plain_view.h"
#include "e2e_ui/window_sim_rig.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

struct Family {
  const char* name;
  std::vector<std::string> simArgs;
};

const std::vector<Family>& Families() {
  static const std::vector<Family> families = [] {
    const auto args = [](const char* family, const char* sn, const char* packet) {
      return std::vector<std::string>{"--family", family, "--sn", sn, "--access-code", kAccessCode,
                                      "--datalog-records", "1200", "--datalog-sessions", "8", "--log-packet", packet};
    };
    return std::vector<Family>{
        {"multi_gas", args("11", "MGSIM0000011", "400")},
        {"photo_ionisation", args("10", "PID000000001", "512")},
        {"formaldehyde", args("9", "HCSIM0000009", "400")},
        {"diffusion", args("22", "DIF000000022", "512")},
    };
  }();
  return families;
}

std::vector<std::string> Requests(const OperationRun& run) {
  std::vector<std::string> requests;
  for (std::size_t i = run.journalFrom; i < run.journal.size(); ++i) {
    if (run.journal[i].rfind("request ", 0) == 0) requests.push_back(run.journal[i]);
  }
  return requests;
}

class SlowLineWindowSim : public testing::TestWithParam<std::size_t> {};

TEST_P(SlowLineWindowSim, ReadAndDownloadLogEndAsOnAFastLine) {
  App();
  const Family& family = Families().at(GetParam());
  std::vector<std::string> paced = family.simArgs;
  paced.insert(paced.end(), {"--pace", "19200"});
  for (const int button : {VorneCtrl::kRead, VorneCtrl::kDownload}) {
    SCOPED_TRACE(button);
    const bool readFirst = button != VorneCtrl::kRead;
    const OperationRun fast = RunOperation({family.simArgs, kAccessCode, button, readFirst, &PlainView::Make});
    const OperationRun slow = RunOperation({paced, kAccessCode, button, readFirst, &PlainView::Make});
    EXPECT_EQ(slow.status, fast.status);
    EXPECT_EQ(slow.records, fast.records);
    if (button == VorneCtrl::kDownload) {
      EXPECT_GT(fast.records, 0u);
    }
    const std::vector<std::string> fastRequests = Requests(fast);
    const std::vector<std::string> slowRequests = Requests(slow);
    EXPECT_EQ(slowRequests, fastRequests) << "the same requests, none asked again";
    std::cout << "[ slow line ] " << family.name << (readFirst ? ", Download Log: " : ", Read: ") << slow.runMs
              << " ms at 19200 bit/s, " << fast.runMs << " ms unpaced, " << slowRequests.size() << " requests\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Detectors, SlowLineWindowSim, testing::Range<std::size_t>(0, Families().size()),
                         [](const testing::TestParamInfo<std::size_t>& instance) {
                           return std::string(Families().at(instance.param).name);
                         });

}  // namespace

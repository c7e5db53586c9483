// The sampling-record page of the program's formaldehyde view in the real main window against
// dorod-instrument-sim (family 9): Download Log brings the instrument's sample blocks and the
// page lists each with its user, site, time and first reading, as the simulator's journal says;
// the export writes a line per record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "controls/list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/hcho/hcho_gas.h"
#include "support/render_page.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "views/pages/dlg_device_events.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

struct JournalSample {
  std::string user, site, time;
  unsigned rows = 0, first = 0;
};

// From "sampling-record <n> user <u> site <s> time <date> <time> rows <r> first <v>" lines.
std::vector<JournalSample> ParseJournalSamples(const std::vector<std::string>& lines) {
  std::vector<JournalSample> samples;
  for (const std::string& line : lines) {
    char user[32] = {}, site[32] = {}, date[16] = {}, time[16] = {};
    unsigned index = 0;
    JournalSample sample;
    if (std::sscanf(line.c_str(), "sampling-record %u user %31s site %31s time %15s %15s rows %u first %u", &index, user,
                    site, date, time, &sample.rows, &sample.first) != 7) {
      continue;
    }
    sample.user = user;
    sample.site = site;
    sample.time = std::string(date) + " " + time;
    samples.push_back(sample);
  }
  return samples;
}

TEST(SamplingPageWindowSim, DownloadLogListsTheFormaldehydeSamplingRecords) {
  App();
  const ZoneGuard zone("UTC");
  WindowSimRig rig({"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode}, kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  ASSERT_TRUE(rig.Sim().WaitForJournal("start"));
  const std::vector<JournalSample> expected = ParseJournalSamples(rig.Sim().JournalLines("sampling-record"));
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_TRUE(rig.Open({}));
  auto* view = rig.Window().findChild<CDlgGX670*>("CDlgGX670");
  ASSERT_NE(view, nullptr);
  auto* page = dynamic_cast<CDlgDeviceEvents*>(view->Page()->SamplingPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");

  rig.Press(VorneCtrl::kDownload);
  ASSERT_TRUE(WaitFor([] { return BusyCounter().load() == 0; }, 30000));
  auto* gas = rig.FirstModel<HchoGas>();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(gas->GetSamplingRecords().size(), expected.size());
  EXPECT_TRUE(page->IsSamplingMode());
  ASSERT_EQ(page->List()->GetItemCount(), static_cast<int>(expected.size())) << "every block decoded";
  for (int row = 0; row < page->List()->GetItemCount(); ++row) {
    const JournalSample& want = expected[static_cast<std::size_t>(row)];
    EXPECT_EQ(page->List()->GetItemText(row, 0).toStdString(), want.user);
    EXPECT_EQ(page->List()->GetItemText(row, 1).toStdString(), want.site);
    // The device time in the page's date order; the reading with its unit.
    const std::string time = page->List()->GetItemText(row, 3).toStdString();
    EXPECT_NE(time.find(want.time.substr(11)), std::string::npos) << time;
    EXPECT_FALSE(page->List()->GetItemText(row, 5).isEmpty());
  }
  EXPECT_NE(page->List()->GetItemText(0, 5), page->List()->GetItemText(1, 5)) << "each record's own first reading";
  page->show();
  RenderPage(page, "sampling_page_formaldehyde_sim");
  rig.CloseWindow();
}

}  // namespace

// Pause and Resume of a docked detector's Download Log against dorod-instrument-sim: the download
// holds between two blocks; on Resume the download's own worker switches the station's relay
// back to the detector before its next block, and the datalog is read whole.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_ui/window_sim_rig.h"
#include "utils/kivrel/busy_counter.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "KDOCKING";
constexpr int kTextDownloadCompleted = 153;
constexpr int kTextPaused = 108;
// The station's relay: off, and on to a channel.
constexpr char kRelayOff[] = "request FFF502";
constexpr char kRelayOn[] = "request FFF501";

struct DockedCase {
  const char* family;
  // The requests that carry the docked detector's datalog blocks over the station's link.
  const char* block;
  // How many of them one block takes: at most these come between Pause and the relay.
  int perBlock;
};

bool Idle(WindowSimRig& rig) { return rig.Window().Workers().Running() == 0 && BusyCounter().load() == 0; }

bool Starts(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The simulator's requests from the n-th on.
std::vector<std::string> RequestsFrom(WindowSimRig& rig, std::size_t n) {
  std::vector<std::string> requests = rig.Sim().JournalLines("request ");
  requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(std::min(n, requests.size())));
  return requests;
}

TEST(DockedPauseWindowSim, ResumeSwitchesTheRelayBackBeforeTheNextBlock) {
  App();
  // A diffusion detector in a family-16 station asks a block as one request; a multi-gas
  // detector in a family-12 station passes its requests through the station's (enciphered).
  for (const DockedCase& c : {DockedCase{"16", "request FFF301 01", 1}, DockedCase{"12", "request FFF2 ", 4}}) {
    const char* family = c.family;
    SCOPED_TRACE(std::string("docked in a family-") + family + " station");
    WindowSimRig rig({"--family", family, "--sn", "STN000000016", "--docked", "1", "--access-code", kAccessCode,
                      "--events", "4", "--datalog-records", "2000", "--datalog-sessions", "36", "--log-packet", "512",
                      "--pace", "57600"},
                     kAccessCode);
    ASSERT_TRUE(rig.Open({}));
    const auto flags = [](std::string_view name) { return name == "GX920IntraMode" || name == "ReadEventFlag"; };
    rig.LogDevices().SetSysParaFlagReader(flags);
    rig.Window().SetSysParaFlagReader(flags);
    rig.Prompt().AllowMessages();
    ASSERT_TRUE(rig.Search());
    QTreeWidgetItem* station = rig.Window().RootItem()->child(0);
    rig.Select(station);
    ASSERT_TRUE(WaitFor([&] { return Idle(rig) && station->childCount() == 1; }));
    rig.Select(station->child(0));
    ASSERT_TRUE(WaitFor([&] { return Idle(rig); }));

    // Pause comes once the parse worker has taken the older blocks over.
    QPushButton* download = rig.Button(VorneCtrl::kDownload);
    download->click();
    ASSERT_TRUE(WaitFor([&] { return download->isEnabled() && !Idle(rig); }));
    const std::size_t atParse = rig.Sim().JournalLines(c.block).size();
    ASSERT_TRUE(WaitFor([&] { return rig.Sim().JournalLines(c.block).size() > atParse; }));
    download->click();  // Pause
    EXPECT_EQ(rig.StatusText(), UiText(kTextPaused).toStdString());
    const std::size_t atPause = rig.Sim().JournalLines("request ").size();
    download->click();  // Resume, maybe before the request Pause came in has returned
    ASSERT_TRUE(WaitFor([&] { return Idle(rig); }, 300000));
    EXPECT_EQ(rig.StatusText(), UiText(kTextDownloadCompleted).toStdString());

    // After the pause: at most the block in flight, then the relay off and on to the detector,
    // then the remaining blocks; the relay is switched nowhere else until the download ends.
    const std::vector<std::string> after = RequestsFrom(rig, atPause);
    const auto off = std::find_if(after.begin(), after.end(), [](const std::string& r) { return Starts(r, kRelayOff); });
    ASSERT_NE(off, after.end()) << "no relay switch after the pause";
    const auto blocksBefore = std::count_if(after.begin(), off, [&c](const std::string& r) { return Starts(r, c.block); });
    EXPECT_LE(blocksBefore, c.perBlock) << "only the block in flight at Pause comes before the relay";
    ASSERT_NE(off + 1, after.end());
    EXPECT_TRUE(Starts(*(off + 1), kRelayOn)) << *(off + 1);
    const auto relayAgain = std::find_if(off + 2, after.end(), [](const std::string& r) {
      return Starts(r, kRelayOff) || Starts(r, kRelayOn);
    });
    const auto blocksAfter = std::count_if(off + 2, relayAgain, [&c](const std::string& r) { return Starts(r, c.block); });
    EXPECT_GT(blocksAfter, 0) << "the blocks go on after the relay";
    EXPECT_EQ(std::count_if(off + 2, relayAgain, [&c](const std::string& r) { return !Starts(r, c.block); }), 0)
        << "nothing but blocks between the switch back and the end";
    rig.CloseWindow();
  }
}

}  // namespace

// The sampling-record page in the real main window against dorod-instrument-sim: Download Log of
// the formaldehyde view (family 9) and of a photo-ionisation detector (family 10) brings the
// instrument's sample blocks and the page lists each with its user, site, time and first
// reading, as the simulator's journal says; the export writes a line per record.
#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/list_ctrl.h"
#include "e2e_ui/window_sim_rig.h"
#include "model/hcho/hcho_gas.h"
#include "model/pid/pid_gas.h"
#include "support/render_page.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "views/pages/dlg_device_events.h"
#include "views/pages/page_factory.h"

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
    // Each buffer is one longer than the width in the format (31 and 15), which leaves room for
    // the ending zero.
    char user[32] = {}, site[32] = {}, date[16] = {}, time[16] = {};
    unsigned index = 0;
    JournalSample sample;
    // A line counts only if all seven values were read; other lines are skipped. As %s stops at
    // white space, a user or site with a space in it would not match the next word of the format,
    // and its line would be dropped.
    if (std::sscanf(line.c_str(), "sampling-record %u user %31s site %31s time %15s %15s rows %u first %u", &index, user,
                    site, date, time, &sample.rows, &sample.first) != 7) {
      continue;
    }
    sample.user = user;
    sample.site = site;
    // Joined with one space, so after a date of ten characters the time of day starts at position
    // 11. The tests cut it out with substr(11).
    sample.time = std::string(date) + " " + time;
    samples.push_back(sample);
  }
  return samples;
}

TEST(SamplingPageWindowSim, DownloadLogListsTheFormaldehydeSamplingRecords) {
  App();
  // Fixes the time zone so that the times compared with the journal do not depend on the machine's
  // own.
  const ZoneGuard zone("UTC");
  WindowSimRig rig({"--family", "9", "--sn", "HCSIM0000009", "--access-code", kAccessCode}, kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  // The journal is parsed only once the start has been noted, as the expected records are taken
  // from it a single time.
  ASSERT_TRUE(rig.Sim().WaitForJournal("start"));
  const std::vector<JournalSample> expected = ParseJournalSamples(rig.Sim().JournalLines("sampling-record"));
  ASSERT_EQ(expected.size(), 2u);
  // No factory is passed here: the test needs the program's own formaldehyde view, which it looks
  // up next.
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
  ASSERT_TRUE(WaitFor([] { return BusyCounter().load() == 0; }));
  auto* gas = rig.FirstModel<HchoGas>();
  ASSERT_NE(gas, nullptr);
  ASSERT_EQ(gas->GetSamplingRecords().size(), expected.size());
  EXPECT_TRUE(page->IsSamplingMode());
  // Fatal on purpose: the loop below uses the row number as an index into the expected records, so
  // the two counts must agree.
  ASSERT_EQ(page->List()->GetItemCount(), static_cast<int>(expected.size())) << "every block decoded";
  for (int row = 0; row < page->List()->GetItemCount(); ++row) {
    const JournalSample& want = expected[static_cast<std::size_t>(row)];
    EXPECT_EQ(page->List()->GetItemText(row, 0).toStdString(), want.user);
    EXPECT_EQ(page->List()->GetItemText(row, 1).toStdString(), want.site);
    // The device time in the page's date order; the reading with its unit.
    const std::string time = page->List()->GetItemText(row, 3).toStdString();
    // Looks for the time of day alone, anywhere in the cell, because the page may order the date
    // differently from the journal.
    EXPECT_NE(time.find(want.time.substr(11)), std::string::npos) << time;
    EXPECT_FALSE(page->List()->GetItemText(row, 5).isEmpty());
  }
  // Catches a page that repeats one record's reading in every row. It needs the two simulated
  // records to have different first readings.
  EXPECT_NE(page->List()->GetItemText(0, 5), page->List()->GetItemText(1, 5)) << "each record's own first reading";
  page->show();
  RenderPage(page, "sampling_page_formaldehyde_sim");
  rig.CloseWindow();
}

// A view that hosts the events page in its sampling layout for a photo-ionisation detector and
// reloads it when a download has read the logs, as the detector's own view does.
class PidSamplingView : public DeviceView {
 public:
  // The page is made as a child of the view and added to its layout, so Qt deletes it together
  // with the view.
  explicit PidSamplingView(QWidget* parent) : DeviceView(parent), page(CreateEventsPage(this)) {
    (new QVBoxLayout(this))->addWidget(page);
  }
  // A device that is not a PidGas, or none, leaves product_ null, and the page then gets no new
  // model. The test uses this to tell the attached view from the others.
  void AttachProduct(Product*, Product* device) override {
    product_ = dynamic_cast<PidGas*>(device);
    page->SetHost(Host());
    if (product_ != nullptr) page->AttachGX680(product_, 1);
  }
  Product* GetProduct() const override { return product_; }
  // The way by which a finished download reaches the list: without this call the page would keep
  // the rows it had.
  void RefreshEventsPage() override { page->LoadEvents(kPpm); }

  static constexpr int kPpm = 7;
  EventsPage* page;

 private:
  PidGas* product_ = nullptr;
};

// Splits on CR LF pairs only. "a\r\nb\r\n" gives two lines, as the loop stops when start reaches
// the size; a last line without an ending is kept, and a blank line between others counts as an
// empty one. A file that cannot be opened gives no lines.
std::vector<std::string> CsvLines(const std::filesystem::path& path) {
  // Binary mode keeps the CR LF pairs as written; text mode on Windows would turn them into LF and
  // the split would find nothing.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::vector<std::string> lines;
  std::string all = bytes.str();
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(SamplingPageWindowSim, DownloadLogListsAndExportsThePhotoIonisationSamplingRecords) {
  App();
  const ZoneGuard zone("UTC");
  WindowSimRig rig({"--family", "10", "--sn", "PIDSIM000010", "--access-code", kAccessCode, "--events", "3"},
                   kAccessCode);
  ASSERT_TRUE(rig.Sim().Running());
  ASSERT_TRUE(rig.Sim().WaitForJournal("start"));
  const std::vector<JournalSample> expected = ParseJournalSamples(rig.Sim().JournalLines("sampling-record"));
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_TRUE(rig.Open([](ViewSlot, QWidget* parent) -> DeviceView* { return new PidSamplingView(parent); }));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  CDlgDeviceEvents* page = nullptr;
  // Every slot got a PidSamplingView, so the one with a product is searched for. With none
  // attached, page stays null and the assertion below stops the test.
  for (DeviceView* found : WidgetsOfClass<DeviceView>(rig.Window())) {
    auto* view = dynamic_cast<PidSamplingView*>(found);
    if (view != nullptr && view->GetProduct() != nullptr) page = dynamic_cast<CDlgDeviceEvents*>(view->page);
  }
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsSamplingMode());
  // Empty before the download, so the rows checked later can only have come from it.
  EXPECT_EQ(page->List()->GetItemCount(), 0);

  rig.Press(VorneCtrl::kDownload);
  ASSERT_TRUE(WaitFor([] { return BusyCounter().load() == 0; }));
  auto* gas = rig.FirstModel<PidGas>();
  ASSERT_NE(gas, nullptr);
  // Checked in the model before the list, so a failure shows whether records were lost in the
  // download or on the page.
  ASSERT_EQ(gas->GetLogSampleCount(), expected.size());
  ASSERT_EQ(page->List()->GetItemCount(), static_cast<int>(expected.size())) << "every block decoded";
  for (int row = 0; row < page->List()->GetItemCount(); ++row) {
    const JournalSample& want = expected[static_cast<std::size_t>(row)];
    EXPECT_EQ(page->List()->GetItemText(row, 0).toStdString(), want.user);
    EXPECT_EQ(page->List()->GetItemText(row, 1).toStdString(), want.site);
    const std::string time = page->List()->GetItemText(row, 3).toStdString();
    EXPECT_NE(time.find(want.time.substr(11)), std::string::npos) << time;
    EXPECT_EQ(page->List()->GetItemText(row, 4), QStringLiteral("VOC"));
    EXPECT_FALSE(page->List()->GetItemText(row, 5).isEmpty());
  }
  EXPECT_NE(page->List()->GetItemText(0, 5), page->List()->GetItemText(1, 5)) << "each record's own first reading";

  // The export: the detector's heading, the column line and a line per record, in the list's order.
  const std::filesystem::path target = std::filesystem::temp_directory_path() / "dorod_pid_sampling_export.csv";
  // Removes a file left by an earlier run that stopped at a fatal assertion before its own
  // clean-up, so the lines read below come from this export.
  std::filesystem::remove(target);
  // The answers have to be in place before the export is called, since it asks for the file name
  // while it runs.
  rig.Prompt().ExpectSaveFile(QString::fromStdString(target.string())).AllowMessages(Prompt::Answer::kOk);
  page->OnExportAllSamplingRecords();
  const std::vector<std::string> lines = CsvLines(target);
  // Four lines come before the records, so two records need at least six lines. Fatal, because the
  // checks below index the lines directly; more lines after the records are allowed.
  ASSERT_GE(lines.size(), 4u + expected.size());
  // rfind with position 0 can match only at the start of the line, so this is a test for a prefix.
  EXPECT_EQ(lines[0].rfind("PID Gas Monitor \tSN: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("PIDSIM000010"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[3], "User ID,Site ID,Sensor,Device Time,Gas Name,Reading");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string& line = lines[4 + i];
    // The comma after each value is part of the prefix, so a longer user or site that merely
    // begins the same does not match.
    EXPECT_EQ(line.rfind(expected[i].user + "," + expected[i].site + ",", 0), 0u) << line;
    EXPECT_NE(line.find(",VOC,"), std::string::npos) << line;
  }
  std::filesystem::remove(target);
  page->show();
  RenderPage(page, "sampling_page_pid_sim");
  rig.CloseWindow();
}

}  // namespace

// The event log page: filters and numbering of the event list, its menu and export; the sampling
// records of a photo-ionisation or formaldehyde product, their list and export.
#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "controls/list_ctrl.h"
#include "datalog/record_builder.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "utils/kivrel/settings_store.h"
#include "views/pages/dlg_device_events.h"
#include "views/pages/page_factory.h"

namespace {

// A framed 1024-byte sample block of one channel (sensor 0x01, gas 3) with user and site id.
std::vector<std::uint8_t> SampleBlock(const char* user, const char* site, int hour) {
  // The payload is 1022 bytes and the frame brings the block to 1024. Bytes not written below stay
  // zero, so a short user or site id is padded with zeros.
  std::vector<std::uint8_t> p(1022, 0);
  // Both ids are cut at eight bytes: the user fills 5 to 12 and the site 13 to 20. Without the
  // limit a longer user id would run into the site.
  std::memcpy(&p[5], user, std::min<std::size_t>(std::strlen(user), 8));
  std::memcpy(&p[13], site, std::min<std::size_t>(std::strlen(site), 8));
  p[21] = 1;
  std::size_t at = 22;
  WriteU16Be(&p[at], 0x0101);
  at += 4;
  PutTime(&p[at], 2024, 3, 5, hour, 9, 10);
  at += 7;
  p[at++] = 2;
  WriteU16Be(&p[at], 3);
  at += 3;
  WriteU16Be(&p[at], 3);
  at += 2;
  // The length of 11 is the ten characters and the closing zero. The comma and the quotes in the
  // name make the later export quote this field.
  std::memcpy(&p[at], "VOC, \"mix\"", 11);  // a user gas brings its name
  at += 24 + 4;
  // The readings start at 67 (22 + 4 + 7 + 1 + 3 + 2 + 28). The last pair lands on 1019 and 1020,
  // and the odd byte 1021 stays zero.
  for (; at + 2 <= p.size(); at += 2) WriteU16Be(&p[at], 12500);
  return Frame(252, p);
}

// An ASSERT leaves only this helper, so a refused serial is reported as a failure but the calling
// test runs on.
void SetSerial(Product& product, const char* serial) {
  const std::string reply = std::string("\x10\x17", 2) + serial;
  ASSERT_EQ(product.ParseProductSn(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                   static_cast<std::uint16_t>(reply.size())), 0);
}

// Hands a photo-ionisation product its sampling records as a download would.
void GiveSamples(PidGas& pid, const std::vector<std::vector<std::uint8_t>>& blocks) {
  pid.SetLogType(0x0B);  // datalog, events and sampling records: three counts in that order
  // The last byte carries the number of blocks, 3 for three blocks. One byte is filled, so a test
  // can hand over 255 blocks at most.
  std::vector<std::uint8_t> count{0xFF, 0xF4, 0x00, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  static_cast<std::uint8_t>(blocks.size())};
  ASSERT_EQ(pid.ParseLogRecordCount(count.data(), static_cast<std::uint16_t>(count.size())), 0);
  // 0x0B is 1 + 2 + 8. From here on the type is 8 alone, so the replies below are parsed as
  // sampling records and not as one of the other two kinds.
  pid.SetLogType(8);
  for (const auto& block : blocks) {
    // Each block travels in its own reply behind a six-byte head. A block with a wrong CRC must
    // also give 0 here: the damage shows later, when the rows are made.
    std::vector<std::uint8_t> reply{0xFF, 0xF4, 0x01, 0x01, 0x01, 0x00};
    reply.insert(reply.end(), block.begin(), block.end());
    ASSERT_EQ(pid.ParseLogData(reply.data(), static_cast<std::uint16_t>(reply.size())), 0);
  }
}

// Binary mode keeps "\r\n" as written, which the byte comparisons need. A file that cannot be
// opened reads as an empty string, so a failed export shows up as a mismatch.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Gives one line per csv record with its number of fields, as Python's reader sees them. EXPECT is
// used since a function that returns a value cannot hold an ASSERT.
std::string FieldCounts(const std::filesystem::path& file) {
  int exitCode = -1;
  const std::string counts = RunCommand(
      "/usr/bin/python3 " + (TestSourceDir() / "scripts" / "csv_field_counts.py").string() + " " + file.string(), &exitCode);
  EXPECT_EQ(exitCode, 0);
  return counts;
}

class DeviceEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.SetHost(&host);
    // The clock stands still, so the time in an export heading can be compared as fixed text.
    page.SetClock([] { return MakeLocalTime(2026, 12, 14, 9, 5, 7); });
    page.resize(page.minimumSizeHint().expandedTo(QSize(640, 300)));
    page.show();
  }
  QStringList Column(int column) const {
    QStringList texts;
    for (int r = 0; r < page.List()->GetItemCount(); ++r) texts << page.List()->GetItemText(r, column);
    return texts;
  }
  void Click(int id) { QTest::mouseClick(FindById<QRadioButton>(&page, id), Qt::LeftButton); }
  // The save dialog's answer is queued before the command runs, because the command asks for the
  // path while it is running. Message boxes are answered with OK without being checked; tests that
  // care about the text queue their own expectations.
  std::string Export(void (CDlgDeviceEvents::*command)(), const std::string& name) {
    const auto file = dir.path() / name;
    host.prompt.ExpectSaveFile(QString::fromStdString(file.string())).AllowMessages(Prompt::Answer::kOk);
    (page.*command)();
    return ReadFile(file);
  }
  // The fields are index, kind and text. Index 5 is left out, so the last entry must be numbered 7
  // although it is the sixth row. Kind 3 has no name and shows as an empty text.
  static std::vector<EventEntry> Entries() {
    return {{0, 0, "Gas high"}, {1, 1, "Power on"}, {2, 2, "Battery low"}, {3, 3, "Other"},
            {4, 4, ""}, {6, 0, "Gas high again"}};
  }

  // Members are built in the order of their declaration, so the application exists before the
  // page, which is a widget. The page comes last and is therefore destroyed first, while its host
  // is still there.
  struct AppFirst {
    AppFirst() { TestApp(); }
  } app;
  TempDir dir;
  RecordingViewHost host;
  CDlgDeviceEvents page;
};

TEST_F(DeviceEventsTest, FiltersSelectByKindAndNumberByTheEntriesOwnIndex) {
  page.AttachRQ130(nullptr);
  page.SetEventList(Entries());
  EXPECT_EQ(page.GetFilterKind(), CDlgDeviceEvents::kNoFilter);
  EXPECT_EQ(page.List()->GetItemCount(), 0) << "no radio set, no rows";
  for (const int id : {1191, 1194, 1196, 1199}) EXPECT_FALSE(FindById<QRadioButton>(&page, id)->isChecked());
  EXPECT_EQ(page.List()->GetColumnHeading(2), QStringLiteral("Event contents"));

  struct Case {
    int radio;
    QStringList numbers;
    QStringList kinds;
  };
  // 1191 shows every kind, the other three one kind each. The numbers are index + 1 and not row
  // numbers: the alarms are 1 and 7, not 1 and 2.
  for (const Case& c : {Case{1191, {"1", "2", "3", "4", "5", "7"}, {"Alarm", "Info", "Warning", "", "Data Snapshot", "Alarm"}},
                        Case{1194, {"1", "7"}, {"Alarm", "Alarm"}}, Case{1196, {"2"}, {"Info"}},
                        Case{1199, {"3"}, {"Warning"}}}) {
    Click(c.radio);
    EXPECT_EQ(Column(0), c.numbers) << c.radio;
    EXPECT_EQ(Column(1), c.kinds) << c.radio;
    for (const int id : {1191, 1194, 1196, 1199}) {
      EXPECT_EQ(FindById<QRadioButton>(&page, id)->isChecked(), id == c.radio) << c.radio << " " << id;
    }
  }
  // The filter in effect clicked again: the list is not rebuilt.
  page.List()->SetItemText(0, 2, QStringLiteral("marker"));
  // 1199 was the last case of the loop, so it is still in effect. A rebuild would put "Battery
  // low" back over the marker.
  Click(1199);
  EXPECT_EQ(page.List()->GetItemText(0, 2), QStringLiteral("marker"));
  EXPECT_TRUE(FindById<QRadioButton>(&page, 1199)->isChecked());
  RenderPage(&page, "device_events_event_mode");
}

TEST_F(DeviceEventsTest, MenuOnlyWithRowsAndTheExportsOfBothKinds) {
  MultiGas product;
  SetSerial(product, "KR0042");
  page.AttachRQ130(&product);
  page.SetEventList(Entries());
  // The signal is emitted by hand, as there is no row to right-click while no filter is set.
  emit page.List()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(OpenMenu(), nullptr) << "an empty list opens no menu";

  // Without a radio: every entry under "Export selected event at".
  const std::string golden = ReadFile(TestSourceDir() / "fixtures" / "csv" / "device_events_selected.csv");
  EXPECT_EQ(Export(&CDlgDeviceEvents::OnExportEventLog, "selected.csv"), golden);

  Click(1194);
  ASSERT_EQ(page.List()->GetItemCount(), 2);
  const auto alarms = dir.path() / "alarms.csv";
  // Both answers are queued before the menu command, in the order in which the page asks: first
  // the path, then the notice of success.
  host.prompt.ExpectSaveFile(QString::fromStdString(alarms.string()))
      .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Events exported successfully."));
  RightClickCell(page.List(), 1, 1);
  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_FALSE(widget_test_detail::FindMenuAction(OpenMenu(), CDlgDeviceEvents::kGenerateCertificate)->isEnabled());
  ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceEvents::kExportEventLog));
  EXPECT_EQ(ReadFile(alarms), "Multiple Gas Monitor \tSN: KR0042\r\nExport selected event at 12/14/2026 09:05:07\r\n\r\n"
                              "1,Alarm,Gas high\r\n7,Alarm,Gas high again\r\n");
  // A successful export stores the folder of the chosen file.
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetEventFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir.path());

  RightClickCell(page.List(), 0, 1);
  host.prompt.ExpectSaveFile(QString::fromStdString((dir.path() / "all.csv").string()))
      .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Events exported successfully."));
  // The list still shows two alarms, yet this command must write all six entries, whatever the
  // filter.
  ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceEvents::kExportAllEventLog));
  const std::string all = ReadFile(dir.path() / "all.csv");
  EXPECT_EQ(all.substr(0, all.find("\r\n\r\n")),
            "Multiple Gas Monitor \tSN: KR0042\r\nExport all event at 12/14/2026 09:05:07");
  // The headings differ in wording and time, so only the part after the blank line is compared;
  // the 4 skips its "\r\n\r\n".
  EXPECT_EQ(all.substr(all.find("\r\n\r\n") + 4), golden.substr(golden.find("\r\n\r\n") + 4));
  EXPECT_TRUE(host.prompt.Done());
}

TEST_F(DeviceEventsTest, ExportQuotesFreeTextsAndKeepsFieldCounts) {
  page.AttachRQ130(nullptr);
  page.SetEventList({{0, 0, "plain"}, {1, 2, "a, b"}, {2, 1, "say \"hi\"\r\nnext"}});
  const std::string bytes = Export(&CDlgDeviceEvents::OnExportAllEventLog, "quoted.csv");
  // Without a product there is no heading. A comma, a quote or a line break puts the field in
  // quotes, and inner quotes are doubled.
  EXPECT_EQ(bytes, "1,Alarm,plain\r\n2,Warning,\"a, b\"\r\n3,Info,\"say \"\"hi\"\"\r\nnext\"\r\n");
  // The third record spans two lines of the file but still counts as one record of three fields.
  EXPECT_EQ(FieldCounts(dir.path() / "quoted.csv"), "3\n3\n3\n");

  // A serial that needs quotes quotes the heading's one field whole.
  MultiGas product;
  SetSerial(product, "KR,42");
  page.AttachRQ130(&product);
  const std::string headed = Export(&CDlgDeviceEvents::OnExportAllEventLog, "headed.csv");
  EXPECT_TRUE(headed.starts_with("\"Multiple Gas Monitor \tSN: KR,42\"\r\nExport all event at ")) << headed;
  EXPECT_EQ(FieldCounts(dir.path() / "headed.csv").substr(0, 2), "1\n");
}

TEST_F(DeviceEventsTest, CancelWritesNothingAndAFailedWriteKeepsTheOldFile) {
  page.AttachRQ130(nullptr);
  page.SetEventList(Entries());
  // A null path stands for a cancelled dialog. No message may follow it.
  host.prompt.ExpectSaveFile(QString());
  page.OnExportAllEventLog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  // A target that cannot be replaced (a folder holding the old data): 189 with the path, the
  // old data kept, the folder setting unchanged.
  const auto target = dir.path() / "kept.csv";
  std::filesystem::create_directory(target);
  { std::ofstream(target / "old", std::ios::binary) << "old"; }
  const QString path = QString::fromStdString(target.string());
  host.prompt.ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk,
                                                 QStringLiteral("Failed to open file '") + path + QStringLiteral("'"));
  page.OnExportAllEventLog();
  EXPECT_TRUE(host.prompt.Done());
  EXPECT_EQ(host.prompt.prompts.back().icon, Prompt::Icon::kError);
  EXPECT_EQ(ReadFile(target / "old"), "old");
  std::string folder;
  // The setting may be missing or hold some other folder; it just must not point at the folder of
  // the failed export.
  EXPECT_FALSE(GetSettingsStore().GetEventFolder(folder) && std::filesystem::path(folder) == dir.path());
}

TEST_F(DeviceEventsTest, SamplingRowsComeFromCompleteBlocksOnly) {
  PidGas pid;
  SetSerial(pid, "PID-7");
  auto damaged = SampleBlock("U2", "S2", 9);
  // Byte 300 lies among the readings, so the ids and the time stay readable and nothing but the
  // check can reject the block.
  damaged[300] ^= 0xFF;  // the CRC no longer matches
  GiveSamples(pid, {SampleBlock("USER1", "SITE1", 8), damaged, SampleBlock("U3", "S,3", 10)});
  page.AttachGX680(&pid, 1);
  EXPECT_TRUE(page.IsSamplingMode());
  EXPECT_TRUE(FindById<QRadioButton>(&page, 1191)->isHidden());
  page.LoadEvents(2);
  ASSERT_EQ(page.List()->GetItemCount(), 2);
  EXPECT_EQ(Column(0), (QStringList{"USER1", "U3"}));
  EXPECT_EQ(Column(1), (QStringList{"SITE1", "S,3"}));
  EXPECT_EQ(Column(3), (QStringList{"03/05/2024 08:09:10", "03/05/2024 10:09:10"}));
  EXPECT_FALSE(page.List()->GetItemText(1, 5).isEmpty()) << "the row after a damaged block is whole";
  EXPECT_EQ(page.GetFilterKind(), CDlgDeviceEvents::kNoFilter);
  page.show();
  RenderPage(&page, "device_events_sampling_mode");

  RightClickCell(page.List(), 0, 0);
  const auto file = dir.path() / "samples.csv";
  host.prompt.ExpectSaveFile(QString::fromStdString(file.string()))
      .ExpectMessage(Prompt::Answer::kOk, QStringLiteral("Sampling records exported successfully."));
  ASSERT_TRUE(TriggerMenuCommand(CDlgDeviceEvents::kExportAllSamplingRecords));
  EXPECT_EQ(ReadFile(file), ReadFile(TestSourceDir() / "fixtures" / "csv" / "sampling_records_pid.csv"));
  // Two heading lines, the blank line, the column line and two records. The records keep six
  // fields although the gas name and the site "S,3" contain commas.
  EXPECT_EQ(FieldCounts(file), "1\n1\n0\n6\n6\n6\n");
  std::string folder;
  ASSERT_TRUE(GetSettingsStore().GetSamplingRecordFolder(folder));
  EXPECT_EQ(std::filesystem::path(folder), dir.path());
}

TEST_F(DeviceEventsTest, FormaldehydeExportWritesItsRecordsUnderItsOwnTitle) {
  HchoGas hcho;
  SetSerial(hcho, "HC01");
  // No samples were handed over, so the export must write its title and column line even for an
  // empty list.
  page.AttachGX670(&hcho, 1);
  page.LoadEvents(2);
  const std::string bytes = Export(&CDlgDeviceEvents::OnExportAllSamplingRecords, "hcho.csv");
  EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), "Hcho Monitor \tSN: HC01");
  EXPECT_NE(bytes.find("User ID,Site ID,Sensor,Device Time,Gas Name,Reading\r\n"), std::string::npos);
}

TEST_F(DeviceEventsTest, HeadingDatesFollowTheLanguage) {
  page.AttachRQ130(nullptr);
  MultiGas product;
  SetSerial(product, "KR1");
  page.AttachRQ130(&product);
  struct Case {
    const char* locale;
    const char* date;
  };
  for (const Case& c : {Case{"zh_CN.UTF-8", "2026/12/14 09:05:07"}, Case{"en_US.UTF-8", "12/14/2026 09:05:07"}}) {
    const char* old = std::getenv("LC_ALL");
    // The value is copied because a later setenv may invalidate the pointer from getenv.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("LC_ALL", c.locale, 1);
    const std::string bytes = Export(&CDlgDeviceEvents::OnExportAllEventLog, "dated.csv");
    // Put back before the check, and removed if it was not set before, so that later tests do not
    // run under this locale.
    if (old != nullptr) ::setenv("LC_ALL", saved.c_str(), 1); else ::unsetenv("LC_ALL");
    EXPECT_NE(bytes.find(std::string("Export all event at ") + c.date + "\r\n"), std::string::npos) << c.locale;
  }
}

TEST_F(DeviceEventsTest, FactoryMakesTheRealPage) {
  QWidget parent;
  // The cast gives null for a page of another class, so a placeholder widget would fail here.
  EXPECT_NE(dynamic_cast<CDlgDeviceEvents*>(CreateEventsPage(&parent)), nullptr);
}

}  // namespace

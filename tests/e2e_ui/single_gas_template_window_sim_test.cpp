// Configuration templates through the real main window against dorod-instrument-sim: a template
// saved after a Read of one instrument (with the form edited), loaded into a second instrument of
// the same model and written, leaves the second holding the first's settings, in its journal and
// on a fresh Read. After a load the write sends every setting, also those equal to the
// instrument's.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

#include <filesystem>
#include <map>

#include "e2e_ui/window_sim_rig.h"
#include "platform/app_registry.h"
#include "support/temp_dir.h"
#include "utils/kivrel/file_password.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

struct Model {
  const char* name;
  const char* productId;
  const char* view;
  std::vector<std::string> firstArgs;   // beyond id and serial number
  std::vector<std::string> secondArgs;
  std::map<int, QString> edits;         // made in the first's form before the save
  std::vector<const char*> commands;    // every one the second's write must send
};

std::vector<std::string> SimArgs(const Model& m, const char* sn, const std::vector<std::string>& more) {
  std::vector<std::string> args = {"--product-id", m.productId, "--sn", sn, "--access-code", kAccessCode};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

QLineEdit* Field(CVorneDlg& window, const Model& m, int id) {
  return window.findChild<QWidget*>(m.view)->findChild<QLineEdit*>(QString::number(id));
}

void ReadFirst(WindowSimRig& rig) {
  ASSERT_TRUE(rig.Open({}));
  ASSERT_TRUE(rig.Search());
  ASSERT_EQ(rig.Window().RootItem()->childCount(), 1);
  rig.Select(rig.Window().RootItem()->child(0));
  EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
}

TEST(SingleGasTemplateWindowSim, TemplateOfOneInstrumentWrittenToAnother) {
  App();
  const std::vector<std::string> common = {"--parameter-mask", "0x01B3", "--parameter", "8=2", "--parameter", "7=1"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };
  const Model models[] = {
      {"GX600",
       "0x00010001",
       "CDlgGX600",
       with({"--parameter", "5=1000000", "--parameter", "0=35000", "--parameter", "1=20000", "--parameter", "4=100000"}),
       with({"--parameter", "5=1000000", "--parameter", "0=30000", "--parameter", "1=10000", "--parameter", "4=50000"}),
       {{1040, "41.5"}, {1218, "45"}, {1049, "4321"}},
       {"request 0010 ", "request 001C ", "request 0034 ", "request 0036 ", "request 003C ", "request 0124 ",
        "request 012C "}},
      {"GX610",
       "0x00140001",
       "CDlgGX610",
       with({"--parameter", "5=500000", "--parameter", "0=35000", "--parameter", "1=20000", "--parameter", "4=100000"}),
       with({"--parameter", "5=500000", "--parameter", "0=30000", "--parameter", "1=10000", "--parameter", "4=50000"}),
       {{1040, "41.5"}},
       {"request 0010 ", "request 001C "}},
  };
  for (const Model& m : models) {
    SCOPED_TRACE(m.name);
    TempDir files;
    const auto path = QString::fromStdString((files.path() / "first.kcd").string());
    std::map<int, QString> first;
    std::string filePassword;
    {
      WindowSimRig rig(SimArgs(m, "GXSIM0000001", m.firstArgs), kAccessCode);
      ReadFirst(rig);
      for (const auto& [id, text] : m.edits) Field(rig.Window(), m, id)->setText(text);
      for (const int id : {1074, 1040, 1041, 1048, 1218, 1045, 1049}) {
        if (QLineEdit* edit = Field(rig.Window(), m, id); edit != nullptr && edit->isEnabled()) first[id] = edit->text();
      }
      rig.Prompt().ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk, UiText(239));
      rig.Press(VorneCtrl::kSave);
      EXPECT_TRUE(rig.Prompt().Done());
      // Both instruments are served by one installation: one file password.
      filePassword = AppRegistry().Get(FilePassword::kGroup, FilePassword::kKey).value_or("");
      ASSERT_FALSE(filePassword.empty());
      rig.CloseWindow();
    }
    WindowSimRig rig(SimArgs(m, "GXSIM0000002", m.secondArgs), kAccessCode);
    // Before the window writes any enciphered settings file with a password of its own.
    ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, filePassword));
    ReadFirst(rig);
    CVorneDlg& window = rig.Window();
    EXPECT_EQ(Field(window, m, 1040)->text(), "30.0");
    rig.Prompt().ExpectOpenFile(path).ExpectMessage(Prompt::Answer::kOk, UiText(247));
    rig.Press(VorneCtrl::kLoad);
    EXPECT_TRUE(rig.Prompt().Done());
    EXPECT_EQ(Field(window, m, 1012)->text(), "GXSIM0000002");  // the serial number is not taken
    for (const auto& [id, text] : first) EXPECT_EQ(Field(window, m, id)->text(), text) << id;

    EXPECT_EQ(rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");
    for (const char* command : m.commands) EXPECT_FALSE(rig.Sim().JournalLines(command).empty()) << command;
    bool high = false;
    for (const auto& line : rig.Sim().JournalLines("request 001C ")) high = high || line.find("0000A21C") != std::string::npos;
    EXPECT_TRUE(high);  // 41.5 as 41500

    for (const auto& [id, text] : first) Field(window, m, id)->clear();
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
    for (const auto& [id, text] : first) EXPECT_EQ(Field(window, m, id)->text(), text) << id;
    rig.CloseWindow();
  }
}

}  // namespace

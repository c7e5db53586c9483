// The formaldehyde view's configuration template through the real main window against
// dorod-instrument-sim: saved after a Read of one instrument with its page edited, loaded into a
// second instrument of the same id and written, the second holds the first's settings in its
// journal and on a fresh Read.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "e2e_ui/window_sim_rig.h"
#include "platform/app_registry.h"
#include "support/temp_dir.h"
#include "support/widget_driver.h"
#include "utils/kivrel/file_password.h"
#include "views/dlg_gx670.h"
#include "views/dlg_gx670_cfg.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr char kAccessCode[] = "QWERTYUI";

struct Gx670Window {
  explicit Gx670Window(const char* sn)
      : rig({"--family", "9", "--sn", sn, "--access-code", kAccessCode, "--parameter", "5=5000", "--parameter", "8=7"},
            kAccessCode) {}
  // Opens, searches, selects and reads; the page.
  CDlgGX670Cfg* Read() {
    if (!rig.Open({}) || !rig.Search() || rig.Window().RootItem()->childCount() != 1) return nullptr;
    rig.Select(rig.Window().RootItem()->child(0));
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
    auto* view = rig.Window().findChild<CDlgGX670*>("CDlgGX670");
    return view != nullptr ? view->Page() : nullptr;
  }
  WindowSimRig rig;
};

bool Journalled(SimProcess& sim, const std::string& line) {
  for (const std::string& entry : sim.JournalLines(line)) {
    if (entry.find(line) != std::string::npos) return true;
  }
  return false;
}

TEST(Gx670TemplateWindowSim, TemplateOfOneInstrumentWrittenToAnother) {
  App();
  TempDir files;
  const QString path = QString::fromStdString((files.path() / "gx670.kcd").string());
  std::string filePassword;
  {
    Gx670Window first("HCSIM0000001");
    CDlgGX670Cfg* page = first.Read();
    ASSERT_NE(page, nullptr);
    // The simulated instrument gives no device name; a named instrument's page shows one.
    if (FindById<QLineEdit>(page, 1043)->text().isEmpty()) FindById<QLineEdit>(page, 1043)->setText("HCHO");
    FindById<QSlider>(page, 1145)->setValue(25);
    FindById<QRadioButton>(page, 1162)->click();
    ChooseEntry(FindById<QComboBox>(page, 1101), 1);
    FindById<QLineEdit>(page, 1062)->setText("15");
    FindById<QLineEdit>(page, 1210)->setText("4321");
    first.rig.Prompt().ExpectSaveFile(path).ExpectMessage(Prompt::Answer::kOk, UiText(239));
    first.rig.Press(VorneCtrl::kSave);
    EXPECT_TRUE(first.rig.Prompt().Done());
    filePassword = AppRegistry().Get(FilePassword::kGroup, FilePassword::kKey).value_or("");
    ASSERT_FALSE(filePassword.empty());
    first.rig.CloseWindow();
  }
  Gx670Window second("HCSIM0000002");
  // One installation serves both instruments: one file password, set before any file is made.
  ASSERT_TRUE(AppRegistry().Set(FilePassword::kGroup, FilePassword::kKey, filePassword));
  CDlgGX670Cfg* page = second.Read();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(FindById<QSlider>(page, 1145)->value(), 60);
  second.rig.Prompt().ExpectOpenFile(path).ExpectMessage(Prompt::Answer::kOk, UiText(247));
  second.rig.Press(VorneCtrl::kLoad);
  EXPECT_TRUE(second.rig.Prompt().Done());
  EXPECT_EQ(FindById<QLineEdit>(page, 1012)->text(), "HCSIM0000002");
  EXPECT_EQ(FindById<QSlider>(page, 1145)->value(), 25);

  EXPECT_EQ(second.rig.Press(VorneCtrl::kWrite), "Configuration was written successfully.");
  SimProcess& sim = second.rig.Sim();
  EXPECT_TRUE(Journalled(sim, "request 010C 02"));
  EXPECT_TRUE(Journalled(sim, "request 010E 19"));
  EXPECT_TRUE(Journalled(sim, "request 0110 01"));
  EXPECT_TRUE(Journalled(sim, "request FFF305 000F"));
  EXPECT_TRUE(Journalled(sim, "request 0036 (5 secret bytes)"));

  FindById<QLineEdit>(page, 1062)->clear();
  FindById<QLineEdit>(page, 1210)->clear();
  FindById<QSlider>(page, 1145)->setValue(0);
  EXPECT_EQ(second.rig.Press(VorneCtrl::kRead), "Get configurations completed.");
  EXPECT_EQ(FindById<QSlider>(page, 1145)->value(), 25);
  EXPECT_TRUE(FindById<QRadioButton>(page, 1162)->isChecked());
  EXPECT_EQ(FindById<QComboBox>(page, 1101)->currentIndex(), 1);
  EXPECT_EQ(FindById<QLineEdit>(page, 1062)->text(), "15");
  EXPECT_EQ(FindById<QLineEdit>(page, 1210)->text(), "4321");
  second.rig.CloseWindow();
}

}  // namespace

// The user management dialog from the real main window against dorod-instrument-sim: after a
// Read of a single-gas detector, Device User opens the dialog on the instrument's users, and a
// user added there is in the view's user list once the dialog closes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "e2e_ui/window_sim_rig.h"
#include "support/render_page.h"
#include "views/dlg_gx600.h"
#include "views/dlg_user.h"
#include "views/user_dialog.h"
#include "vornedlg/ui_text.h"

namespace {

TEST(UserDialogWindowSim, DeviceUserOpensTheDialogAndTheViewListsWhatItAdded) {
  App();
  WindowSimRig rig({"--product-id", "0x00010001", "--sn", "GXSIM0000001"});
  FakePrompt& prompt = rig.Prompt();
  ResetUserDbConnection();
  // As the program does at start-up.
  UserDialogs() = CDlgUser::Factory(prompt, MakeUserTableFactory());
  ASSERT_TRUE(rig.Open({}));
  {
    CVorneDlg& window = rig.Window();
    window.Search().SetUserTableFactory(MakeUserTableFactory());
    auto* view = dynamic_cast<CDlgGX600*>(window.findChild<QWidget*>("CDlgGX600"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(rig.Search());
    ASSERT_EQ(window.RootItem()->childCount(), 1);
    rig.Select(window.RootItem()->child(0));
    EXPECT_EQ(rig.Press(VorneCtrl::kRead), "Get configurations completed.");
    auto* users = view->findChild<QComboBox*>(QStringLiteral("1091"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->findText(QStringLiteral("NEWTECH")), -1);

    auto* deviceUser = view->findChild<QPushButton*>(QStringLiteral("1192"));
    ASSERT_NE(deviceUser, nullptr);
    ASSERT_TRUE(deviceUser->isEnabled());
    bool ran = false;
    prompt.ExpectModal([&](QDialog& shown) {
      auto* dialog = dynamic_cast<CDlgUser*>(&shown);
      ASSERT_NE(dialog, nullptr);
      ran = true;
      EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("1276"))->text(), "GXSIM0000001");
      EXPECT_EQ(dialog->DeviceModel(), 1);
      RenderPage(dialog, "user_dialog_from_gx600");
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("1266"));
      QFocusEvent focus(QEvent::FocusIn);
      QApplication::sendEvent(name, &focus);
      name->selectAll();
      QTest::keyClicks(name, QStringLiteral("newtech"));
      QLineEdit* id = dialog->findChild<QComboBox*>(QStringLiteral("1485"))->lineEdit();
      id->selectAll();
      QTest::keyClicks(id, QStringLiteral("4711"));
      dialog->findChild<QPushButton*>(QStringLiteral("1267"))->click();
      dialog->findChild<QPushButton*>(QStringLiteral("1269"))->click();
    });
    prompt.ExpectMessage(Prompt::Answer::kOk, UiText(375));
    deviceUser->click();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(prompt.Done());
    WaitForQueuedCalls();
    EXPECT_GE(users->findText(QStringLiteral("NEWTECH")), 0);

    // Stored for the instrument under its product model, with the padded id.
    SqliteUserTable table;
    ASSERT_TRUE(table.SelectOrderById(1, "GXSIM0000001"));
    bool stored = false;
    for (int i = 0; i < table.GetCount(); ++i) {
      const UserRecord row = table.GetAt(i);
      stored = stored || (std::string(row.userName.data()) == "NEWTECH" && std::string(row.userId.data()) == "0000004711");
    }
    EXPECT_TRUE(stored);
  }
  rig.CloseWindow();
  UserDialogs() = {};
  ResetUserDbConnection();
}

}  // namespace

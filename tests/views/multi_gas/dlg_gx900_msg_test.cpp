// The self-closing notice: its texts, its timer and how it ends.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include "platform/legacy_code_page.h"
#include "support/fake_prompt.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx900_msg.h"
#include "vornedlg/ui_text.h"

namespace {

QString Title(CDlgGX900Msg& d) { return FindById<QLabel>(&d, CDlgGX900Msg::kTitleId)->text(); }
QString Text(CDlgGX900Msg& d) { return FindById<QLabel>(&d, CDlgGX900Msg::kMessageLineId)->text(); }

TEST(Gx900Message, TextsByHowTheWindowWasMade) {
  TestApp();
  struct Case {
    const char* name;
    std::string title, text;
    QString setTitle, setText;  // empty: no setter called
    QString wantTitle, wantText;
  };
  const Case cases[] = {
      {"no title keeps the window's own texts", "", "ignored without a title", "", "", "Firmware Version",
       "Failed to get firmware version.\nPlease upgrade."},
      {"stored 8-bit texts", "Caf\xE9", "Gr\xFC\xDF" "e", "", "", "Café", "Grüße"},
      {"setters before showing win", "Old", "old text", "New title", "New text", "New title", "New text"},
      {"one setter, the other stored", "Old", "old text", "", "Only the text", "Old", "Only the text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDlgGX900Msg message(c.title, c.text);
    if (!c.setTitle.isEmpty()) message.SetTitleText(c.setTitle);
    if (!c.setText.isEmpty()) message.SetMessageText(c.setText);
    message.show();
    EXPECT_EQ(Title(message), c.wantTitle);
    EXPECT_EQ(Text(message), c.wantText);
    EXPECT_EQ(message.windowTitle(), UiText(677));
    message.close();
  }
}

TEST(Gx900Message, LongTextsAreCutToTheirMembers) {
  TestApp();
  const std::string title(40, 'T');
  const std::string text(200, 'x');
  CDlgGX900Msg message(title, text);
  EXPECT_EQ(message.StoredTitle(), std::string(31, 'T'));
  EXPECT_EQ(message.StoredText(), std::string(125, 'x'));
  EXPECT_EQ(Title(message), QString(31, 'T'));
}

TEST(Gx900Message, ClosesItselfAcceptedOrByHandRejected) {
  TestApp();
  {
    CDlgGX900Msg message;
    EXPECT_EQ(message.Timeout(), 5000);
    message.SetTitleText(UiText(147));
    message.SetMessageText(UiText(148));
    // A timeout taken as seconds instead of milliseconds would outlast the guard.
    const int timeout = 200;
    message.SetTimeout(timeout);
    RenderPage(&message, "gx900_message");
    message.hide();  // the timeout counts from the modal showing
    QTimer::singleShot(kHangGuardMs, &message, [&] { message.reject(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(message.exec(), QDialog::Accepted) << "closed by its own timer, not by the guard";
    // Its timer is coarse, as a notice's may be: Qt fires such a timer up to 5 % early, at a
    // whole millisecond.
    EXPECT_GE(clock.elapsed(), timeout - timeout / 20 - 1);
  }
  {
    CDlgGX900Msg message("Title", "Text");
    message.SetTimeout(60000);
    QTimer::singleShot(20, &message, [&] { message.close(); });
    EXPECT_EQ(message.exec(), QDialog::Rejected);
  }
  {
    // Through the prompt, as the main window runs it.
    CDlgGX900Msg message;
    message.SetTimeout(50);
    FakePrompt prompt;
    prompt.ExpectModal([](QDialog& d) { EXPECT_EQ(d.exec(), QDialog::Accepted); });
    prompt.RunModal(message);
    EXPECT_TRUE(prompt.Done());
  }
}

}  // namespace

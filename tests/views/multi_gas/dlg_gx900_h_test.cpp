// The instrument user names page: buttons before and after a Read, the names a Write sends and
// the checks that stop it, Reset's defaults, each exchange an operation of the window on one of
// its workers, and the buttons off while any operation holds the window. The model is a
// MultiGas whose team-user read is faked; its write has no link and fails.
#include <gtest/gtest.h>

#include <QPushButton>

#include <algorithm>

#include "controls/grid_list_ctrl_ex.h"
#include "model/multi_gas/multi_gas.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/multi_gas/dlg_gx900_h.h"
#include "vornedlg/ui_text.h"

namespace {

using Names = std::vector<std::string>;

class ReadableMultiGas : public MultiGas {
 public:
  bool ReadTeamUsers() override {
    ++reads;
    if (!answer) return false;
    SetTeamUsers(names);
    return true;
  }
  bool answer = true;
  Names names;
  int reads = 0;
};

Names Numbered(const std::string& prefix) {
  Names names;
  for (int i = 1; i <= 16; ++i) names.push_back(prefix + std::to_string(i));
  return names;
}

struct AppFirst {
  AppFirst() { TestApp(); }
};

struct PageFixture {
  PageFixture() {
    page.SetViewHost(&host);
    page.AttachProduct(&gas);
  }
  QPushButton* Button(int id) { return FindById<QPushButton>(&page, id); }
  // Clicks and waits until the exchange and its hold on the window have ended.
  void Click(int id) {
    Button(id)->setEnabled(true);
    Button(id)->click();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !page.IsExchanging() && !host.OperationHeld(); }));
  }
  bool WriteAndResetEnabled() { return Button(CDlgGX900H::kWriteId)->isEnabled() && Button(CDlgGX900H::kResetId)->isEnabled(); }

  AppFirst app;
  RecordingViewHost host;
  ReadableMultiGas gas;
  CDlgGX900H page;
};

TEST(Gx900UsersPage, ReadEnablesWriteAndReset) {
  PageFixture f;
  EXPECT_EQ(f.page.List()->GetItemCount(), 16);
  EXPECT_TRUE(f.Button(CDlgGX900H::kReadId)->isEnabled());
  EXPECT_FALSE(f.WriteAndResetEnabled());
  RenderPage(&f.page, "gx900_users_before_read");

  // A failed read keeps the rows and the buttons off.
  f.gas.answer = false;
  f.page.SetNameAt(0, "KEEP");
  f.Click(CDlgGX900H::kReadId);
  EXPECT_FALSE(f.WriteAndResetEnabled());
  EXPECT_EQ(f.page.NameAt(0), "KEEP");

  // A reply without names leaves the rows but enables the buttons.
  f.gas.answer = true;
  f.Click(CDlgGX900H::kReadId);
  EXPECT_TRUE(f.WriteAndResetEnabled());
  EXPECT_EQ(f.page.NameAt(0), "KEEP");

  f.gas.names = Numbered("U");
  f.Click(CDlgGX900H::kReadId);
  EXPECT_EQ(f.page.NameAt(0), "U1");
  EXPECT_EQ(f.page.NameAt(15), "U16");
  // Each Read was an operation of the window, its exchange one of the window's workers.
  EXPECT_EQ(f.host.BusyCount(), 0);
  const auto calls = f.host.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "Press"), 3);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "StartWorker"), 3);
  RenderPage(&f.page, "gx900_users_after_read");

  // The main window's operation on the instrument closes the page's buttons meanwhile.
  f.page.SetDeviceBusy(true);
  EXPECT_FALSE(f.Button(CDlgGX900H::kReadId)->isEnabled());
  EXPECT_FALSE(f.WriteAndResetEnabled());
  f.page.SetDeviceBusy(false);
  EXPECT_TRUE(f.WriteAndResetEnabled());
  // Detaching changes neither the rows nor the buttons' state after a new attach.
  f.page.DetachProduct();
  EXPECT_FALSE(f.Button(CDlgGX900H::kReadId)->isEnabled());
  f.page.AttachProduct(&f.gas);
  EXPECT_TRUE(f.WriteAndResetEnabled());
  EXPECT_EQ(f.page.NameAt(15), "U16");
}

TEST(Gx900UsersPage, WriteSendsTrimmedUpperCaseNamesAndKeepsTheRows) {
  PageFixture f;
  f.gas.names = Numbered("U");
  f.Click(CDlgGX900H::kReadId);
  f.page.SetNameAt(0, " ab1 ");
  // No link: the write fails after the model took the names.
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(356));
  f.Click(CDlgGX900H::kWriteId);
  EXPECT_TRUE(f.host.prompt.Done());
  Names expected = Numbered("U");
  expected[0] = "AB1";
  EXPECT_EQ(f.gas.GetTeamUsers(), expected);
  EXPECT_EQ(f.page.NameAt(0), " ab1 ");
}

TEST(Gx900UsersPage, AnEmptyOrLongNameStopsTheWrite) {
  for (const char* bad : {"ABCDEFG", "", "   "}) {
    SCOPED_TRACE(bad);
    PageFixture f;
    f.gas.names = Numbered("U");
    f.Click(CDlgGX900H::kReadId);
    f.gas.SetTeamUsers({});
    f.page.SetNameAt(15, bad);
    f.host.ClearCalls();
    f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(354));
    f.Click(CDlgGX900H::kWriteId);
    EXPECT_TRUE(f.host.prompt.Done());
    EXPECT_TRUE(f.gas.GetTeamUsers().empty());                      // nothing sent
    EXPECT_EQ(f.host.Calls(), std::vector<std::string>{"Press"});  // no worker ran
    EXPECT_EQ(f.page.NameAt(15), bad);
  }
}

TEST(Gx900UsersPage, ResetWritesTheDefaultNames) {
  PageFixture f;
  f.gas.names = Numbered("U");
  f.Click(CDlgGX900H::kReadId);
  f.host.prompt.ExpectMessage(Prompt::Answer::kOk, UiText(356));
  f.Click(CDlgGX900H::kResetId);
  Names defaults;
  for (int i = 1; i <= 16; ++i) defaults.push_back((i < 10 ? "USR0" : "USR") + std::to_string(i));
  EXPECT_EQ(f.gas.GetTeamUsers(), defaults);
  EXPECT_EQ(f.page.NameAt(8), "USR09");
}

TEST(Gx900UsersPage, NothingWithoutAProduct) {
  TestApp();
  RecordingViewHost host;
  CDlgGX900H page;
  page.SetViewHost(&host);
  EXPECT_FALSE(FindById<QPushButton>(&page, CDlgGX900H::kReadId)->isEnabled());
  page.OnBnClickedRead();
  page.OnBnClickedWrite();
  page.OnBnClickedReset();
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"Press", "Press", "Press"}));
  EXPECT_FALSE(page.IsExchanging());
}

// While any operation holds the window the buttons are off; a press that arrives all the same is
// refused by the window and exchanges nothing. A Read's names are shown before its hold goes.
TEST(Gx900UsersPage, ButtonsAreOffWhileAnOperationHoldsTheWindow) {
  PageFixture f;
  f.gas.names = Numbered("U");
  f.Click(CDlgGX900H::kReadId);
  const int reads = f.gas.reads;
  ASSERT_TRUE(f.host.Press([&] {
    EXPECT_FALSE(f.Button(CDlgGX900H::kReadId)->isEnabled());
    EXPECT_FALSE(f.WriteAndResetEnabled());
    RenderPage(&f.page, "gx900_users_while_held");
    f.host.ClearCalls();
    for (const int id : {CDlgGX900H::kReadId, CDlgGX900H::kWriteId, CDlgGX900H::kResetId}) {
      f.Button(id)->setEnabled(true);
      f.Button(id)->click();
    }
    EXPECT_EQ(f.host.Calls(), (std::vector<std::string>{"Press", "PressRefused", "Press", "PressRefused", "Press",
                                                        "PressRefused"}));
  }));
  EXPECT_EQ(f.gas.reads, reads);
  EXPECT_EQ(f.page.NameAt(0), "U1") << "Reset wrote no names into the rows";
  EXPECT_TRUE(f.Button(CDlgGX900H::kReadId)->isEnabled());
  EXPECT_TRUE(f.WriteAndResetEnabled());

  f.gas.names = Numbered("N");
  QString shownAtTheEnd;
  const auto watch = f.host.WatchHold([&](bool held) {
    if (!held) shownAtTheEnd = f.page.NameAt(0);
  });
  f.Click(CDlgGX900H::kReadId);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !shownAtTheEnd.isEmpty(); })) << "the hold was never let go";
  EXPECT_EQ(shownAtTheEnd, "N1");
}

}  // namespace

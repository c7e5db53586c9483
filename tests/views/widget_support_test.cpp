// The shared widget test support: the application's locale, font and folders, finding and
// driving controls, context menus, rendering, the scripted prompt and the recording host.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrinter>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <thread>

#include "support/fake_prompt.h"
#include "support/recording_view_host.h"
#include "support/render_page.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "vornedlg/ui_text.h"

namespace {

// Runs body and returns the failures it reported, without failing this test.
template <class Body>
std::vector<std::string> FailuresOf(Body body) {
  testing::TestPartResultArray results;
  {
    // Failures go to results only while this reporter lives. The inner block ends it, so later
    // checks report to the running test again. Only failures raised on the calling thread are
    // caught; one raised by a worker that body starts would still fail the test.
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    // Objects local to body are destroyed before the reporter goes, so whatever their destructors
    // report is caught as well. A fatal ASSERT inside body leaves only body, not this function.
    body();
  }
  std::vector<std::string> messages;
  // The texts are copied because results dies when the function returns.
  for (int i = 0; i < results.size(); ++i) messages.emplace_back(results.GetTestPartResult(i).message());
  return messages;
}

// Matches any part of a text, so a check need not repeat the whole failure message. An empty list
// gives false, so a failure that was expected but never reported is noticed.
bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& text : texts) {
    if (text.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(WidgetTestApp, GermanNumbersEnglishTextsTemporaryFolders) {
  TestApp();
  // A number formatted through the desktop's conventions comes out German.
  EXPECT_EQ(QLocale().toString(1.5, 'f', 1), "1,5");
  // snprintf follows the C library's locale, which is set apart from QLocale's default; the two
  // could disagree, so both are checked.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
  EXPECT_STREQ(buffer, "1,5");
  EXPECT_EQ(UiText(136), "Search");
  // Only the start of the path is compared: the settings folder has to lie somewhere below the
  // temporary home, away from the user's own settings.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  EXPECT_TRUE(config.startsWith(QString::fromStdString(TestXdgHome().string()))) << config.toStdString();
  EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

// A small page: an edit with id 1366, two labels sharing id 1200, and a table whose context
// menu offers command 32771 (enabled) and 32772 (disabled).
class SamplePage : public QWidget {
 public:
  // Object names carry the control ids as decimal text, and the lookups by number in the tests
  // below depend on that.
  SamplePage() {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    edit->setObjectName("1366");
    layout->addWidget(edit);
    // The id is given twice on purpose, to make a lookup of 1200 ambiguous.
    for (int i = 0; i < 2; ++i) {
      auto* label = new QLabel("twice", this);
      label->setObjectName("1200");
      layout->addWidget(label);
    }
    model.setRowCount(3);
    model.setColumnCount(2);
    for (int row = 0; row < 3; ++row) {
      // Each cell's text tells its place: row 2, column 1 holds "21". The model takes ownership of
      // the items.
      for (int column = 0; column < 2; ++column) model.setItem(row, column, new QStandardItem(QString::number(row * 10 + column)));
    }
    table = new QTableView(this);
    table->setObjectName("1136");
    table->setModel(&model);
    // With double click as the only trigger, a single click moves the current cell without opening
    // an editor.
    table->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Without this policy a right click would not emit customContextMenuRequested, and no menu
    // would open.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
      // The position is relative to the table's viewport, which is what indexAt expects; the popup
      // below maps it from the viewport for the same reason.
      menuCell = table->indexAt(at);
      auto* menu = new QMenu(this);
      // popup returns at once, so the menu has to outlive this handler; the attribute frees it
      // once it closes.
      menu->setAttribute(Qt::WA_DeleteOnClose);
      QAction* copy = menu->addAction("Copy");
      copy->setObjectName("32771");
      connect(copy, &QAction::triggered, this, [this] { ++copies; });
      QAction* erase = menu->addAction("Delete");
      erase->setObjectName("32772");
      // Disabled so that a test can try to trigger a command the user could not choose.
      erase->setEnabled(false);
      menu->popup(table->viewport()->mapToGlobal(at));
    });
    layout->addWidget(table);
  }
  QLineEdit* edit;
  QTableView* table;
  // The view does not own its model. Members go before the base class deletes the child table, and
  // a view lets go of a model that is destroyed.
  QStandardItemModel model;
  // Stays invalid until a right click has hit a cell.
  QModelIndex menuCell;
  int copies = 0;
};

TEST(WidgetDriver, FindsByIdAndNamesTheIdWhenMissingOrTwice) {
  TestApp();
  SamplePage page;
  EXPECT_EQ(FindById<QLineEdit>(&page, 1366), page.edit);
  EXPECT_TRUE(Contains(FailuresOf([&] { EXPECT_EQ(FindById(&page, 1999), nullptr); }), "control 1999 not found"));
  EXPECT_TRUE(Contains(FailuresOf([&] { EXPECT_EQ(FindById<QLabel>(&page, 1200), nullptr); }),
                       "control 1200 found more than once"));
}

TEST(WidgetDriver, CellsAreClickedEditedAndTheirMenuCommandsTriggered) {
  TestApp();
  SamplePage page;
  RenderPage(&page, "widget_support_sample");
  ClickCell(page.table, 1, 1);
  EXPECT_EQ(page.table->currentIndex(), page.model.index(1, 1));

  DoubleClickCell(page.table, 2, 0);
  ASSERT_NE(OpenEditor(page.table), nullptr);
  // The cell held "20" before. Reading back exactly "1,25" shows that typing replaces the old
  // text, and the missing editor afterwards that the entry was committed and closed.
  ASSERT_TRUE(TypeIntoEditor(page.table, "1,25"));
  EXPECT_EQ(page.model.item(2, 0)->text(), "1,25");
  EXPECT_EQ(OpenEditor(page.table), nullptr);

  RightClickCell(page.table, 0, 1);
  EXPECT_EQ(page.menuCell, page.model.index(0, 1));
  ASSERT_NE(OpenMenu(), nullptr);
  EXPECT_TRUE(TriggerMenuCommand(32771));
  EXPECT_EQ(page.copies, 1);
  EXPECT_EQ(OpenMenu(), nullptr);

  // The triggered command closed the first menu, so a new one is needed here.
  RightClickCell(page.table, 0, 0);
  EXPECT_TRUE(Contains(FailuresOf([&] { TriggerMenuCommand(32772); }), "32772 is disabled"));
  // The refused command has closed the menu too, so even the enabled command finds nothing to
  // trigger, and copies stays at 1.
  EXPECT_TRUE(Contains(FailuresOf([&] { TriggerMenuCommand(32771); }), "no context menu is open"));
  EXPECT_EQ(page.copies, 1);
}

TEST(RenderPage, WritesAPngOfTheDefaultSize) {
  TestApp();
  SamplePage page;
  const auto path = RenderPage(&page, "widget_support_render");
  QImage image(QString::fromStdString(path.string()));
  ASSERT_FALSE(image.isNull());
  // Widget sizes are in logical pixels, the file's in device pixels: at a ratio of 2, a 400 x 300
  // page gives an 800 x 600 image.
  EXPECT_EQ(image.size(), page.size() * page.devicePixelRatio());
  EXPECT_EQ(path.parent_path(), TestOutputDir());
}

TEST(FakePrompt, UnexpectedPromptsFailTheTest) {
  TestApp();
  QWidget parent;
  // A message box, a modal dialog and a file choice that nothing told the prompt to expect.
  const auto failures = FailuresOf([&] {
    // Built inside the lambda so that its destructor also runs while failures are caught.
    FakePrompt prompt;
    EXPECT_EQ(prompt.ShowMessage(&parent, "Overwrite?", Prompt::Icon::kQuestion, Prompt::Buttons::kYesNo),
              Prompt::Answer::kCancel);
    QDialog dialog;
    EXPECT_EQ(prompt.RunModal(dialog), QDialog::Rejected);
    EXPECT_EQ(prompt.ChooseOpenFile(&parent, "Open template", "/tmp", "Templates (*.kvt)"), "");
  });
  // One failure for each prompt. A wrong return value would add a fourth through the inner checks,
  // so the count covers the fallback answers too.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_TRUE(Contains(failures, "unexpected message box: \"Overwrite?\""));
  EXPECT_TRUE(Contains(failures, "unexpected modal dialog"));
  EXPECT_TRUE(Contains(failures, "unexpected open-file choice: \"Open template\""));

  // An expectation that never came, and a message of another text.
  const auto unmet = FailuresOf([&] {
    FakePrompt prompt;
    prompt.ExpectMessage(Prompt::Answer::kOk, QString("Saved.")).ExpectSaveFile("/tmp/a.kvt");
    // Takes the place of the "Saved." box, leaving the save-file choice unused when the prompt is
    // destroyed.
    prompt.ShowMessage(&parent, "Failed.", Prompt::Icon::kError, Prompt::Buttons::kOk);
  });
  EXPECT_TRUE(Contains(unmet, "message box \"Failed.\" where \"Saved.\" was expected"));
  EXPECT_TRUE(Contains(unmet, "expected prompt never came: save-file choice"));
}

TEST(FakePrompt, AnswersFileChoicesAndPrintFromTheScriptAndRecordsThem) {
  TestApp();
  TempDir folder;
  const QString pdf = QString::fromStdString((folder.path() / "out.pdf").string());
  FakePrompt prompt;
  // Expectations are used up in the order given, so the calls below must keep this order. An empty
  // path stands for a cancelled choice, and a message expected without a text accepts any.
  prompt.ExpectOpenFile("/data/in.kvt")
      .ExpectSaveFile("")
      .ExpectFolder("/data/reports")
      .ExpectMessage(Prompt::Answer::kYes)
      .ExpectPrint(pdf)
      .ExpectModal([](QDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(prompt.ChooseOpenFile(nullptr, "Open", "/data", "Templates (*.kvt);;All files (*)"), "/data/in.kvt");
  EXPECT_EQ(prompt.ChooseSaveFile(nullptr, "Save", "/data/new.kvt", "Templates (*.kvt)"), "");  // cancelled
  EXPECT_EQ(prompt.ChooseFolder(nullptr, "Reports", "/data"), "/data/reports");
  EXPECT_EQ(prompt.ShowMessage(nullptr, "Replace?", Prompt::Icon::kQuestion, Prompt::Buttons::kYesNo), Prompt::Answer::kYes);
  QPrinter printer;
  ASSERT_TRUE(prompt.ChoosePrinter(nullptr, printer));
  EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer.outputFileName(), pdf);
  QDialog dialog;
  EXPECT_EQ(prompt.RunModal(dialog), QDialog::Rejected);
  EXPECT_TRUE(prompt.Done());

  ASSERT_EQ(prompt.prompts.size(), 6u);
  EXPECT_EQ(prompt.prompts[0].kind, FakePrompt::Kind::kOpenFile);
  EXPECT_EQ(prompt.prompts[0].filters, "Templates (*.kvt);;All files (*)");
  EXPECT_EQ(prompt.prompts[0].folder, "/data");
  // For a save, the folder field holds the whole proposed path, file name included.
  EXPECT_EQ(prompt.prompts[1].folder, "/data/new.kvt");
  EXPECT_EQ(prompt.prompts[3].icon, Prompt::Icon::kQuestion);
  EXPECT_EQ(prompt.prompts[3].buttons, Prompt::Buttons::kYesNo);
  // Only message boxes enter this list; the other five prompts do not.
  EXPECT_EQ(prompt.messages, QStringList{"Replace?"});
  EXPECT_EQ(prompt.prompts[5].text, "QDialog");
}

TEST(FakePrompt, AllowedMessagesTakeTheGivenAnswer) {
  TestApp();
  FakePrompt prompt;
  // Unlike an expected message, this answer is not used up: both boxes below get it.
  prompt.AllowMessages(Prompt::Answer::kNo);
  EXPECT_EQ(prompt.ShowMessage(nullptr, "a", Prompt::Icon::kNone, Prompt::Buttons::kYesNo), Prompt::Answer::kNo);
  EXPECT_EQ(prompt.ShowMessage(nullptr, "b", Prompt::Icon::kNone, Prompt::Buttons::kYesNo), Prompt::Answer::kNo);
  EXPECT_EQ(prompt.messages, (QStringList{"a", "b"}));
}

// A box answered by a key is the real one, so the key gives what the box's default gives; a
// scripted answer stands whatever the default. Both record the default named.
TEST(FakePrompt, AKeyAnswersAsTheRealBoxAndEveryBoxRecordsItsNamedDefault) {
  TestApp();
  FakePrompt prompt;
  prompt.ExpectKeyOnMessage(Qt::Key_Return, QString("Write it?")).ExpectMessage(Prompt::Answer::kYes);
  // Both boxes name No as default, so a differing answer can come only from how each was scripted:
  // Return presses the default and gives No, while the scripted Yes overrides it.
  const auto ask = [&](const char* text) {
    return prompt.ShowMessage(nullptr, text, Prompt::Icon::kQuestion, Prompt::Buttons::kYesNo, Prompt::Answer::kNo);
  };
  EXPECT_EQ(ask("Write it?"), Prompt::Answer::kNo);
  EXPECT_EQ(ask("Again?"), Prompt::Answer::kYes);
  EXPECT_TRUE(prompt.Done());
  ASSERT_EQ(prompt.prompts.size(), 2u);
  EXPECT_EQ(prompt.prompts[0].defaultAnswer, Prompt::Answer::kNo);
  EXPECT_EQ(prompt.prompts[1].defaultAnswer, Prompt::Answer::kNo);
}

TEST(RecordingViewHost, RecordsCallsFromAnyThreadAndServesQueuedCalls) {
  TestApp();
  RecordingViewHost host;
  host.ClearStatusText();
  host.ShowStatusText("Loading");
  bool ranOnUi = false;
  std::thread worker([&] {
    host.RaiseBusy();
    host.CallOnUi([&] { ranOnUi = QThread::currentThread() == qApp->thread(); });
    host.LowerBusy();
    host.OperationSucceeded();
  });
  // Events must be processed before the join, because CallOnUi needs this thread to run its
  // function. Five calls are two from here and three from the worker; CallOnUi itself is not
  // recorded.
  ASSERT_TRUE(ProcessEventsUntil([&] { return host.Calls().size() == 5; }));
  worker.join();
  EXPECT_TRUE(ranOnUi);
  int posted = 0;
  host.Post([&] { ++posted; });
  EXPECT_EQ(posted, 0);  // queued, not run at once
  WaitForQueuedCalls();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(host.BusyCount(), 0);
  EXPECT_EQ(host.StatusText(), "Loading");
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"ClearStatusText", "ShowStatusText(Loading)", "RaiseBusy", "LowerBusy",
                                                    "OperationSucceeded", "Post"}));
}

}  // namespace

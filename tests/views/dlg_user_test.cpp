// The user management dialog on a real user database: both modes, Add, Update, Delete, the
// input rules, the current-user guard, the notices to the parent, the button states, Enter and
// Escape, and the import of workbooks.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "support/fake_prompt.h"
#include "support/generated_workbooks.h"
#include "support/memory_user_table.h"
#include "support/render_page.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/widget_driver.h"
#include "support/widget_test_app.h"
#include "views/dlg_user.h"
#include "views/multi_gas/dlg_gx900_msg.h"

namespace {

using Log = std::vector<std::string>;
constexpr char kSerial[] = "SN0000000001";

// The prompts in one ordered log with the parent's calls: "box info <text>", "check <title>|<text>".
class LoggingPrompt : public FakePrompt {
 public:
  explicit LoggingPrompt(Log& log) : log_(log) {}
  Answer ShowMessage(QWidget*, const QString& text, Icon icon, Buttons, std::optional<Answer> = std::nullopt) override {
    const char* kind = icon == Icon::kError ? "error " : icon == Icon::kInformation ? "info " : "";
    log_.push_back("box " + std::string(kind) + text.toStdString());
    return Answer::kOk;
  }
  int RunModal(QDialog& dialog) override {
    auto* message = dynamic_cast<CDlgGX900Msg*>(&dialog);
    if (message == nullptr) return FakePrompt::RunModal(dialog);
    EXPECT_EQ(message->Timeout(), 1500);
    log_.push_back("check " + message->StoredTitle() + "|" + message->StoredText());
    // The user typing on while the notice shows: the keys reach the notice.
    const QString typed = std::exchange(typedWhileShown, {});
    for (const QChar c : typed) QTest::keyClick(&dialog, c.toLatin1());
    return QDialog::Accepted;
  }

  QString typedWhileShown;

 private:
  Log& log_;
};

// Types text key by key; QTest knows no keys for characters beyond ASCII.
void TypeText(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(target, c.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }
}

UserRecord Row(const char* name, const char* id, int deviceModel = 1, const char* serial = kSerial) {
  UserRecord r = ::Row(name, id, serial, static_cast<std::int16_t>(CDlgUser::ProductModelOf(deviceModel)));
  r.deviceKind = static_cast<std::int16_t>(deviceModel);
  return r;
}

class DlgUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(connection.Open());
  }

  CDlgUser::Services Services() {
    UserDialog::Parent calls;
    calls.requestCurrentUser = [this](UserDialog& asking) {
      log.push_back("request");
      asking.SetCurrentUser(currentName, currentId);
    };
    calls.usersChanged = [this](bool deleted) { log.push_back(deleted ? "changed deleted" : "changed"); };
    return {&prompt, std::make_unique<SqliteUserTable>(connection), nullptr, std::move(calls)};
  }
  CDlgUser& Open(const UserRecord& record) { return Show(std::make_unique<CDlgUser>(record, Services())); }
  CDlgUser& OpenNameOnly(const char* current, const char* reference) {
    return Show(std::make_unique<CDlgUser>(kSerial, current, reference, 7, Services()));
  }
  CDlgUser& Show(std::unique_ptr<CDlgUser> made) {
    dialog = std::move(made);
    dialog->show();
    WaitForQueuedCalls();
    log.clear();
    return *dialog;
  }

  void Store(const UserRecord& r) { ASSERT_TRUE(SqliteUserTable(connection).Insert(r)); }
  // The ids (named) or names (name-only) stored for the instrument under the product model.
  std::vector<std::string> Stored(int productModel, bool withIds = true) {
    SqliteUserTable table(connection);
    std::vector<std::string> out;
    const bool ok = withIds ? table.SelectWithIdOrderByName(static_cast<std::int16_t>(productModel), kSerial)
                            : table.SelectWithoutIdOrderByName(static_cast<std::int16_t>(productModel), kSerial);
    EXPECT_TRUE(ok);
    for (int i = 0; i < table.GetCount(); ++i) {
      const UserRecord r = table.GetAt(i);
      out.push_back(withIds ? std::string(r.userName.data()) + "/" + r.userId.data() : r.userName.data());
    }
    return out;
  }
  void Sql(const std::string& statement) {
    int rc = -1;
    const std::string out = RunCommand("sqlite3 " + connection.File().string() + " \"" + statement + "\" 2>&1", &rc);
    ASSERT_EQ(rc, 0) << out;
  }

  template <class T = QWidget>
  T* Id(int id) {
    return FindById<T>(dialog.get(), id);
  }
  QLineEdit* NameEdit() { return Id<QLineEdit>(CDlgUser::kNameEditId); }
  QComboBox* List() { return Id<QComboBox>(CDlgUser::kUserListId); }
  // Typing as a user does: the name edit gets the focus first.
  void TypeName(const QString& text) {
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(NameEdit(), &focus);
    NameEdit()->selectAll();
    if (text.isEmpty()) QTest::keyClick(NameEdit(), Qt::Key_Delete);
    TypeText(NameEdit(), text);
  }
  void TypeInList(const QString& text) {
    QLineEdit* edit = List()->lineEdit();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
  }
  void ChooseRow(const QString& text) {
    const int index = List()->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    List()->setCurrentIndex(index);
    emit List()->activated(index);
    WaitForQueuedCalls();
  }
  void Click(int id) {
    auto* button = Id<QPushButton>(id);
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
  }
  // Add, Update, Delete enabled, and Import visible and enabled, as "AUD-"-like flags.
  std::string Buttons() {
    std::string flags;
    flags += Id<QPushButton>(CDlgUser::kAddId)->isEnabled() ? 'A' : '-';
    flags += Id<QPushButton>(CDlgUser::kUpdateId)->isEnabled() ? 'U' : '-';
    flags += Id<QPushButton>(CDlgUser::kDeleteId)->isEnabled() ? 'D' : '-';
    auto* import = Id<QPushButton>(CDlgUser::kImportId);
    flags += import->isVisibleTo(dialog.get()) ? (import->isEnabled() ? 'I' : 'i') : '-';
    return flags;
  }
  Log Take() {
    Log taken;
    taken.swap(log);
    return taken;
  }

  TempDir dir;
  UserDbConnection connection{dir.path() / UserDbConnection::kFileName};
  Log log;
  LoggingPrompt prompt{log};
  std::string currentName = "BOSS";
  std::string currentId = "0000000001";
  std::unique_ptr<CDlgUser> dialog;
};

// ---- named users ----

TEST_F(DlgUserTest, NamedUsersAddUpdateAndDeleteForEachModel) {
  for (const int model : {1, 6, 8}) {
    SCOPED_TRACE(model);
    const int product = CDlgUser::ProductModelOf(model);
    Sql("DELETE FROM \\\"User\\\"");
    Open(Row("BOSS", "0000000001", model));
    EXPECT_EQ(Buttons(), "--D-");

    // Add of 123 stores and shows 0000000123; the notice waits for the current event.
    TypeName("anna");
    EXPECT_EQ(NameEdit()->text(), "ANNA");
    TypeInList("123");
    Take();
    Click(CDlgUser::kAddId);
    EXPECT_EQ(Take(), (Log{"request", "box info Successfully added user."}));
    WaitForQueuedCalls();
    EXPECT_EQ(Take(), (Log{"changed"}));
    EXPECT_EQ(Stored(product), (std::vector<std::string>{"ANNA/0000000123"}));
    EXPECT_EQ(List()->currentText(), "0000000123");
    EXPECT_EQ(List()->currentIndex(), 0);
    EXPECT_EQ(Buttons(), "--D-");

    // Delete looks the id up as the list shows it: 123 is not stored.
    List()->setEditText("123");
    Take();
    Click(CDlgUser::kDeleteId);
    EXPECT_EQ(Take(), (Log{"request", "box error The user does not exist!"}));

    // Choosing the row shows the padded id and its name: then Delete works, the notice
    // follows the box at once.
    ChooseRow("0000000123");
    EXPECT_EQ(NameEdit()->text(), "ANNA");
    EXPECT_STREQ(dialog->SelectedUser().userId.data(), "0000000123");
    Take();
    Click(CDlgUser::kDeleteId);
    EXPECT_EQ(Take(), (Log{"request", "box info Deleted user successfully.", "changed deleted"}));
    EXPECT_TRUE(Stored(product).empty());
    EXPECT_TRUE(NameEdit()->text().isEmpty());
    EXPECT_EQ(Buttons(), "----");

    // Update renames the chosen user and stores the id as typed.
    Store(Row("BERT", "0000000007", model));
    Store(Row("CARL", "0000000008", model));
    Open(Row("BOSS", "0000000001", model));
    ChooseRow("0000000007");
    TypeName("BART");
    TypeInList("77");
    EXPECT_EQ(Buttons(), "AU--");
    Take();
    Click(CDlgUser::kUpdateId);
    EXPECT_EQ(Take(), (Log{"box info Update user succeeded."}));
    WaitForQueuedCalls();
    EXPECT_EQ(Take(), (Log{"changed"}));
    EXPECT_EQ(Stored(product), (std::vector<std::string>{"BART/77", "CARL/0000000008"}));
    EXPECT_EQ(List()->currentText(), "77");
    EXPECT_EQ(Buttons(), "--D-");

    // An Update to a pair that exists does nothing and says nothing.
    ChooseRow("0000000008");
    TypeName("BART");
    TypeInList("77");
    Take();
    Click(CDlgUser::kUpdateId);
    WaitForQueuedCalls();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Stored(product), (std::vector<std::string>{"BART/77", "CARL/0000000008"}));
  }
}

TEST_F(DlgUserTest, NamedInputRules) {
  struct Case {
    const char* name;
    const char* id;
    const char* outcome;  // the last prompt of Add
    bool stored;
  };
  const Case cases[] = {
      {"ABCDEFGH", "1234567890", "box info Successfully added user.", true},
      {"ABCDEFGHI", "1", "check Check user name|The User name length must be less than 8.", false},
      {"ABC", "12345678901", "check Check user ID|The User ID length must be less than 10.", false},
      {"", "1", "check Check user name|The User name is empty.", false},
      {"ABC", "", "check Check user ID|The User ID is empty.", false},
      {"ABC", "12a", "check Check user ID|The User ID must be digital", false},
      {"AB-C", "1", "check Check user name|The field must digital or upper case.", false},
      // An accented capital passes while typing but not at Add.
      {"\xC3\x89MILE", "2", "check Check user name|The field must digital or upper case.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string("/") + c.id);
    Sql("DELETE FROM \\\"User\\\"");
    Open(Row("BOSS", "0000000001"));
    NameEdit()->setText(QString::fromUtf8(c.name));
    List()->setEditText(QString::fromUtf8(c.id));
    // The rules of Add itself, whatever typing left the buttons at.
    Id<QPushButton>(CDlgUser::kAddId)->setEnabled(true);
    Take();
    Click(CDlgUser::kAddId);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.outcome);
    EXPECT_EQ(Stored(1).size(), c.stored ? 1u : 0u);
    // The typed texts stay.
    EXPECT_EQ(NameEdit()->text(), QString::fromUtf8(c.name));
  }

  // While typing: a lower-case letter shows as a capital, a ninth character and a character
  // other than a capital or digit are refused at once, an accented capital passes; in the list
  // an eleventh digit and a letter.
  Open(Row("BOSS", "0000000001"));
  const struct {
    bool inList;
    const char* typed;
    Log messages;
  } typing[] = {
      {false, "abc1", {}},
      {false, "\xC3\xA9", {}},
      {false, "ABCDEFGHI", {"check Check user name|The User name length must be less than 8."}},
      {false, "AB-", {"check Check user name|The field must digital or upper case."}},
      {true, "12345678901", {"check Check user ID|The User ID length must be less than 10."}},
      {true, "1x", {"check Check user ID|The User ID must be digital"}},
  };
  for (const auto& t : typing) {
    SCOPED_TRACE(t.typed);
    Take();
    t.inList ? TypeInList(QString::fromUtf8(t.typed)) : TypeName(QString::fromUtf8(t.typed));
    Log checks;
    for (const std::string& entry : Take()) {
      if (entry.rfind("check", 0) == 0) checks.push_back(entry);
    }
    EXPECT_EQ(checks, t.messages);
  }
  TypeName("abc1");
  EXPECT_EQ(NameEdit()->text(), "ABC1");
  // What is typed while the notice of a refused character shows goes on into the name, with
  // no second notice; the next change is checked again.
  prompt.typedWhileShown = "2x";
  Take();
  TypeName("tech-");
  EXPECT_EQ(NameEdit()->text(), "TECH-2X");
  EXPECT_EQ(Take(), (Log{"check Check user name|The field must digital or upper case."}));
  TypeText(NameEdit(), "3");
  EXPECT_EQ(NameEdit()->text(), "TECH-2X3");
  EXPECT_EQ(Take(), (Log{"check Check user name|The field must digital or upper case."}));
  TypeName("\xC3\xA9");
  EXPECT_EQ(NameEdit()->text(), QString::fromUtf8("\xC3\x89"));
}

TEST_F(DlgUserTest, TheInstrumentsCurrentUserIsNeitherAddedNorDeleted) {
  struct Case {
    int model;
    const char* name;  // added with the id 123 while the instrument's user is BOSS/0000000123
    bool guarded;
  };
  for (const Case c : {Case{1, "ANNA", true}, Case{6, "BOSS", true}, Case{6, "ANNA", false}, Case{8, "BOSS", true},
                       Case{8, "ANNA", false}}) {
    SCOPED_TRACE(std::to_string(c.model) + c.name);
    Sql("DELETE FROM \\\"User\\\"");
    currentId = "0000000123";
    Open(Row("BOSS", "0000000123", c.model));
    TypeName(c.name);
    TypeInList("123");
    Take();
    Click(CDlgUser::kAddId);
    WaitForQueuedCalls();
    // The parent has answered before the guard ran.
    const Log guarded{"request", "box info Unable to operate the current instrument user!"};
    if (c.guarded) {
      EXPECT_EQ(Take(), guarded);
      EXPECT_TRUE(Stored(CDlgUser::ProductModelOf(c.model)).empty());
    } else {
      EXPECT_EQ(Take(), (Log{"request", "box info Successfully added user.", "changed"}));
    }
    // Delete of the current user, stored behind the dialog's back.
    if (c.guarded) Store(Row(c.name, "0000000123", c.model));
    List()->setEditText("0000000123");
    TypeName(c.name);
    Take();
    Click(CDlgUser::kDeleteId);
    EXPECT_EQ(Take().back(), c.guarded ? guarded.back() : "changed deleted");
  }
}

TEST_F(DlgUserTest, RefusedStatementsAreReported) {
  Store(Row("BERT", "0000000007"));
  Sql("CREATE TRIGGER refuse_update BEFORE UPDATE ON \\\"User\\\" BEGIN SELECT RAISE(ABORT, 'read only'); END;"
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON \\\"User\\\" BEGIN SELECT RAISE(ABORT, 'read only'); END;"
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON \\\"User\\\" BEGIN SELECT RAISE(ABORT, 'read only'); END;");
  Open(Row("BOSS", "0000000001"));
  ChooseRow("0000000007");
  TypeName("BART");
  Take();
  Click(CDlgUser::kUpdateId);
  EXPECT_EQ(Take(), (Log{"box error Failed to add user!"}));
  EXPECT_EQ(Buttons(), "AU--");

  TypeName("ANNA");
  TypeInList("5");
  Take();
  Click(CDlgUser::kAddId);
  EXPECT_EQ(Take(), (Log{"request", "box error Failed to add user!"}));
  EXPECT_EQ(Buttons(), "AU--");

  List()->setEditText("0000000007");
  TypeName("BERT");
  Take();
  Click(CDlgUser::kDeleteId);
  EXPECT_EQ(Take(), (Log{"request", "box error Failed to delete user!"}));
  EXPECT_EQ(Buttons(), "AUD-");
  WaitForQueuedCalls();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(Stored(1), (std::vector<std::string>{"BERT/0000000007"}));
}

// ---- name-only users ----

TEST_F(DlgUserTest, NameOnlyUsers) {
  Store(Row("Reference", "", 7));
  Store(Row("Other", "", 7));
  OpenNameOnly("Reference", "Reference");
  EXPECT_EQ(List()->currentText(), "Reference");
  EXPECT_FALSE(NameEdit()->isVisibleTo(dialog.get()));
  EXPECT_FALSE(Id(CDlgUser::kNameLabelId)->isVisibleTo(dialog.get()));
  EXPECT_EQ(Id<QLabel>(CDlgUser::kListLabelId)->text(), "User Name:");
  EXPECT_EQ(Buttons(), "A--I");

  // The reference user's row disables Delete; another row enables it; typing an existing name
  // enables it again.
  ChooseRow("Other");
  EXPECT_EQ(Buttons(), "--DI");
  ChooseRow("Reference");
  EXPECT_EQ(Buttons(), "---I");
  TypeInList("Refer");
  EXPECT_EQ(Buttons(), "A--I");
  TypeInList("Reference");
  EXPECT_EQ(Buttons(), "--DI");

  // 19 characters pass Add and Delete; typing the 19th is refused while typing.
  const QString nineteen(19, QLatin1Char('n'));
  Take();
  TypeInList(nineteen);
  EXPECT_EQ(Take().back(), "check Check user name|The User ID length must be less than 19.");
  List()->setEditText(nineteen);
  Click(CDlgUser::kAddId);
  EXPECT_EQ(Take(), (Log{"box info Successfully added user."}));
  WaitForQueuedCalls();
  EXPECT_EQ(Take(), (Log{"changed"}));
  EXPECT_EQ(List()->currentText(), nineteen);
  EXPECT_EQ(Stored(11, false), (std::vector<std::string>{"Other", "Reference", nineteen.toStdString()}));
  EXPECT_EQ(Buttons(), "--DI");

  List()->setEditText(nineteen + QLatin1Char('n'));
  Click(CDlgUser::kDeleteId);
  EXPECT_EQ(Take(), (Log{"check Check user name|The User name length must be less than 19."}));
  List()->setEditText(QStringLiteral("  ") + nineteen);
  Click(CDlgUser::kDeleteId);
  EXPECT_EQ(Take(), (Log{"box info Deleted user successfully.", "changed deleted"}));
  EXPECT_EQ(Stored(11, false), (std::vector<std::string>{"Other", "Reference"}));

  // Adding a stored name, deleting an unknown one, an empty name.
  List()->setEditText("Other");
  Id<QPushButton>(CDlgUser::kAddId)->setEnabled(true);
  Click(CDlgUser::kAddId);
  EXPECT_EQ(Take(), (Log{"box error The user name exists in database."}));
  List()->setEditText("Nobody");
  Click(CDlgUser::kDeleteId);
  EXPECT_EQ(Take(), (Log{"box error The user does not exist!"}));
  List()->setEditText(" ");
  Click(CDlgUser::kDeleteId);
  EXPECT_EQ(Take(), (Log{"check Check user name|The User name is empty."}));
}

// ---- other models, keys, states ----

TEST_F(DlgUserTest, OtherModelsListNothingAndChangeNothing) {
  for (const int model : {2, 3, 4, 5, 9}) {
    SCOPED_TRACE(model);
    Sql("DELETE FROM \\\"User\\\"");
    Store(Row("BERT", "0000000007", model));
    Open(Row("BOSS", "0000000001", model));
    // Model 9 lists like 6 and 8.
    EXPECT_EQ(List()->count(), model == 9 ? 1 : 0);
    EXPECT_EQ(Buttons(), model == 9 ? "--D-" : "A-D-");
    NameEdit()->setText("ANNA");
    List()->setEditText("5");
    // Even pressed when enabled, they change nothing.
    for (const int button : {CDlgUser::kAddId, CDlgUser::kUpdateId, CDlgUser::kDeleteId}) {
      Id<QPushButton>(button)->setEnabled(true);
    }
    for (const int button : {CDlgUser::kAddId, CDlgUser::kUpdateId, CDlgUser::kDeleteId}) Click(button);
    List()->setEditText("0000000007");
    Id<QPushButton>(CDlgUser::kDeleteId)->setEnabled(true);
    Click(CDlgUser::kDeleteId);
    WaitForQueuedCalls();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Stored(CDlgUser::ProductModelOf(model)), (std::vector<std::string>{"BERT/0000000007"}));
  }
}

TEST_F(DlgUserTest, EnterAndEscapeLeaveTheDialogOpen) {
  Open(Row("BOSS", "0000000001"));
  for (QWidget* target : {static_cast<QWidget*>(dialog.get()), static_cast<QWidget*>(NameEdit()),
                          static_cast<QWidget*>(List()->lineEdit()), Id(CDlgUser::kExitId)}) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(target, key);
      WaitForQueuedCalls();
      EXPECT_TRUE(dialog->isVisible()) << target->objectName().toStdString() << " " << key;
    }
  }
  EXPECT_TRUE(log.empty());
  Click(CDlgUser::kExitId);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(DlgUserTest, OpeningSelectsTheCallersUserAndModel) {
  Store(Row("ANNA", "0000000003", 6));
  Store(Row("BOSS", "0000000001", 6));
  Store(Row("BOSS", "0000000002", 6));
  struct Case {
    UserRecord record;
    int index;
    int model;
  };
  // Model 1 matches the id only and selects nothing without a match; 6 and 8 match name and id
  // and keep the first row otherwise.
  for (const Case& c : {Case{Row("X", "0000000002", 1), -1, 0}, Case{Row("BOSS", "0000000002", 6), 2, 3},
                        Case{Row("BOSS", "0000000009", 6), 0, 3}}) {
    if (c.record.deviceKind == 1) Store(Row("ZED", "0000000002", 1));
    Open(c.record);
    EXPECT_EQ(List()->currentIndex(), c.record.deviceKind == 1 ? 0 : c.index);
    EXPECT_EQ(Id<QComboBox>(CDlgUser::kModelListId)->currentIndex(), c.model);
    EXPECT_FALSE(Id(CDlgUser::kModelListId)->isEnabled());
    EXPECT_EQ(NameEdit()->text().toStdString(), c.record.userName.data());
  }
  Open(Row("X", "0000000077", 1));
  EXPECT_EQ(List()->currentIndex(), -1);
  EXPECT_EQ(CDlgUser::FindDeviceModelIndex(12), 8);
  EXPECT_EQ(CDlgUser::FindDeviceModelIndex(9), 255);
  EXPECT_EQ(CDlgUser::GetDeviceModelCount(), 9);
}

TEST_F(DlgUserTest, ControlsLayoutAndLook) {
  Store(Row("ANNA", "0000000003"));
  Open(Row("ANNA", "0000000003"));
  for (const int id : {1393, 1264, 1266, 1265, 1485, 1429, 1190, 1430, 1276, 1267, 1268, 1269, 1272, 1275}) {
    EXPECT_TRUE(HasId(dialog.get(), id)) << id;
  }
  EXPECT_EQ(dialog->windowTitle(), "User Management");
  EXPECT_EQ(Id<QLabel>(CDlgUser::kHeadingId)->text(), "Manage Device Users");
  EXPECT_FALSE(Id(CDlgUser::kSerialEditId)->isVisibleTo(dialog.get()));
  EXPECT_EQ(Id<QLineEdit>(CDlgUser::kSerialEditId)->text(), kSerial);
  EXPECT_EQ(Id<QLabel>(CDlgUser::kListLabelId)->buddy(), List());
  RenderPage(dialog.get(), "user_dialog_named");
  const QSize larger = dialog->size() + QSize(200, 120);
  RenderPage(dialog.get(), "user_dialog_named_large", larger);
  EXPECT_GE(List()->width(), 150);
  // Half again as large a font, as at 144 dpi: the dialog grows with it.
  QFont larger_font = dialog->font();
  larger_font.setPointSizeF(larger_font.pointSizeF() * 1.5);
  dialog->setFont(larger_font);
  RenderPage(dialog.get(), "user_dialog_named_144dpi");
  EXPECT_GE(Id(CDlgUser::kUpdateId)->width(), Id(CDlgUser::kUpdateId)->sizeHint().width());

  Store(Row("Alexandra Konstanti", "", 7));
  OpenNameOnly("Alexandra Konstanti", "Somebody");
  EXPECT_EQ(Buttons(), "A-DI");
  RenderPage(dialog.get(), "user_dialog_name_only");
}

// ---- import ----

TEST_F(DlgUserTest, ImportOfWorkbooks) {
  OpenNameOnly("", "");
  const QString xlsx = QString::fromStdString(GeneratedWorkbook("users.xlsx").string());
  prompt.ExpectOpenFile(xlsx);
  Click(CDlgUser::kImportId);
  // Booleans and errors are named one by one, then the notice waits for the current event.
  const Log dataTypeErrors(4, "box Data type error!");
  Log expected = dataTypeErrors;
  expected.push_back("box Import Users succeeded!");
  EXPECT_EQ(Take(), expected);
  WaitForQueuedCalls();
  EXPECT_EQ(Take(), (Log{"changed"}));
  EXPECT_EQ(Stored(11, false),
            (std::vector<std::string>{"Alexandra Konstantinopoulou", "Alice", "Bob", "Carol", "Zo\xEB"}));
  EXPECT_EQ(prompt.prompts.back().filters, "Configuration Files (*.xls);;All Files (*.*)");
  // The dialog's list waits for its next reload.
  EXPECT_EQ(List()->count(), 0);

  // Again: nothing new.
  prompt.ExpectOpenFile(xlsx);
  Click(CDlgUser::kImportId);
  WaitForQueuedCalls();
  EXPECT_EQ(Take().size(), 6u);
  EXPECT_EQ(Stored(11, false).size(), 5u);

  // The binary format, a cancelled choice, a damaged file.
  prompt.ExpectOpenFile(QString::fromStdString(GeneratedWorkbook("range.xls").string()));
  Click(CDlgUser::kImportId);
  WaitForQueuedCalls();
  EXPECT_EQ(Take(), (Log{"box Import Users succeeded!", "changed"}));
  EXPECT_EQ(Stored(11, false).size(), 13u);  // R3 .. R10 of a range that starts in row 3

  prompt.ExpectOpenFile(QString());
  Click(CDlgUser::kImportId);
  WaitForQueuedCalls();
  EXPECT_TRUE(log.empty());

  // Files the reader opened but could not read are named as such; a file that could not be
  // opened at all is named as that.
  const std::filesystem::path garbled = dir.path() / "garbled.xlsx";
  std::ofstream(garbled) << "PK\x03\x04 not a workbook";
  const std::filesystem::path cut = dir.path() / "cut.xlsx";
  {
    std::ifstream whole(GeneratedWorkbook("users.xlsx"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  const std::string notAWorkbook =
      "box error The file is damaged, protected by a password, or not an Excel workbook (.xls or .xlsx), so no "
      "user was imported: ";
  const struct {
    std::filesystem::path file;
    std::string box;
  } refused[] = {
      {garbled, notAWorkbook},
      {cut, notAWorkbook},
      {TestSourceDir() / "fixtures/workbooks/xls-overread-5632.xls", notAWorkbook},
      {TestSourceDir() / "fixtures/workbooks/xls-overread-65535.xls", notAWorkbook},
      {GeneratedWorkbook("encrypted.xlsx"), notAWorkbook},
      {dir.path() / "none.xlsx", "box error Failed to open file: "},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.file.string());
    prompt.ExpectOpenFile(QString::fromStdString(r.file.string()));
    Click(CDlgUser::kImportId);
    WaitForQueuedCalls();
    EXPECT_EQ(Take(), (Log{r.box + r.file.string()}));
  }
  EXPECT_EQ(Stored(11, false).size(), 13u);
  EXPECT_TRUE(prompt.Done());
}

TEST_F(DlgUserTest, ImportWhoseInsertsFailSaysSo) {
  Store(Row("Alice", "", 7));
  Sql("CREATE TRIGGER refuse_bob BEFORE INSERT ON \\\"User\\\" WHEN NEW.UserName = 'Bob' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  OpenNameOnly("", "");
  prompt.ExpectOpenFile(QString::fromStdString(GeneratedWorkbook("users.xls").string()));
  Click(CDlgUser::kImportId);
  WaitForQueuedCalls();
  EXPECT_EQ(Take(), (Log{"box error Failed to add user!", "changed"}));
  // What went in stays.
  EXPECT_EQ(Stored(11, false), (std::vector<std::string>{"Alice", "Zo\xEB"}));
}

// ---- the factory ----

// The factory the program installs: model 7 opens the name-only form on the record's name, the
// others the record form; the dialog runs through the prompt.
TEST_F(DlgUserTest, FactoryPicksTheFormByDeviceModel) {
  Store(Row("Anna", "", 7));
  Store(Row("ANNA", "0000000003", 6));
  const UserDialogFactory factory =
      CDlgUser::Factory(prompt, [this] { return std::make_unique<SqliteUserTable>(connection); });
  struct Case {
    UserRecord record;
    int productModel;
    const char* listText;
    const char* buttons;
  };
  for (const Case& c : {Case{Row("Anna", "", 7), 11, "Anna", "A--I"},
                        Case{Row("ANNA", "0000000003", 6), 11, "0000000003", "--D-"}}) {
    SCOPED_TRACE(c.record.deviceKind);
    std::unique_ptr<UserDialog> made = factory(c.record, nullptr, Services().parentCalls);
    dialog.reset(dynamic_cast<CDlgUser*>(made.release()));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->DeviceModel(), c.record.deviceKind);
    EXPECT_EQ(dialog->ProductModel(), c.productModel);
    bool shown = false;
    prompt.ExpectModal([&](QDialog& running) {
      shown = &running == dialog.get();
      EXPECT_EQ(List()->currentText(), c.listText);
      EXPECT_EQ(Buttons(), c.buttons);
    });
    dialog->Run();
    EXPECT_TRUE(shown);
  }
}

}  // namespace

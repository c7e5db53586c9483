// The user table on a real SQLite file: selections and their order, the existence checks, the
// deletes and the three update conditions, texts that look like SQL, reading of values the
// program never writes, failures, the sqlite3 shell on the same file, and threads.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "support/glog_capture.h"
#include "support/recording_error_sink.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

// Drives SqliteUserTable through its public calls and checks the outcome from a second side,
// either a fresh reader on the same connection or the sqlite3 shell on the same file. Put and Rec
// build fixed-width records, Store inserts them, and Rows turns the current selection into
// "id:name" strings that can be compared in order. The first fixture opens its own connection on a
// temporary file. The second points the data root at a temporary directory and uses tables built
// without a connection, which share the process-wide one, so that connection has to be reset
// around each test.
template <std::size_t N>
void Put(std::array<char, N>& field, const std::string& text) {
  // Filling first and copying at most N - 1 bytes leaves a terminator in the last byte whatever
  // the length, so a 12-character text put in a char[8] keeps 7 characters.
  field.fill('\0');
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

// The default serial number and product model are the pair that All selects by default, so a test
// names them only for a row that should fall outside that selection.
UserRecord Rec(const std::string& id, const std::string& name, const std::string& sn = "SN0001",
               std::int16_t productModel = 1) {
  UserRecord r;
  Put(r.userId, id);
  Put(r.userName, name);
  Put(r.instrumentSn, sn);
  r.productModel = productModel;
  return r;
}

std::string Text(const char* field) { return field; }

// "id:name" of every row of the selection, read the way the searches read it.
std::vector<std::string> Rows(UserTable& table) {
  std::vector<std::string> rows;
  // The count drives the loop, not the result of MoveNext. Without a selection it is -1, the loop
  // does not run and the result is empty, just as for a selection of no rows; tests that care
  // about the difference check GetCount.
  const int count = table.GetCount();
  // Starting from the first row makes the result independent of where earlier reads left the
  // cursor.
  table.MoveFirst();
  for (int i = 0; i < count; ++i) {
    const UserRecord r = table.ReadCurrent();
    rows.push_back(Text(r.userId.data()) + ":" + Text(r.userName.data()));
    table.MoveNext();
  }
  return rows;
}

class UserTableTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can rely on an open
  // connection.
  void SetUp() override { ASSERT_TRUE(connection.Open()); }

  // ASSERT_TRUE returns from Store alone, not from the calling test, which then carries on with
  // fewer rows and a failure already recorded.
  void Store(std::initializer_list<UserRecord> records) {
    for (const UserRecord& r : records) ASSERT_TRUE(table.Insert(r));
  }
  // The SQL sits inside double quotes on the command line, which is why callers write \\\"User\\\"
  // to hand sqlite3 a quoted table name. Error output is merged into the returned text, so
  // comparing with "" also proves that sqlite3 complained about nothing.
  std::string Shell(const std::string& sql, int* rc = nullptr) {
    return RunCommand("sqlite3 " + connection.File().string() + " \"" + sql + "\" 2>&1", rc);
  }
  // A separate reader leaves the selection and count of the fixture's own table alone. The check
  // is EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  std::vector<std::string> All(std::int16_t productModel = 1, const char* sn = "SN0001") {
    SqliteUserTable reader(connection);
    EXPECT_TRUE(reader.SelectOrderById(productModel, sn));
    return Rows(reader);
  }

  // The order of these members matters: the connection takes its path from the directory and the
  // table is built on the connection. Destruction runs in reverse, so the directory goes last.
  TempDir dir;
  UserDbConnection connection{dir.path() / UserDbConnection::kFileName};
  SqliteUserTable table{connection};
};

TEST_F(UserTableTest, SelectionsFilterAndOrderAsText) {
  Store({Rec("9", "Nine"), Rec("10", "Ten"), Rec("2", "Two"), Rec("", "Bob"), Rec("", "Al"),
         Rec("7", "Other", "SN0002"), Rec("8", "OtherModel", "SN0001", 11)});
  EXPECT_EQ(table.GetCount(), -1);  // an insert returns no rows

  // Ids compare as text, so "10" comes before "2" and "9". The two empty ids tie and are expected
  // in insertion order, Bob before Al. The SN0002 row and the model 11 row are filtered out.
  ASSERT_TRUE(table.SelectOrderById(1, "SN0001"));
  EXPECT_EQ(Rows(table), (std::vector<std::string>{":Bob", ":Al", "10:Ten", "2:Two", "9:Nine"}));

  // Rows without an id hold the empty text, not NULL, so they are listed with the others.
  ASSERT_TRUE(table.SelectWithIdOrderByName(1, "SN0001"));
  EXPECT_EQ(Rows(table), (std::vector<std::string>{":Al", ":Bob", "9:Nine", "10:Ten", "2:Two"}));

  ASSERT_TRUE(table.SelectWithoutIdOrderByName(1, "SN0001"));
  EXPECT_EQ(Rows(table), (std::vector<std::string>{":Al", ":Bob"}));

  // A selection that matches nothing still succeeds and counts 0, unlike the -1 that means there
  // is no selection.
  ASSERT_TRUE(table.SelectOrderById(1, "NOSUCH"));
  EXPECT_EQ(table.GetCount(), 0);
}

TEST_F(UserTableTest, ReadingPastTheEndGivesEmptyTextsAndModelZero) {
  Store({Rec("1", "A"), Rec("2", "B")});
  // The product model tells two kinds of empty record apart: 255 when there is no selection, 0
  // when the index lies past the last row of one.
  EXPECT_EQ(Text(table.GetAt(0).userName.data()), "");  // no selection yet
  EXPECT_EQ(table.GetAt(0).productModel, 255);
  EXPECT_FALSE(table.MoveNext());

  ASSERT_TRUE(table.SelectOrderById(1, "SN0001"));
  EXPECT_EQ(Text(table.GetAt(1).userName.data()), "B");
  EXPECT_EQ(Text(table.GetAt(0).userName.data()), "A");  // repositions from the first row
  // With two rows stored, 2 is the first index past the end and 5 lies well beyond it.
  for (int index : {2, 5}) {
    const UserRecord end = table.GetAt(index);
    EXPECT_EQ(Text(end.userName.data()), "");
    EXPECT_EQ(end.productModel, 0);
  }
  EXPECT_FALSE(table.MoveNext());
}

// Each row: the rows stored, the probe, and what each check says.
struct ExistsCase {
  const char* name;
  UserRecord probe;
  // The expected results of ExistsExact, ExistsById and ExistsByNameWithoutId, in that order.
  bool exact, byId, byNameWithoutId;
};

TEST_F(UserTableTest, ExistenceChecks) {
  // The third row, with neither id nor name, is what makes ExistsByNameWithoutId true for the
  // probe ("0001", ""): that check ignores the probe's id and finds the stored empty name. Model
  // 11 has no such row, so the probe ("0002", "") gets false there.
  Store({Rec("0001", "Ann"), Rec("", "Bob"), Rec("", ""), Rec("0002", "Cy", "SN0001", 11)});
  // ExistsById compares the name as well unless the probe's name is empty: ("0001", "Zed") is not
  // found, ("0001", "") is. ExistsExact takes an empty name literally and so rejects ("0001", "").
  const ExistsCase cases[] = {
      {"id and name", Rec("0001", "Ann"), true, true, false},
      {"id, other name", Rec("0001", "Zed"), false, false, false},
      {"id, empty name matches any name", Rec("0001", ""), false, true, true},
      {"name without id", Rec("", "Bob"), true, true, true},
      {"empty name without id", Rec("", ""), true, true, true},
      {"named user is not a user without id", Rec("", "Ann"), false, false, false},
      {"other serial number", Rec("0001", "Ann", "SN0009"), false, false, false},
      {"other product model", Rec("0001", "Ann", "SN0001", 11), false, false, false},
      {"product model 11", Rec("0002", "", "SN0001", 11), false, true, false},
  };
  for (const ExistsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.ExistsExact(c.probe), c.exact);
    EXPECT_EQ(table.ExistsById(c.probe), c.byId);
    EXPECT_EQ(table.ExistsByNameWithoutId(c.probe), c.byNameWithoutId);
  }
  // The row an existence check found stays readable.
  ASSERT_TRUE(table.ExistsById(Rec("0001", "")));
  EXPECT_EQ(table.GetCount(), 1);
  EXPECT_EQ(Text(table.ReadCurrent().userName.data()), "Ann");
}

TEST_F(UserTableTest, Deletes) {
  Store({Rec("0001", "Ann"), Rec("", "Ann"), Rec("0003", "Cy"), Rec("", "Dee")});
  // The deletes report whether a row went. An unknown id gives false, and so does a known id with
  // the wrong name, so a stale record cannot remove somebody else's row.
  EXPECT_FALSE(table.DeleteById(Rec("0009", "Nobody")));
  EXPECT_FALSE(table.DeleteById(Rec("0001", "Zed")));
  EXPECT_EQ(All().size(), 4u);

  EXPECT_TRUE(table.DeleteById(Rec("0003", "Cy")));
  // A delete returns no rows, so even a successful one leaves the count at -1.
  EXPECT_EQ(table.GetCount(), -1);
  // Only the user without an id goes; the named user of the same name stays.
  EXPECT_TRUE(table.DeleteByName(Rec("", "Ann")));
  EXPECT_EQ(All(), (std::vector<std::string>{":Dee", "0001:Ann"}));
  // A name that only a named user carries is not deleted by name.
  EXPECT_FALSE(table.DeleteByName(Rec("", "Ann")));
  EXPECT_EQ(All().size(), 2u);
}

// Each row: the stored rows are {"0001","Ann"}, {"0002",""}, {"0003","Cy"} on the case's
// product model; the update and the rows afterwards.
struct UpdateCase {
  const char* name;
  std::int16_t productModel;
  UserRecord oldRecord, newRecord;
  // Listed in id order, as All returns them, so a changed id can move its row: 0001 renumbered to
  // 0011 ends up last.
  std::vector<std::string> after;
};

TEST_F(UserTableTest, UpdateConditions) {
  // The third and fourth cases ask for the same change, ("0003", "") to ("0033", "Cyd"). On model
  // 1 the empty old name matches the stored "Cy" and the row changes; on model 11 it is compared
  // literally and nothing happens. The last case shows that on model 11 it does match a stored
  // empty name.
  const UpdateCase cases[] = {
      {"by old name and id", 11, Rec("0001", "Ann", "SN0001", 11), Rec("0011", "Anne", "SN0001", 11),
       {"0002:", "0003:Cy", "0011:Anne"}},
      {"old name differs: nothing", 11, Rec("0001", "Zed", "SN0001", 11),
       Rec("0011", "Anne", "SN0001", 11), {"0001:Ann", "0002:", "0003:Cy"}},
      {"empty old name on model 1: any name", 1, Rec("0003", ""), Rec("0033", "Cyd"),
       {"0001:Ann", "0002:", "0033:Cyd"}},
      {"empty old name on model 11: only the empty name", 11, Rec("0003", "", "SN0001", 11),
       Rec("0033", "Cyd", "SN0001", 11), {"0001:Ann", "0002:", "0003:Cy"}},
      {"empty old name on model 11, empty stored name", 11, Rec("0002", "", "SN0001", 11),
       Rec("0022", "Di", "SN0001", 11), {"0001:Ann", "0003:Cy", "0022:Di"}},
  };
  for (const UpdateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one file, so the rows of the previous case have to go first.
    ASSERT_EQ(Shell("DELETE FROM \\\"User\\\""), "");
    Store({Rec("0001", "Ann", "SN0001", c.productModel), Rec("0002", "", "SN0001", c.productModel),
           Rec("0003", "Cy", "SN0001", c.productModel)});
    EXPECT_TRUE(table.Update(c.oldRecord, c.newRecord));  // ran, also when nothing matched
    // Update returns true even when no row matched, unlike the deletes, so only the rows
    // themselves show what it did.
    EXPECT_EQ(All(c.productModel), c.after);
  }
}

TEST_F(UserTableTest, TextsThatLookLikeSqlAreStoredAndFoundAsText) {
  const std::string names[] = {"O'Brien", "say \"hi\"", "x'); DROP TABLE \"User\";--", "%_*",
                               "a\\b"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const UserRecord r = Rec("", name, "SN'1");
    ASSERT_TRUE(table.Insert(r));
    EXPECT_TRUE(table.ExistsByNameWithoutId(r));
    EXPECT_EQ(Text(table.ReadCurrent().userName.data()), name);
  }
  ASSERT_TRUE(table.SelectWithoutIdOrderByName(1, "SN'1"));
  // The order is by character code, which puts the capital O before the small a.
  EXPECT_EQ(Rows(table), (std::vector<std::string>{":%_*", ":O'Brien", ":a\\b", ":say \"hi\"",
                                                   ":x'); DROP TABLE \"User\";--"}));
  // As a pattern, "%" would match all five names stored under this serial number.
  EXPECT_FALSE(table.ExistsByNameWithoutId(Rec("", "%", "SN'1")));  // no pattern matching
  EXPECT_EQ(Shell("SELECT count(*) FROM \\\"User\\\""), "5\n");
}

TEST_F(UserTableTest, ReadsWhatTheProgramNeverWrites) {
  int rc = -1;
  // Writing through the shell gets round the field widths that Insert's record imposes: a
  // 16-character serial number, 14 digits after two blanks, and a tab before 70 letters.
  Shell("INSERT INTO \\\"User\\\" VALUES "
        "('  12345678901234', '\t" + std::string(70, 'n') + "', 'SN00000000001234', 1),"
        "(NULL, NULL, 'SNX', 3), ('1', X'414243', 'SNX', 3)",
        &rc);
  ASSERT_EQ(rc, 0);

  // This argument is the first 14 characters of the stored serial number, so a comparison cut to
  // the record's 12 would wrongly match.
  ASSERT_TRUE(table.SelectOrderById(1, "SN000000000012"));  // the argument is bound whole
  EXPECT_EQ(table.GetCount(), 0);
  ASSERT_TRUE(table.SelectOrderById(1, "SN00000000001234"));
  ASSERT_EQ(table.GetCount(), 1);
  UserRecord r = table.ReadCurrent();
  // The blanks have to go before the cut; cutting to 10 first would leave just "12345678".
  EXPECT_EQ(Text(r.userId.data()), "1234567890");  // leading blanks dropped, cut to 10
  EXPECT_EQ(Text(r.userName.data()), std::string(63, 'n'));
  EXPECT_EQ(Text(r.instrumentSn.data()), "SN0000000000");
  EXPECT_EQ(r.productModel, 1);

  // NULL and a value that is not text read as empty texts.
  ASSERT_TRUE(table.SelectOrderById(3, "SNX"));
  ASSERT_EQ(table.GetCount(), 2);
  // SQLite sorts NULL ahead of any text, so the row of NULLs comes first.
  EXPECT_EQ(Rows(table), (std::vector<std::string>{":", "1:"}));
  ASSERT_TRUE(table.SelectWithIdOrderByName(3, "SNX"));  // a NULL id is not listed
  EXPECT_EQ(table.GetCount(), 1);
}

TEST_F(UserTableTest, TextsTurnBetweenTheLegacyCodePageAndUtf8) {
  ASSERT_TRUE(table.Insert(Rec("", "M\xFCller", "SN\xC4")));  // Windows-1252 u and A umlaut
  EXPECT_EQ(Shell("SELECT UserName || '|' || InstrumentSN FROM \\\"User\\\""),
            "M\xC3\xBCller|SN\xC3\x84\n");
  // The argument needs the same conversion as the stored text, or the single byte C4 would not
  // equal the stored pair C3 84.
  ASSERT_TRUE(table.SelectWithoutIdOrderByName(1, "SN\xC4"));
  ASSERT_EQ(table.GetCount(), 1);
  EXPECT_EQ(Text(table.ReadCurrent().userName.data()), "M\xFCller");
}

TEST_F(UserTableTest, TheShellAndTheProgramShareTheFile) {
  ASSERT_TRUE(table.Insert(Rec("0042", "Program", "SN0001", 14)));
  EXPECT_EQ(Shell("SELECT UserId, UserName, InstrumentSN, ProductModel FROM \\\"User\\\""),
            "0042|Program|SN0001|14\n");
  int rc = -1;
  Shell("INSERT INTO \\\"User\\\" VALUES ('0043', 'Shell', 'SN0001', 14)", &rc);
  ASSERT_EQ(rc, 0);
  // The connection was already open when the other process wrote, and the next selection sees the
  // new row without reopening.
  EXPECT_EQ(All(14), (std::vector<std::string>{"0042:Program", "0043:Shell"}));
  // The program made the table as the shell sees it.
  EXPECT_EQ(Shell("SELECT name || ' ' || type FROM pragma_table_info('User')"),
            "UserId TEXT\nUserName TEXT\nInstrumentSN TEXT\nProductModel INTEGER\n");
}

TEST_F(UserTableTest, AFailedStatementAffectsOnlyItsOwnCall) {
  GlogCapture log;
  // Dropping the table from outside makes the next statements fail while the connection itself
  // stays open.
  ASSERT_EQ(Shell("DROP TABLE \\\"User\\\""), "");
  EXPECT_FALSE(table.Insert(Rec("1", "A")));
  EXPECT_FALSE(table.SelectOrderById(1, "SN0001"));
  // After a failed selection the count is -1, not 0, so a failure cannot pass for an empty list.
  EXPECT_EQ(table.GetCount(), -1);
  EXPECT_TRUE(log.Contains("no such table: User"));
  Shell("CREATE TABLE \\\"User\\\" (UserId TEXT, UserName TEXT, InstrumentSN TEXT, ProductModel INTEGER)");
  // The same table object works again on the same connection once the table is back.
  EXPECT_TRUE(table.Insert(Rec("1", "A")));
  EXPECT_EQ(All(), (std::vector<std::string>{"1:A"}));
}

TEST_F(UserTableTest, ThreadsEachReadTheirOwnRows) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 60;
  for (int t = 0; t < kThreads; ++t) {
    // Serial number SN2, for example, gets the ids 0, 1 and 2. Both the count t + 1 and the id at
    // index t therefore tell a thread whether it is reading its own rows.
    for (int i = 0; i <= t; ++i) Store({Rec(std::to_string(i), "U", "SN" + std::to_string(t))});
  }
  // One slot for each reader and a last one for the writer. No two threads touch the same element
  // and the vector is read after the joins, so no lock is needed.
  std::vector<int> wrong(kThreads + 1, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it; the rest may be captured by
    // reference since the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      SqliteUserTable mine(connection);
      const std::string sn = "SN" + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        if (!mine.SelectOrderById(1, sn.c_str())) ++wrong[t];
        std::this_thread::yield();  // let the others run their statements in between
        // Several tables share one connection here, so this fails if another thread's statement
        // disturbs the rows selected above.
        if (mine.GetCount() != t + 1 || Text(mine.GetAt(t).userId.data()) != std::to_string(t)) {
          ++wrong[t];
        }
      }
    });
  }
  threads.emplace_back([&] {
    SqliteUserTable writer(connection);
    for (int round = 0; round < kRounds; ++round) {
      // The writer has a serial number of its own, which keeps the readers' expected counts fixed.
      if (!writer.Insert(Rec(std::to_string(round), "W", "SNW"))) ++wrong[kThreads];
    }
  });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads + 1, 0));
  ASSERT_TRUE(table.SelectOrderById(1, "SNW"));
  EXPECT_EQ(table.GetCount(), kRounds);
}

// The process-wide connection over a file that is not a database.
class BrokenUserDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable has to be set before the reset, so that the next use of the process-wide
    // connection resolves its path inside the temporary directory.
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    ResetUserDbConnection();
  }
  // Runs before the members are destroyed, so the connection is reset while its directory still
  // exists.
  void TearDown() override { ResetUserDbConnection(); }
  void WriteGarbage() {
    const auto file = dir.path() / "KivrelDorod" / UserDbConnection::kFileName;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    // A fixed formula, starting 0x0D, 0xFC, gives the same bytes on each run, and they do not
    // begin with SQLite's file header.
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919 + 13) & 0xFF));
  }

  TempDir dir;
  RecordingErrorSink sink;
};

TEST_F(BrokenUserDbTest, RandomBytesAreReportedOnceWhenAWorkerComesFirst) {
  WriteGarbage();
  std::vector<std::thread> workers;
  for (int i = 0; i < 3; ++i) {
    workers.emplace_back([] {
      SqliteUserTable table;
      EXPECT_FALSE(table.SelectOrderById(1, "SN0001"));
    });
  }
  for (auto& worker : workers) worker.join();
  SqliteUserTable table;
  EXPECT_FALSE(table.Insert(Rec("1", "A")));
  EXPECT_FALSE(table.ExistsById(Rec("1", "A")));
  EXPECT_EQ(table.GetCount(), -1);
  EXPECT_FALSE(table.MoveNext());
  EXPECT_EQ(table.GetAt(0).productModel, 255);
  // Three selections in the workers, then Insert and ExistsById, all fail, yet the message appears
  // once, and as an information rather than an error code.
  EXPECT_EQ(sink.Infos(), std::vector<int>{UserDbConnection::kTextConnectFailed});
  EXPECT_TRUE(sink.Codes().empty());
}

// A database whose user table lies on a damaged page opens, but its list fails: the user hears
// that the file is damaged (once), never an empty list alone, and the log names the file.
TEST_F(BrokenUserDbTest, ADamagedPageIsSaidOnceNotShownAsNoUsers) {
  const auto file = dir.path() / "KivrelDorod" / UserDbConnection::kFileName;
  std::filesystem::create_directories(file.parent_path());
  {
    // The inner scope ends this connection before the bytes are changed and before the
    // process-wide one is first used.
    UserDbConnection connection(file);
    ASSERT_TRUE(connection.Open());
    SqliteUserTable table(connection);
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(table.Insert(Rec(std::to_string(i), "User " + std::to_string(i))));
  }
  {
    // Page 2 (bytes 4096 on) holds the table's rows.
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    // Opening for both input and output keeps the existing content. Only 64 bytes are replaced, so
    // page 1, with the file header and schema, stays intact and the database still opens.
    out.seekp(4096);
    for (int i = 0; i < 64; ++i) out.put(static_cast<char>(0xA5));
  }
  GlogCapture log;
  SqliteUserTable table;
  EXPECT_FALSE(table.SelectOrderById(1, "SN0001"));
  EXPECT_FALSE(table.SelectWithIdOrderByName(1, "SN0001"));
  EXPECT_EQ(sink.Infos(), std::vector<int>{UserDbConnection::kTextDamaged});
  EXPECT_GE(log.Count(file.string()), 1u);
}

TEST_F(BrokenUserDbTest, AMissingFileIsCreatedInTheDataRoot) {
  SqliteUserTable table;
  ASSERT_TRUE(table.Insert(Rec("1", "A")));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "KivrelDorod" / UserDbConnection::kFileName));
  // The users' names and ids are the user's alone.
  using std::filesystem::perms;
  // Masking with perms::all drops the set-id and sticky bits, so a bit inherited from the parent
  // directory does not upset the comparison.
  const auto mode = [](const std::filesystem::path& path) { return std::filesystem::status(path).permissions() & perms::all; };
  EXPECT_EQ(mode(dir.path() / "KivrelDorod" / UserDbConnection::kFileName), perms::owner_read | perms::owner_write);
  EXPECT_EQ(mode(dir.path() / "KivrelDorod"), perms::owner_all);
  EXPECT_TRUE(sink.Infos().empty());
  auto factory = MakeUserTableFactory();
  auto made = factory();
  // The factory's table finds the row inserted through the other object, so both work on the same
  // database.
  ASSERT_TRUE(made->SelectOrderById(1, "SN0001"));
  EXPECT_EQ(made->GetCount(), 1);
}

}  // namespace

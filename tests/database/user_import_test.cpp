// The import of users from workbooks into a real user database: what is added, skipped and
// failed, a second import, trimming, the rows read, refused workbooks.
#include <gtest/gtest.h>

#include <cstring>

#include "database/sqlite_user_table.h"
#include "database/user_db_connection.h"
#include "database/user_import.h"
#include "support/generated_workbooks.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// Name-only users: device model 7 keeps its users under product model 11.
UserRecord Instrument() {
  UserRecord r;
  std::memcpy(r.instrumentSn.data(), "GX0000000001", 12);
  r.deviceKind = 7;
  r.productModel = 11;
  return r;
}

class UserImportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(connection.Open()); }

  UserImportResult Import(const char* name) {
    return ImportUsers(GeneratedWorkbook(name), table, Instrument());
  }
  std::vector<std::string> Stored() {
    SqliteUserTable reader(connection);
    EXPECT_TRUE(reader.SelectWithoutIdOrderByName(11, "GX0000000001"));
    std::vector<std::string> names;
    for (int i = 0; i < reader.GetCount(); ++i) names.push_back(reader.GetAt(i).userName.data());
    return names;
  }

  TempDir dir;
  UserDbConnection connection{dir.path() / UserDbConnection::kFileName};
  SqliteUserTable table{connection};
};

TEST_F(UserImportTest, XlsxAddsNewNamesOnceAndTellsOfBooleansAndErrors) {
  UserImportResult first = Import("users.xlsx");
  ASSERT_TRUE(first.Read()) << first.error;
  // Trimmed, in the legacy code page; the repeat, the number, the date and the name of 70
  // bytes are skipped.
  EXPECT_EQ(first.added, (std::vector<std::string>{"Alice", "Bob", "Zo\xEB", "Carol",
                                                   "Alexandra Konstantinopoulou"}));
  EXPECT_EQ(first.skipped, 4);
  EXPECT_EQ(first.failed, 0);
  EXPECT_EQ(first.dataTypeErrorRows, (std::vector<std::uint32_t>{5, 6, 12, 13}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Alexandra Konstantinopoulou", "Alice", "Bob",
                                                "Carol", "Zo\xEB"}));

  const UserImportResult second = Import("users.xlsx");
  EXPECT_TRUE(second.added.empty());
  EXPECT_EQ(second.skipped, 9);
  EXPECT_EQ(Stored().size(), 5u);

  // A trimmed name can be deleted by the name the list shows.
  UserRecord bob = Instrument();
  std::memcpy(bob.userName.data(), "Bob", 3);
  EXPECT_TRUE(table.DeleteByName(bob));
}

TEST_F(UserImportTest, XlsSkipsBooleansAndErrorsWithoutComplaint) {
  const UserImportResult result = Import("users.xls");
  ASSERT_TRUE(result.Read()) << result.error;
  EXPECT_EQ(result.added, (std::vector<std::string>{"Alice", "Bob", "Zo\xEB"}));
  EXPECT_TRUE(result.dataTypeErrorRows.empty());
  EXPECT_EQ(result.skipped, 6);  // number, date, boolean, error, repeat, too long
}

TEST_F(UserImportTest, ARangeFromRowThreeIsReadToItsLastRow) {
  for (const char* name : {"range.xls", "range.xlsx"}) {
    SCOPED_TRACE(name);
    const UserImportResult result = Import(name);
    ASSERT_TRUE(result.Read()) << result.error;
    EXPECT_EQ(result.added.size() + static_cast<std::size_t>(result.skipped), 8u);
  }
  EXPECT_EQ(Stored(), (std::vector<std::string>{"R10", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}));
}

TEST_F(UserImportTest, RefusedWorkbooksStoreNothing) {
  const UserImportResult encrypted = Import("encrypted.xlsx");
  EXPECT_EQ(encrypted.error, "the workbook is encrypted");
  const UserImportResult missing = ImportUsers(dir.path() / "none.xlsx", table, Instrument());
  EXPECT_FALSE(missing.Read());
  EXPECT_TRUE(Stored().empty());
}

// Crafted .xls files that make freexl read far outside a buffer: the parse runs in the helper
// process, so the import ends with a reason and this process (under AddressSanitizer in the
// sanitizer build) reads on unharmed.
TEST_F(UserImportTest, CraftedXlsEndsTheImportAsDamaged) {
  for (const char* name : {"xls-overread-5632.xls", "xls-overread-65535.xls"}) {
    SCOPED_TRACE(name);
    const UserImportResult result = ImportUsers(TestSourceDir() / "fixtures/workbooks" / name, table, Instrument());
    EXPECT_FALSE(result.Read());
    EXPECT_NE(result.error.find("damaged"), std::string::npos) << result.error;
  }
  EXPECT_TRUE(Stored().empty());
  const UserImportResult after = ImportUsers(TestSourceDir() / "fixtures/workbooks/users.xls", table, Instrument());
  EXPECT_TRUE(after.Read()) << after.error;
  EXPECT_FALSE(Stored().empty());
}

TEST_F(UserImportTest, FailedInsertsAreCountedNotAdded) {
  ASSERT_EQ(RunCommand("sqlite3 " + connection.File().string() + " 'DROP TABLE \"User\"' 2>&1"), "");
  const UserImportResult result = Import("users.xlsx");
  ASSERT_TRUE(result.Read());
  EXPECT_TRUE(result.added.empty());
  EXPECT_EQ(result.failed, 5);
}

}  // namespace

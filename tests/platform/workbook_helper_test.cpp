// Workbooks read in the helper process: the same column as read in place, crafted files that
// crash freexl's reader refused as damaged, and the checks on the helper's plain-text reply.
#include <gtest/gtest.h>

#include <limits>

#include "platform/workbook_helper.h"
#include "platform/workbook_transfer.h"
#include "support/fifo_guard.h"
#include "support/generated_workbooks.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// Turns a column or a refusal into one string to compare. The "error: " prefix keeps a refusal
// from matching a column that was read.
std::string Describe(const WorkbookColumn& column) {
  return column.Ok() ? WorkbookTransfer::Encode(column) : "error: " + column.error;
}

TEST(WorkbookHelper, ReadsWhatTheReaderReadsInPlace) {
  // encrypted.xlsx is refused, so for that file the comparison is between the two error texts: the
  // reason must come through the helper unchanged.
  for (const fs::path& file : {GeneratedWorkbook("users.xls"), GeneratedWorkbook("users.xlsx"),
                               TestSourceDir() / "fixtures/workbooks/users.xls", GeneratedWorkbook("encrypted.xlsx")}) {
    SCOPED_TRACE(file.string());
    EXPECT_EQ(Describe(WorkbookHelper::ReadColumn(file, 3, 2)), Describe(WorkbookReader::ReadColumn(file, 3, 2)));
  }
}

TEST(WorkbookHelper, CraftedFilesMissingFilesAndFifosAreRefused) {
  // The last one makes freexl write through a wild pointer (found by fuzz_xls).
  for (const char* name : {"xls-overread-5632.xls", "xls-overread-65535.xls", "xls-freexl-segv.xls"}) {
    // A crash while parsing has to end as an ordinary error in the returned column; this test
    // process must live on to check it.
    const WorkbookColumn column = WorkbookHelper::ReadColumn(TestSourceDir() / "fixtures/workbooks" / name, 3, 2);
    EXPECT_NE(column.error.find("damaged"), std::string::npos) << name << ": " << column.error;
    EXPECT_TRUE(column.cells.empty());
  }
  TempDir dir;
  EXPECT_NE(WorkbookHelper::ReadColumn(dir.path() / "none.xls", 3, 2).error.find("cannot be opened"), std::string::npos);
  // Opening a fifo for reading normally waits until a writer appears, so the refusal has to come
  // without such a wait.
  ASSERT_TRUE(MakeFifo(dir.path() / "fifo.xls"));
  EXPECT_TRUE(ReturnsWithoutWriter(dir.path() / "fifo.xls", [&] {
    EXPECT_NE(WorkbookHelper::ReadColumn(dir.path() / "fifo.xls", 3, 2).error.find("not a regular file"),
              std::string::npos);
  }));
}

TEST(WorkbookTransfer, EveryCellKindAndEscapeComesBack) {
  WorkbookColumn column;
  // The same as the last cell's row. Rows 7 and 8 have no cell, so gaps between rows must survive
  // the transfer too.
  column.lastRow = 9;
  // The reply is made of lines, so a raw line break in the text would end the cell early, and a
  // raw backslash would read as an escape. The two-byte character checks that UTF-8 passes through
  // whole.
  column.cells = {{2, WorkbookCell::Kind::kText, "Tab\there\\ CR\r LF\n Zo\xC3\xAB", 0},
                  {3, WorkbookCell::Kind::kNumber, "", 0.1},
                  {4, WorkbookCell::Kind::kBoolean, "", 1},
                  {5, WorkbookCell::Kind::kError, "#N/A", 0},
                  {6, WorkbookCell::Kind::kEmpty, "", 0},
                  {9, WorkbookCell::Kind::kNumber, "", -45429.25}};
  const WorkbookColumn back = WorkbookTransfer::Decode(WorkbookTransfer::Encode(column));
  ASSERT_TRUE(back.Ok()) << back.error;
  // Comparing the encodings covers the rows, kinds and remaining values that the two checks below
  // do not name.
  EXPECT_EQ(WorkbookTransfer::Encode(back), WorkbookTransfer::Encode(column));
  EXPECT_EQ(back.cells[0].text, column.cells[0].text);
  // 0.1 has no exact binary form, so exact equality holds only if the number is written with
  // enough digits to read back as the same double.
  EXPECT_EQ(back.cells[1].number, 0.1);
  WorkbookColumn refused;
  refused.error = "the workbook is encrypted";
  EXPECT_EQ(WorkbookTransfer::Decode(WorkbookTransfer::Encode(refused)).error, "the workbook is encrypted");
}

// What a helper misled by its file might write: each is refused whole.
TEST(WorkbookTransfer, RepliesThatAreNoColumnAreRefused) {
  // One byte over the limit, so the case fails on length and not on its characters.
  const std::string tooLong(WorkbookTransfer::kMaxCellBytes + 1, 'x');
  // The same text for each case below: the reason does not tell which rule the reply broke.
  const char* kBad = "the workbook reader gave a reply that is not a column";
  const struct {
    const char* name;
    std::string reply;
  } cases[] = {
      {"nothing", ""},
      {"no end", "column 3\n2 T a\n"},
      {"cut line", "column 3\n2 T a"},
      {"bytes after the end", "column 3\nend\nmore\n"},
      {"row 0", "column 3\n0 T a\nend\n"},
      {"row past the last", "column 3\n4 T a\nend\n"},
      {"rows not rising", "column 3\n3 T a\n2 T b\nend\n"},
      {"twice the same row", "column 3\n2 T a\n2 T b\nend\n"},
      {"last row past the sheet's bound", "column 1048577\nend\n"},
      {"unknown kind", "column 3\n2 X a\nend\n"},
      {"number that is no number", "column 3\n2 N 1e\nend\n"},
      {"number not finite", "column 3\n2 N inf\nend\n"},
      {"boolean of 2", "column 3\n2 B 2\nend\n"},
      {"bad escape", "column 3\n2 T a\\x\nend\n"},
      {"escape at the end", "column 3\n2 T a\\\nend\n"},
      {"invalid UTF-8", "column 3\n2 T \xC3\x28\nend\n"},
      {"surrogate in UTF-8", "column 3\n2 T \xED\xA0\x80\nend\n"},
      {"overlong UTF-8", "column 3\n2 T \xC0\xAF\nend\n"},
      {"text longer than a cell", "column 3\n2 T " + tooLong + "\nend\n"},
      {"empty cell with a value", "column 3\n2 - a\nend\n"},
      {"empty reason", "error \n"},
      {"reason and more", "error damaged\ncolumn 3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limits are tried one step outside: row 4 under a last row of 3, and 1048577 where a
    // sheet has 1048576 rows.
    const WorkbookColumn column = WorkbookTransfer::Decode(c.reply);
    EXPECT_EQ(column.error, kBad);
    // Some replies begin with a good cell, such as row 3 before the falling row 2; that cell must
    // not be handed out either.
    EXPECT_TRUE(column.cells.empty());
  }
}

}  // namespace

// Reading column C of the first worksheet of .xls and .xlsx workbooks: workbooks written by
// xlwt and openpyxl (tests/scripts/workbook_fixtures.py), workbooks converted by LibreOffice
// (tests/fixtures/workbooks), and XML parts zipped here for what those writers never produce.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/workbook_reader.h"
#include "platform/zip_archive.h"
#include "support/generated_workbooks.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using Kind = WorkbookCell::Kind;

// "row:kind:text" of each cell, kinds as one letter (T text, N number, B boolean, E error,
// - empty), so that a whole column compares in one line.
std::vector<std::string> Describe(const WorkbookColumn& column) {
  std::vector<std::string> out;
  for (const WorkbookCell& c : column.cells) {
    // The kind's enum value is the index: 0 gives '-', 1 T, 2 N, 3 B and 4 E. Reordering the enum
    // would change the letters without a compile error.
    const char kind = "-TNBE"[static_cast<int>(c.kind)];
    std::string text = c.text;
    // Numbers and booleans keep their value in the number field; the other kinds, error codes
    // included, are shown from text.
    if (c.kind == Kind::kNumber || c.kind == Kind::kBoolean) {
      std::ostringstream s;
      // The stream's default precision is six significant digits, so 45429.25 comes out as
      // 45429.2. A test that needs the exact value must look at the number itself.
      s << c.number;
      text = s.str();
    }
    out.push_back(std::to_string(c.row) + ":" + kind + ":" + text);
  }
  return out;
}

// Column 3 is C, and reading starts at row 2, so whatever stands in row 1 never shows up in the
// expected lists.
WorkbookColumn ReadC(const fs::path& file) { return WorkbookReader::ReadColumn(file, 3, 2); }

class GeneratedWorkbooks : public ::testing::Test {
 protected:
  static fs::path File(const char* name) { return GeneratedWorkbook(name); }
};

const std::string kLong(70, 'L');

TEST_F(GeneratedWorkbooks, XlsGivesDatesBooleansAndErrorsAsNumbers) {
  const WorkbookColumn column = ReadC(File("users.xls"));
  ASSERT_TRUE(column.Ok()) << column.error;
  // The last row is a sheet row number, not a count of cells: row 7 has no cell and is absent from
  // the list below, yet the last row is 11.
  EXPECT_EQ(column.lastRow, 11u);
  // Row 5 (TRUE) and row 6 (#N/A) come from freexl as numbers; the date as its serial day.
  EXPECT_EQ(Describe(column),
            (std::vector<std::string>{"2:T:Alice", "3:N:42", "4:N:45429", "5:N:1", "6:N:1",
                                      "8:T:  Bob  ", "9:T:Alice", "10:T:Zo\xC3\xAB",
                                      "11:T:" + kLong}));
}

// 17 May 2024 is day 45429 of the 1900 date system and day 43967 of the 1904 one; a time alone
// is a fraction of a day in either.
TEST_F(GeneratedWorkbooks, XlsDatesAndTimesAreSerialDaysOfTheWorkbooksDateSystem) {
  // The two date systems lie 1462 days apart: 45429 - 43967 = 1462. The expected .2 is .25 cut to
  // six digits by Describe.
  for (const auto& [name, date, dateTime] :
       {std::tuple{"dates.xls", "2:N:45429", "3:N:45429.2"}, {"dates1904.xls", "2:N:43967", "3:N:43967.2"}}) {
    SCOPED_TRACE(name);
    const WorkbookColumn column = ReadC(File(name));
    ASSERT_TRUE(column.Ok()) << column.error;
    // 0.75 of a day is 18:00, the same in both workbooks because no date is involved.
    EXPECT_EQ(Describe(column), (std::vector<std::string>{date, dateTime, "4:N:0.75"}));
    ASSERT_EQ(column.cells.size(), 3u);
    // Checks the quarter day, 06:00, that the rounded text above cannot show. The size check
    // before it must stop the test first, or the indexes could run past the end.
    EXPECT_DOUBLE_EQ(column.cells[1].number - column.cells[0].number, 0.25);
  }
}

// Here TRUE stays a boolean, 5:B:1, and #N/A keeps its text, 6:E:#N/A, where the .xls test above
// expects the plain numbers 5:N:1 and 6:N:1.
TEST_F(GeneratedWorkbooks, XlsxSkipsTheChartSheetAndKeepsBooleansAndErrors) {
  const WorkbookColumn column = ReadC(File("users.xlsx"));
  ASSERT_TRUE(column.Ok()) << column.error;
  EXPECT_EQ(column.lastRow, 15u);
  EXPECT_EQ(Describe(column),
            (std::vector<std::string>{"2:T:Alice", "3:N:42", "4:N:45429", "5:B:1", "6:E:#N/A",
                                      "8:T:  Bob  ", "9:T:Alice", "10:T:Zo\xC3\xAB",
                                      "11:T:" + kLong, "12:B:0", "13:E:#DIV/0!", "14:T:Carol",
                                      "15:T:Alexandra Konstantinopoulou"}));
}

// The cells start at row 3, so a reader that took the number of rows for the last row would stop
// at 8 and lose rows 9 and 10.
TEST_F(GeneratedWorkbooks, ARangeBelowRowOneIsReadToItsLastRow) {
  for (const char* name : {"range.xls", "range.xlsx"}) {
    SCOPED_TRACE(name);
    const WorkbookColumn column = ReadC(File(name));
    ASSERT_TRUE(column.Ok()) << column.error;
    EXPECT_EQ(column.lastRow, 10u);
    EXPECT_EQ(Describe(column),
              (std::vector<std::string>{"3:T:R3", "4:T:R4", "5:T:R5", "6:T:R6", "7:T:R7",
                                        "8:T:R8", "9:T:R9", "10:T:R10"}));
  }
}

TEST_F(GeneratedWorkbooks, EncryptedAndDamagedWorkbooksAreRefusedWithAReason) {
  EXPECT_EQ(ReadC(File("encrypted.xlsx")).error, "the workbook is encrypted");

  TempDir broken;
  std::ifstream in(File("users.xlsx"), std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a string.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut.xlsx", whole.substr(0, whole.size() / 2)},
      {"cut.xls", [] {
         std::ifstream xls(File("users.xls"), std::ios::binary);
         std::string b((std::istreambuf_iterator<char>(xls)), std::istreambuf_iterator<char>());
         // The first 1024 bytes keep the start of a real .xls file, so the refusal cannot rest on
         // the opening bytes alone.
         return b.substr(0, 1024);
       }()},
      {"text.xlsx", "Name\nAlice\n"},
      {"empty.xls", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before ReadC opens it.
    std::ofstream(broken.path() / c.name, std::ios::binary) << c.bytes;
    const WorkbookColumn column = ReadC(broken.path() / c.name);
    EXPECT_FALSE(column.Ok());
    // A refused workbook hands out no cells, not even those that could be read before the damage.
    EXPECT_TRUE(column.cells.empty());
  }
  EXPECT_FALSE(ReadC(broken.path() / "missing.xlsx").Ok());
}

// One expected list serves both formats, so the .xls and .xlsx paths must agree on rows, kinds and
// blanks, such as the leading ones in "  Bob".
TEST(LibreOfficeWorkbooks, SharedStringsAndRelativeTargetsRead) {
  for (const char* name : {"users.xlsx", "users.xls"}) {
    SCOPED_TRACE(name);
    const WorkbookColumn column = ReadC(TestSourceDir() / "fixtures/workbooks" / name);
    ASSERT_TRUE(column.Ok()) << column.error;
    EXPECT_EQ(column.lastRow, 8u);
    EXPECT_EQ(Describe(column),
              (std::vector<std::string>{"2:T:Alice", "3:T:  Bob", "4:N:42", "5:T:Zo\xC3\xAB",
                                        "6:T:Alice", "8:T:Dave"}));
  }
}

// ---- parts zipped here ----

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Used in two ways: as the namespace of the r:id attribute and as the front part of the
// relationship types.
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The target is resolved from the package root, with or without a leading slash; the prefix case
// passes "/book/main.xml".
std::string RootRels(const std::string& workbook = "xl/workbook.xml") {
  return std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\"><Relationship Id=\"rId1\" Type=\"") +
         kRel + "/officeDocument\" Target=\"" + workbook + "\"/></Relationships>";
}

// Takes {id, type, target}, the type being just the last piece: "worksheet" becomes kRel +
// "/worksheet". The values go in unescaped, so they must be fit for an XML attribute.
std::string Rels(const std::vector<std::array<std::string, 3>>& list) {
  std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& [id, type, target] : list) {
    xml += "<Relationship Id=\"" + id + "\" Type=\"" + kRel + "/" + type + "\" Target=\"" +
           target + "\"/>";
  }
  return xml + "</Relationships>";
}

// Lists the sheets in the order of the ids. The ids must match those in the workbook's
// relationships, which lead on to the sheet parts.
std::string Workbook(const std::vector<std::string>& ids) {
  std::string xml = std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  int n = 1;
  for (const std::string& id : ids) {
    xml += "<sheet name=\"S" + std::to_string(n) + "\" sheetId=\"" + std::to_string(n) +
           "\" r:id=\"" + id + "\"/>";
    ++n;
  }
  return xml + "</sheets></workbook>";
}

// The rows go in as raw XML and are not checked, which lets a case pass a broken fragment and get
// a malformed part.
std::string Sheet(const std::string& rows) {
  return std::string("<worksheet xmlns=\"") + kMain + "\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

std::string Sst(const std::string& items) {
  return std::string("<sst xmlns=\"") + kMain + "\">" + items + "</sst>";
}

using Parts = std::map<std::string, std::string>;

// A package with one worksheet and shared strings; a case replaces or drops parts.
Parts BasePackage(const std::string& sheetRows, const std::string& sst = Sst("<si><t>Shared</t></si>")) {
  // Sheet and string targets are relative to the workbook's folder, so "worksheets/sheet1.xml"
  // means xl/worksheets/sheet1.xml. The ids here and in the workbook part must stay in step.
  return {{"_rels/.rels", RootRels()},
          {"xl/workbook.xml", Workbook({"rId1"})},
          {"xl/_rels/workbook.xml.rels",
           Rels({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                 {"rId2", "sharedStrings", "sharedStrings.xml"}})},
          {"xl/worksheets/sheet1.xml", Sheet(sheetRows)},
          {"xl/sharedStrings.xml", sst}};
}

// Writes the parts with minizip; `password` encrypts every entry.
void Zip(const fs::path& file, const Parts& parts, const char* password = nullptr) {
  // The create mode starts the archive afresh, so a case can reuse the file name of the one before
  // it. The ASSERT macros need a void function, and a failure leaves Zip alone, not the calling
  // test.
  zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& [name, content] : parts) {
    zip_fileinfo info{};
    // minizip wants the checksum before the data when an entry is encrypted, because it goes into
    // the encryption header.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                            static_cast<uInt>(content.size()));
    // minizip does the compressing itself, at level 9. The negative window bits give a raw deflate
    // stream without a zlib header, as zip entries require.
    ASSERT_EQ(zipOpenNewFileInZip3_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      Z_DEFLATED, 9, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                      password, crc, 1),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())),
              ZIP_OK);
    zipCloseFileInZip(zip);
  }
  // Closing writes the central directory; without it the file would not be a readable archive.
  zipClose(zip, nullptr);
}

// Either cells or error decides a case: with an empty error the cells must match exactly,
// otherwise the reason must contain the error text and no cells may come back.
struct PartsCase {
  const char* name;
  Parts parts;
  std::vector<std::string> cells;
  std::string error;  // a piece of the reason; empty when the workbook reads
};

std::vector<PartsCase> PartsCases() {
  std::vector<PartsCase> cases;
  // The two runs join to "Ro" + "se " = "Rose ", with the trailing blank kept; the "ro" inside rPh
  // is left out.
  cases.push_back({"rich-text runs; phonetic runs are no text",
                   BasePackage("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>0</v></c></row>",
                               Sst("<si><r><t>Ro</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">se </t>"
                                   "</r><rPh sb=\"0\" eb=\"1\"><t>ro</t></rPh></si>")),
                   {"2:T:Rose "}, ""});
  // The table holds one string, so index 0 is the sole valid one. 1 is just past the end, -1 is
  // below it and the twenty nines overflow 64 bits. Each spoils its own cell, and the workbook
  // still reads.
  cases.push_back({"shared string index out of range or not a number",
                   BasePackage("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>1</v></c></row>"
                               "<row r=\"3\"><c r=\"C3\" t=\"s\"><v>-1</v></c></row>"
                               "<row r=\"4\"><c r=\"C4\" t=\"s\"><v>99999999999999999999</v></c></row>"),
                   {"2:E:#REF!", "3:E:#REF!", "4:E:#REF!"}, ""});
  // A formula's text is its stored result in v, and the formula itself is ignored. C4 has a style
  // but no value and is still listed, as an empty cell.
  cases.push_back({"formula and inline strings",
                   BasePackage("<row r=\"2\"><c r=\"C2\" t=\"str\"><f>A1&amp;\"x\"</f><v>Fred</v></c></row>"
                               "<row r=\"3\"><c r=\"C3\" t=\"inlineStr\"><is><r><t>In</t></r><r><t>line</t></r></is></c></row>"
                               "<row r=\"4\"><c r=\"C4\" s=\"3\"/></row>"),
                   {"2:T:Fred", "3:T:Inline", "4:-:"}, ""});
  // In the second row the third c counts as C2. In the third, the cell after B3 becomes C3 and the
  // next D3, so just one of them belongs to column C.
  cases.push_back({"cells and rows without a reference follow the one before",
                   BasePackage("<row r=\"1\"><c t=\"inlineStr\"><is><t>A1</t></is></c></row>"
                               "<row><c/><c/><c t=\"inlineStr\"><is><t>C2</t></is></c></row>"
                               "<row><c r=\"B3\"/><c t=\"inlineStr\"><is><t>C3</t></is></c><c t=\"inlineStr\"><is><t>D3</t></is></c></row>"),
                   {"2:T:C2", "3:T:C3"}, ""});
  {
    // Namespace prefixes, a workbook part elsewhere, an absolute and a "../" target, and the
    // workbook's sheet order rather than the part names.
    Parts parts;
    // The workbook part lies outside xl/, so a reader with a fixed path would not find it.
    parts["_rels/.rels"] = RootRels("/book/main.xml");
    parts["book/main.xml"] =
        std::string("<x:workbook xmlns:x=\"") + kMain + "\" xmlns:rel=\"" + kRel +
        "\"><x:sheets><x:sheet name=\"B\" sheetId=\"2\" rel:id=\"r9\"/><x:sheet name=\"A\" "
        "sheetId=\"1\" rel:id=\"r1\"/></x:sheets></x:workbook>";
    // "../sheets/./b.xml" starts from book/, goes up to the root and ends at sheets/b.xml.
    parts["book/_rels/main.xml.rels"] = Rels({{"r1", "worksheet", "/sheets/a.xml"},
                                             {"r9", "worksheet", "../sheets/./b.xml"},
                                             {"r5", "sharedStrings", "/strings.xml"}});
    // Sheet A comes first by part name, by sheetId and in the relationship list, but second in the
    // workbook. A reader using the wrong order would give 2:T:A.
    parts["sheets/a.xml"] = Sheet("<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>A</t></is></c></row>");
    parts["sheets/b.xml"] = std::string("<x:worksheet xmlns:x=\"") + kMain +
                            "\"><x:sheetData><x:row r=\"5\"><x:c r=\"C5\" t=\"s\"><x:v>0</x:v>"
                            "</x:c></x:row></x:sheetData></x:worksheet>";
    parts["strings.xml"] = std::string("<x:sst xmlns:x=\"") + kMain + "\"><x:si><x:t>B</x:t></x:si></x:sst>";
    cases.push_back({"prefixes, targets and sheet order", parts, {"5:T:B"}, ""});
  }
  {
    Parts parts = BasePackage("");
    // The worksheet part stays in the package but nothing refers to it, so finding it by its usual
    // name would be wrong.
    parts["xl/_rels/workbook.xml.rels"] = Rels({{"rId1", "chartsheet", "chartsheets/sheet1.xml"}});
    cases.push_back({"only a chart sheet", parts, {}, "no worksheet"});
  }
  {
    Parts parts = BasePackage("");
    // The relationship stays and its part goes. The reason must name the resolved path, not the
    // relative target.
    parts.erase("xl/worksheets/sheet1.xml");
    cases.push_back({"worksheet part missing", parts, {}, "xl/worksheets/sheet1.xml is missing"});
  }
  // The row and the cell are never closed, so the end tag of sheetData does not match.
  cases.push_back({"malformed sheet", BasePackage("<row r=\"2\"><c r=\"C2\">"), {}, "not well-formed"});
  cases.push_back({"row beyond the sheet", BasePackage("<row r=\"1048577\"/>"), {}, "row number"});
  // The last column of a sheet is XFD, number 16384; XFE is 16385. The row case above likewise
  // goes one past 1048576.
  cases.push_back({"cell reference beyond the sheet",
                   BasePackage("<row r=\"2\"><c r=\"XFE2\"/></row>"), {}, "cell reference"});
  // A cell holds up to 32767 characters of at most 4 UTF-8 bytes, 131068 bytes; this string has
  // one more. No cell refers to it, so the table itself must be refused.
  cases.push_back({"shared string longer than a cell may hold",
                   BasePackage("", Sst("<si><t>" + std::string(32767 * 4 + 1, 'x') + "</t></si>")),
                   {}, "longer than a cell"});
  return cases;
}

TEST(ZippedParts, ReadAsTheSpreadsheetProgramWould) {
  TempDir dir;
  for (const PartsCase& c : PartsCases()) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir.path() / "case.xlsx";
    Zip(file, c.parts);
    const WorkbookColumn column = ReadC(file);
    if (c.error.empty()) {
      ASSERT_TRUE(column.Ok()) << column.error;
      EXPECT_EQ(Describe(column), c.cells);
    } else {
      EXPECT_NE(column.error.find(c.error), std::string::npos) << column.error;
      EXPECT_TRUE(column.cells.empty());
    }
  }
}

TEST(ZippedParts, EncryptedEntriesAndOversizedPartsAreRefused) {
  TempDir dir;
  const Parts parts = BasePackage("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>0</v></c></row>");
  // The parts are the valid ones used below as well, so the password is the sole reason for a
  // refusal.
  Zip(dir.path() / "locked.xlsx", parts, "secret");
  EXPECT_NE(ReadC(dir.path() / "locked.xlsx").error.find("encrypted"), std::string::npos);

  // 65 MiB of blanks inflate from a few kilobytes.
  Parts bomb = parts;
  // Blanks after the root element are legal XML, so the size alone can cause the refusal: 65 MiB
  // is 68157440 bytes against a limit of 67108864.
  bomb["xl/worksheets/sheet1.xml"] = Sheet("") + std::string(65u << 20, ' ');
  Zip(dir.path() / "bomb.xlsx", bomb);
  EXPECT_NE(ReadC(dir.path() / "bomb.xlsx").error.find("larger than 64 MiB"), std::string::npos);
}

}  // namespace

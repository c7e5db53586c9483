/*
 * Checks a workbook file's size and first four bytes and passes it to the parser for its format.
 * The .xls parser gets the path and opens the file itself; an .xlsx is read whole into memory and
 * unpacked from there. Failures found here come back as a reason in an otherwise empty column.
 */
#include "platform/workbook_reader.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/xls_workbook.h"
#include "platform/xlsx_workbook.h"
#include "platform/zip_archive.h"

namespace {

// A compound file (.xls, and also an encrypted .xlsx) and a zip archive (.xlsx).
constexpr std::string_view kCompoundFileMagic("\xD0\xCF\x11\xE0", 4);
constexpr std::string_view kZipMagic("PK\x03\x04", 4);

WorkbookColumn Refused(std::string reason) {
  WorkbookColumn column;
  column.error = std::move(reason);
  return column;
}

}  // namespace

WorkbookColumn WorkbookReader::ReadColumn(const std::filesystem::path& file, std::uint32_t column,
                                          std::uint32_t firstRow) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Refused("the workbook cannot be opened: " + ec.message());
  if (size > kMaxFileSize) {
    return Refused("the workbook is larger than " + std::to_string(kMaxFileSize >> 20) + " MiB");
  }
  std::ifstream in(file, std::ios::binary);
  std::string head(4, '\0');
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size()))) {
    // An open stream that cannot yield four bytes belongs to a file too short for either format.
    return in.is_open() ? Refused("the file is no workbook")
                        : Refused("the workbook cannot be opened");
  }
  if (head == kCompoundFileMagic) return XlsWorkbook::ReadColumn(file, column, firstRow);
  if (head != kZipMagic) return Refused("the file is no workbook");
  // The stream has already moved past these four bytes, so they are put back in front.
  std::string bytes = head;
  bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The size was taken before the file was opened, so it is checked again on what was really read.
  if (bytes.size() > kMaxFileSize) return Refused("the workbook grew while it was read");
  return ReadXlsxColumn(bytes, column, firstRow);
}

WorkbookColumn WorkbookReader::ReadXlsxColumn(std::string_view bytes, std::uint32_t column,
                                              std::uint32_t firstRow) {
  ZipArchive zip(bytes);
  if (!zip.IsOpen()) return Refused("the workbook is no readable zip archive");
  return XlsxWorkbook([&zip](const std::string& name, std::string* error) {
           return zip.ReadPart(name, error);
         }).ReadColumn(column, firstRow);
}

/*
 * Writes a column as lines of text and reads such text back under strict checks. Encode escapes
 * line breaks inside values, which lets Decode split at each LF before it unescapes anything.
 * Decode takes the header first, then hands each line to DecodeCell with the previous row and the
 * last row as bounds, and accepts the column only when "end" is the final line. One bad line
 * discards the cells gathered so far.
 */
#include "platform/workbook_transfer.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace WorkbookTransfer {

namespace {

// Encode indexes this with the enum's value, so the letters must keep the order kEmpty, kText,
// kNumber, kBoolean, kError, and match the cases in DecodeCell.
constexpr char kKinds[] = "-TNBE";  // by WorkbookCell::Kind

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash as the last character has nothing to escape and makes the text invalid, as does
    // an unknown letter after one.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t value = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      value = c & 0x07;
    } else {
      return false;
    }
    // Tested before the loop below, which would otherwise read past the end on a cut sequence.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3F);
    }
    // The smallest value that needs each length, indexed by length; anything lower is an overlong
    // form. C0 80 decodes to 0, which is below 0x80, and is refused.
    static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

template <class Number>
std::optional<Number> Parse(std::string_view text) {
  Number value{};
  // from_chars ignores the locale, and skips neither spaces nor a plus sign. The end must be
  // reached too, so "12x", an empty text and an overflowing number all give nullopt.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The next line without its LF; false at the end of the text or for a last line without LF.
bool NextLine(std::string_view& rest, std::string_view& line) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

WorkbookColumn Refused(std::string reason) {
  WorkbookColumn column;
  column.error = std::move(reason);
  return column;
}

std::optional<WorkbookCell> DecodeCell(std::string_view line, std::uint32_t after, std::uint32_t lastRow) {
  const std::size_t first = line.find(' ');
  // In "7 T abc" the first space is at 1, the kind at 2, the second space at 3 and the value
  // starts at 4. An empty value is allowed, but its space is still needed: "7 - ".
  if (first == std::string_view::npos || first + 2 >= line.size() || line[first + 2] != ' ') return std::nullopt;
  const auto row = Parse<std::uint32_t>(line.substr(0, first));
  // Rows must rise strictly, so a duplicate is refused; as after starts at 0, row 0 is refused as
  // well.
  if (!row || *row <= after || *row > lastRow) return std::nullopt;
  WorkbookCell cell;
  cell.row = *row;
  const std::string_view value = line.substr(first + 3);
  switch (line[first + 1]) {
    case 'T':
    case 'E': {
      cell.kind = line[first + 1] == 'T' ? WorkbookCell::Kind::kText : WorkbookCell::Kind::kError;
      auto text = Unescaped(value);
      if (!text || text->size() > kMaxCellBytes || !IsUtf8(*text)) return std::nullopt;
      cell.text = std::move(*text);
      return cell;
    }
    case 'N':
    case 'B': {
      cell.kind = line[first + 1] == 'N' ? WorkbookCell::Kind::kNumber : WorkbookCell::Kind::kBoolean;
      const auto number = Parse<double>(value);
      // from_chars also accepts "inf" and "nan", which no cell may hold.
      if (!number || !std::isfinite(*number)) return std::nullopt;
      if (cell.kind == WorkbookCell::Kind::kBoolean && *number != 0 && *number != 1) return std::nullopt;
      cell.number = *number;
      return cell;
    }
    case '-':
      if (!value.empty()) return std::nullopt;
      return cell;
    default: return std::nullopt;
  }
}

}  // namespace

std::string Encode(const WorkbookColumn& column) {
  // An error replaces the whole column: cells and lastRow are not sent.
  if (!column.Ok()) return "error " + Escaped(column.error) + "\n";
  std::string out = "column " + std::to_string(column.lastRow) + "\n";
  for (const WorkbookCell& cell : column.cells) {
    out += std::to_string(cell.row);
    out += ' ';
    out += kKinds[static_cast<int>(cell.kind)];
    out += ' ';
    if (cell.kind == WorkbookCell::Kind::kNumber || cell.kind == WorkbookCell::Kind::kBoolean) {
      char digits[64];
      // Without a precision to_chars writes the shortest digits that read back as the same double,
      // so numbers cross unchanged; 64 characters are ample for that.
      const auto end = std::to_chars(digits, digits + sizeof digits, cell.number).ptr;
      out.append(digits, end);
    } else {
      out += Escaped(cell.text);
    }
    out += '\n';
  }
  return out + "end\n";
}

WorkbookColumn Decode(std::string_view text) {
  constexpr char kBadReply[] = "the workbook reader gave a reply that is not a column";
  std::string_view line;
  if (!NextLine(text, line)) return Refused(kBadReply);
  if (line.starts_with("error ")) {
    auto reason = Unescaped(line.substr(6));
    // An empty reason is refused because Ok() would take a column with an empty error for a
    // success.
    if (!reason || reason->empty() || reason->size() > 1024 || !IsUtf8(*reason) || !text.empty()) {
      return Refused(kBadReply);
    }
    return Refused(std::move(*reason));
  }
  if (!line.starts_with("column ")) return Refused(kBadReply);
  const auto lastRow = Parse<std::uint32_t>(line.substr(7));
  if (!lastRow || *lastRow > WorkbookReader::kMaxRows) return Refused(kBadReply);
  WorkbookColumn column;
  column.lastRow = *lastRow;
  std::uint32_t after = 0;
  while (NextLine(text, line)) {
    if (line == "end") {
      if (!text.empty()) break;
      return column;
    }
    auto cell = DecodeCell(line, after, column.lastRow);
    if (!cell) return Refused(kBadReply);
    after = cell->row;
    column.cells.push_back(std::move(*cell));
  }
  // Reached when text follows "end", or when the lines run out without it, as in a reply that was
  // cut short.
  return Refused(kBadReply);
}

}  // namespace WorkbookTransfer

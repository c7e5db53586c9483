#include "datalog/datalog_text_record.h"

#include <algorithm>
#include <cstring>

int DatalogTextRecord::Parse(const std::uint8_t* payload, std::size_t length, int /*mode*/) {
  if (length < kMinLength) return 1;
  const auto* text = reinterpret_cast<const char*>(payload);
  text_.assign(text, strnlen(text, std::min(length, kMaxTextLength)));
  return 0;
}

void DatalogTextRecord::ReadLine(std::vector<DatalogTextLine>& lines) const {
  // Stations end the header with CR LF and put two bytes before the body; a header without
  // CR LF in reach is cut, and a text that ends early has an empty body.
  static constexpr std::size_t kBytesAfterCrLf = 2;
  const std::size_t crlf = text_.find("\r\n");
  DatalogTextLine line;
  line.header = text_.substr(0, std::min(crlf, kMaxHeaderLength));
  if (crlf != std::string::npos) {
    const std::size_t bodyAt = crlf + 2 + kBytesAfterCrLf;
    if (bodyAt < text_.size()) line.body = text_.substr(bodyAt);
  }
  lines.push_back(std::move(line));
}

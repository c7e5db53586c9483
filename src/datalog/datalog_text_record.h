#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One entry of a docking station's log: a header line and a body.
struct DatalogTextLine {
  std::string header;  // at most 127 characters
  std::string body;    // at most 2047 characters
};

// A text block (kind 253): the header ends at CR LF, two bytes follow that are not text, then
// the body runs to the end.
class DatalogTextRecord {
 public:
  static constexpr std::size_t kMinLength = 200;
  static constexpr std::size_t kMaxTextLength = 2047;
  static constexpr std::size_t kMaxHeaderLength = 127;

  // 1 when shorter than 200 bytes (nothing kept), else 0 after keeping at most 2047 bytes.
  int Parse(const std::uint8_t* payload, std::size_t length, int mode);
  // Appends the header line and body of the kept text.
  void ReadLine(std::vector<DatalogTextLine>& lines) const;
  const std::string& GetText() const { return text_; }

 private:
  std::string text_;  // up to the first zero byte
};

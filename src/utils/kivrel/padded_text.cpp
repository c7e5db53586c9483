/*
 * Strips trailing spaces from fixed-field text and restores them after an edit, so text left
 * unchanged goes back byte for byte.
 */
#include "utils/kivrel/padded_text.h"

namespace padded_text {

std::string Unpadded(std::string_view stored) {
  const std::size_t end = stored.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view{} : stored.substr(0, end + 1));
}

std::string Restored(std::string_view typed, std::string_view stored) {
  if (typed == Unpadded(stored)) return std::string(stored);
  std::string text(typed);
  // Stored "AB  " and typed "XYZ" give "XYZ "; longer typed text is not cut.
  if (!stored.empty() && stored.back() == ' ' && text.size() < stored.size()) text.resize(stored.size(), ' ');
  return text;
}

}  // namespace padded_text

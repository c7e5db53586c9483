#pragma once

// Texts of the user management dialog: the 8-bit user-record fields to and from the controls'
// text, and the ids of its check messages.
#include <QString>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/legacy_code_page.h"
#include "vornedlg/ui_text.h"

namespace user_text {

// Titles and texts of the check messages.
inline constexpr int kCheckNameTitle = 366;
inline constexpr int kNameEmpty = 367;
inline constexpr int kNameTooLong = 368;
inline constexpr int kCheckIdTitle = 369;
inline constexpr int kIdEmpty = 370;
inline constexpr int kIdTooLong = 371;
inline constexpr int kListTooLong = 722;
inline constexpr int kIdNotDigits = 723;
inline constexpr int kNameNotUpperAlnum = 721;

// A NUL-terminated field's text.
template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  return std::string(field.data(), strnlen(field.data(), N));
}

// Puts an 8-bit text into a field, cut on a character boundary so that the NUL fits.
template <std::size_t N>
void PutText(std::array<char, N>& field, std::string_view text) {
  field.fill(0);
  const std::string cut = LegacyCodePage::Configured().CutLegacy(text, N - 1);
  std::memcpy(field.data(), cut.data(), cut.size());
}

// A text whose "%d" stands for a number; the text itself is never a format.
inline QString WithNumber(int textId, int number) {
  return UiText(textId).replace(QStringLiteral("%d"), QString::number(number));
}

inline std::string ToLegacy(const QString& text) { return LegacyCodePage::Configured().FromUtf8(text.toStdString()); }
inline QString FromLegacy(std::string_view text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text));
}

}  // namespace user_text

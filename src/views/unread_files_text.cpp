/*
 * Joins the note and the count with a space, or gives an empty string for zero.
 */
#include "views/unread_files_text.h"

#include "vornedlg/ui_text.h"

namespace {

constexpr int kUnreadFilesText = 8101;

}  // namespace

QString UnreadFilesText(std::size_t count) {
  if (count == 0) return {};
  return UnreadFilesNote() + QStringLiteral(" ") + QString::number(count);
}

QString UnreadFilesNote() { return UiText(kUnreadFilesText); }

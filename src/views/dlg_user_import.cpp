// The import of name-only users from a workbook: column C of its first worksheet, from row 2.
#include <glog/logging.h>

#include <QDir>

#include "database/user_import.h"
#include "views/dlg_user.h"
#include "views/dlg_user_text.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

using namespace user_text;

namespace {

constexpr int kDataTypeError = 897;
constexpr int kWorkbookFilter = 898;
constexpr int kAllFilesFilter = 899;
constexpr int kFailedToOpen = 189;
constexpr int kNotAWorkbook = 8112;
constexpr int kImported = 713;
constexpr int kNotStored = 376;

}  // namespace

// Runs the whole import within the click: the operator picks a file, ImportUsers fills the result,
// and ReportImport turns it into messages. The early return on a null prompt_ also covers
// ReportImport, which uses prompt_ unchecked.
void CDlgUser::OnBnClickedImportUser() {
  if (prompt_ == nullptr) return;
  const QString filters = UiText(kWorkbookFilter) + QStringLiteral(";;") + UiText(kAllFilesFilter);
  const QString path = prompt_->ChooseOpenFile(this, QString(), QString(), filters);
  // An empty path means no file was chosen, so the import ends without a message.
  if (path.isEmpty()) return;
  // Empty name and id: the record only says which instrument the users belong to, by its models
  // and serial number.
  const UserRecord instrument = RecordOf({}, {});
  const UserImportResult result = ImportUsers(path.toStdString(), *users_, instrument);
  ReportImport(result, path);
}

void CDlgUser::ReportImport(const UserImportResult& result, const QString& path) {
  // Each listed row gets its own box, so three rows mean three boxes; only the log gives the row
  // number.
  for (const std::uint32_t row : result.dataTypeErrorRows) {
    LOG(INFO) << "user import: the cell in row " << row << " is neither text nor a number";
    prompt_->ShowMessage(this, UiText(kDataTypeError), Prompt::Icon::kNone, Prompt::Buttons::kOk);
  }
  if (!result.Read()) {
    // The reader's reason is in the log; the operator gets the file and whether it was opened.
    prompt_->ShowMessage(this,
                         UiText(result.unreadable ? kNotAWorkbook : kFailedToOpen) + QStringLiteral(": ") +
                             QDir::toNativeSeparators(path),
                         Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  // Must precede the check for failures, so that a partly stored import is announced too.
  NotifyUsersChanged(false, true);
  if (result.failed > 0) {
    prompt_->ShowMessage(this, UiText(kNotStored), Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  prompt_->ShowMessage(this, UiText(kImported), Prompt::Icon::kNone, Prompt::Buttons::kOk);
}

/*
 * Asks for a target path, and only after a choice has the CSV bytes made and written; one message
 * then reports success or failure.
 */
#include "views/event_csv_export.h"

#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kOpenFailedText = 189;

}  // namespace

void ExportEventCsv(Prompt& prompt, QWidget* parent, const std::function<std::string()>& bytes, int doneText) {
  std::string folder;
  if (!GetSettingsStore().GetEventFolder(folder) || folder.empty()) folder = GetCommonUtils().EventFolder().string();
  QString path = prompt.ChooseSaveFile(parent, {}, QDir(QString::fromStdString(folder)).filePath(QStringLiteral("*.csv")),
                                       QStringLiteral("Text Files (*.csv);;All Files (*.*)"));
  if (path.isEmpty()) return;
  // Only a name without a suffix gets one: "events" becomes "events.csv", while "events.txt" stays
  // as it is.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  // The string bytes() returns lives until the end of this full expression, so the view on it
  // stays valid for the whole write.
  if (!WriteFileAtomically(path.toStdString(), std::string_view(bytes()))) {
    prompt.ShowMessage(parent, UiText(kOpenFailedText) + QStringLiteral(" '") + path + QStringLiteral("'"),
                       Prompt::Icon::kError, Prompt::Buttons::kOk);
    return;
  }
  (void)GetSettingsStore().SetEventFolder(path.toStdString());
  prompt.ShowMessage(parent, UiText(doneText), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
}

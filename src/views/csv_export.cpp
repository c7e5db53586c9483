/*
 * Runs a CSV export from the choice of a file to the message of its outcome. A request is first
 * filled with folders, callbacks and a message id, here from the settings or by the page itself;
 * RunCsvExport then asks for the path, streams the data through an atomic writer and stores the
 * path only after the commit.
 */
#include "views/csv_export.h"

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "utils/kivrel/temporary_sweep.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kOpenFailedText = 189;
constexpr int kExportedText = 190;

}  // namespace

CsvExport SettingsFolderExport(bool (SettingsStore::*getFolder)(std::string& folder) const,
                               bool (SettingsStore::*setFolder)(std::string_view path),
                               std::filesystem::path (CommonUtils::*defaultFolder)() const, int doneTextId,
                               std::function<bool(const CsvSink& sink)> write) {
  CsvExport request;
  // A failed read may leave anything in the string, so it is cleared and the default folder is
  // offered.
  if (!(GetSettingsStore().*getFolder)(request.lastFolder)) request.lastFolder.clear();
  request.defaultFolder = (GetCommonUtils().*defaultFolder)();
  request.write = std::move(write);
  // The settings store is fetched when the callback runs, and a failed save of the path does not
  // turn a written file into a failure.
  request.storePath = [setFolder](const std::string& path) { (void)(GetSettingsStore().*setFolder)(path); };
  request.doneTextId = doneTextId;
  return request;
}

CsvExport EventFolderExport(std::function<bool(const CsvSink& sink)> write) {
  return SettingsFolderExport(&SettingsStore::GetEventFolder, &SettingsStore::SetEventFolder, &CommonUtils::EventFolder,
                              kExportedText, std::move(write));
}

CsvExportResult RunCsvExport(Prompt& prompt, QWidget* parent, const CsvExport& request) {
  const std::string folder = request.lastFolder.empty() ? request.defaultFolder.string() : request.lastFolder;
  const QString filters =
      request.filters.isEmpty() ? QStringLiteral("Text Files (*.csv);;All Files (*.*)") : request.filters;
  const QString suggested =
      folder.empty() ? QStringLiteral("*.csv") : QDir(QString::fromStdString(folder)).filePath(QStringLiteral("*.csv"));
  QString path = prompt.ChooseSaveFile(parent, {}, suggested, filters);
  if (path.isEmpty()) return CsvExportResult::kCancelled;
  if (request.absolutePathOnly && !QDir::isAbsolutePath(path)) {
    LOG(WARNING) << "export to a path that is not absolute refused: " << path.toStdString();
    return CsvExportResult::kCancelled;
  }
  // Only a name without a suffix is extended: data becomes data.csv, data.txt stays.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  // A temporary a kill leaves in the chosen folder is found again at the next start.
  (void)RememberTemporaryFolderOf(GetSettingsStore(), path.toStdString());
  AtomicFileWriter writer(path.toStdString());
  // The order relies on short-circuiting: a failed open skips the writing, and a failed write
  // skips Commit, so incomplete data never replaces the target.
  if (!writer.Open() || !request.write([&writer](std::string_view bytes) { return writer.Write(bytes); }) ||
      !writer.Commit()) {
    prompt.ShowMessage(parent, UiText(kOpenFailedText) + QStringLiteral(" '") + path + QStringLiteral("'"),
                       Prompt::Icon::kError, Prompt::Buttons::kOk);
    return CsvExportResult::kFailed;
  }
  if (request.storePath) request.storePath(path.toStdString());
  if (request.doneTextId != 0) {
    prompt.ShowMessage(parent, UiText(request.doneTextId), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
  }
  return CsvExportResult::kWritten;
}

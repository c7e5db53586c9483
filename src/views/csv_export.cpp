#include "views/csv_export.h"

#include <QDir>
#include <QFileInfo>

#include "platform/atomic_file.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kOpenFailedText = 189;

}  // namespace

CsvExportResult RunCsvExport(Prompt& prompt, QWidget* parent, const CsvExport& request) {
  const std::string folder = request.lastFolder.empty() ? request.defaultFolder.string() : request.lastFolder;
  QString path = prompt.ChooseSaveFile(parent, {}, QDir(QString::fromStdString(folder)).filePath(QStringLiteral("*.csv")),
                                       QStringLiteral("Text Files (*.csv);;All Files (*.*)"));
  if (path.isEmpty()) return CsvExportResult::kCancelled;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  AtomicFileWriter writer(path.toStdString());
  if (!writer.Open() || !request.write([&writer](std::string_view bytes) { return writer.Write(bytes); }) ||
      !writer.Commit()) {
    prompt.ShowMessage(parent, UiText(kOpenFailedText) + QStringLiteral(" '") + path + QStringLiteral("'"),
                       Prompt::Icon::kError, Prompt::Buttons::kOk);
    return CsvExportResult::kFailed;
  }
  if (request.storePath) request.storePath(path.toStdString());
  prompt.ShowMessage(parent, UiText(request.doneTextId), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
  return CsvExportResult::kWritten;
}

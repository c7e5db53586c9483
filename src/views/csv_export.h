#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "utils/tool/csv_field.h"

class CommonUtils;
class Prompt;
class SettingsStore;
class QWidget;

// A page's CSV export: the save-file choice, the file streamed to a temporary beside the target
// that replaces it only once whole, and the message of the outcome.
struct CsvExport {
  // The folder of the last export (the setting) and the folder offered when it is empty.
  std::string lastFolder;
  std::filesystem::path defaultFolder;
  // Streams the file's bytes; false once a write failed.
  std::function<bool(const CsvSink& sink)> write;
  // Stores the chosen file's path as the setting once it is written.
  std::function<void(const std::string& path)> storePath;
  // The message shown once the file is written; none for 0 (the main window reports the end).
  int doneTextId = 0;
  // The save dialog's filters in QFileDialog's form; empty: "Text Files (*.csv);;All Files (*.*)".
  QString filters;
  // A chosen path that is not absolute ends the export as a cancel would.
  bool absolutePathOnly = false;
};

enum class CsvExportResult { kCancelled, kFailed, kWritten };

// An export to a folder kept in the settings by the accessors getFolder and setFolder, offering
// defaultFolder while none is kept, which reports doneTextId once written.
CsvExport SettingsFolderExport(bool (SettingsStore::*getFolder)(std::string& folder) const,
                               bool (SettingsStore::*setFolder)(std::string_view path),
                               std::filesystem::path (CommonUtils::*defaultFolder)() const, int doneTextId,
                               std::function<bool(const CsvSink& sink)> write);

// An export to the event folder of the settings (SettingsStore::Get/SetEventFolder), which
// reports "Datalog exported successfully." once written.
CsvExport EventFolderExport(std::function<bool(const CsvSink& sink)> write);

// Cancel writes nothing and stores nothing. A file that cannot be written shows "Failed to open
// file '<path>'" and keeps the old file.
CsvExportResult RunCsvExport(Prompt& prompt, QWidget* parent, const CsvExport& request);

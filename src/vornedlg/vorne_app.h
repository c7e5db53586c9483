#pragma once

#include <QApplication>

#include <memory>
#include <string>

class AppRegistry;
class Prompt;
class QSettings;

// The product version shown in the log, the status bar and the about box; "1.0.2.0" when the
// build gave none.
std::string GetProductVersion();

// The application object: texts in the language of the locale, the registry replacement, and
// the main window run until it closes.
class CVorneApp : public QApplication {
 public:
  static constexpr char kRegistryKey[] = "KivrelDorod";

  CVorneApp(int& argc, char** argv);

  // Shows the main window and runs until it closes; the process's exit code.
  int InitInstance();

  // The registry replacement: the application's INI file.
  static std::unique_ptr<QSettings> OpenRegistry();

  // Before the window: settles the file password with the user, then opens the settings (whose
  // start keeps files it cannot read aside) and sweeps abandoned temporary files. False when the
  // user quits to put the password back; no file has been changed then.
  static bool OpenSettings(Prompt& prompt, AppRegistry& registry);
};

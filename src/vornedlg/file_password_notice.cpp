/*
 * Checks the file password at start and puts a yes/no question to the user when there is a problem
 * with it. SettleFilePassword returns true at once if the check finds none; otherwise it logs the
 * problem, shows where the setting belongs, and starts anew only after a yes. The user reads texts
 * loaded by id, while the log gets the fixed English wording of ProblemName.
 */
#include "vornedlg/file_password_notice.h"

#include <glog/logging.h>

#include "platform/app_registry.h"
#include "utils/kivrel/file_password.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTextPasswordMissing = 8102;
constexpr int kTextPasswordMalformed = 8103;
constexpr int kTextPutItBack = 8104;
constexpr int kTextStartAnew = 8105;
constexpr int kTextPasswordWrong = 8111;

int ProblemText(FilePassword::Problem problem) {
  switch (problem) {
    case FilePassword::Problem::kMissing: return kTextPasswordMissing;
    case FilePassword::Problem::kMalformed: return kTextPasswordMalformed;
    case FilePassword::Problem::kWrong: return kTextPasswordWrong;
  }
  // Reached only by a value outside the three cases above, which is then reported as malformed.
  return kTextPasswordMalformed;
}

const char* ProblemName(FilePassword::Problem problem) {
  switch (problem) {
    case FilePassword::Problem::kMissing: return "missing";
    case FilePassword::Problem::kMalformed: return "not of the program's form";
    case FilePassword::Problem::kWrong: return "not the one the settings were enciphered with";
  }
  return "unusable";
}

}  // namespace

bool SettleFilePassword(Prompt& prompt, QWidget* parent, AppRegistry& registry) {
  const auto problem = FilePassword::CheckBeforeStart(registry);
  if (!problem) return true;
  // Both names go into one arg call, so a %2 inside the group name would not be replaced by the
  // key; group G and key K give [G] K=.
  const QString line = QStringLiteral("[%1] %2=").arg(QLatin1String(FilePassword::kGroup), QLatin1String(FilePassword::kKey));
  const QString text = UiText(ProblemText(*problem)) +
                       QStringLiteral("\n\n") + UiText(kTextPutItBack) + QStringLiteral("\n") +
                       QString::fromStdString(registry.File().string()) + QStringLiteral("\n") + line +
                       QStringLiteral("\n\n") + UiText(kTextStartAnew);
  LOG(ERROR) << "start: the file password in " << registry.File() << " is " << ProblemName(*problem)
             << "; asking the user";
  // Any answer other than kYes takes the quitting path, so the registry is left alone unless the
  // user agrees outright.
  if (prompt.ShowMessage(parent, text, Prompt::Icon::kWarning, Prompt::Buttons::kYesNo) != Prompt::Answer::kYes) {
    LOG(WARNING) << "start: the user quits to put the file password back; no file was changed";
    return false;
  }
  // Should the new password not be stored, the store runs on defaults and writes nothing.
  FilePassword::StartAnew(registry);
  return true;
}

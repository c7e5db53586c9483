/*
 * Builds one warning box from the settings file's path and what CheckReadable returns, and shows
 * nothing when that returns no value.
 */
#include "vornedlg/registry_notice.h"

#include "platform/app_registry.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTextRegistryUnreadable = 1203;
constexpr int kTextRegistryKeptAs = 1204;

}  // namespace

bool TellIfRegistryUnreadable(Prompt& prompt, QWidget* parent, const AppRegistry& registry) {
  const auto keptAs = registry.CheckReadable();
  if (!keptAs) return false;
  QString text = UiText(kTextRegistryUnreadable) + QStringLiteral("\n") + QString::fromStdString(registry.File().string());
  // An empty path still counts as unreadable: the warning then names only the settings file and
  // leaves out the paragraph about the copy.
  if (!keptAs->empty()) {
    text += QStringLiteral("\n\n") + UiText(kTextRegistryKeptAs) + QStringLiteral("\n") +
            QString::fromStdString(keptAs->string());
  }
  prompt.ShowMessage(parent, text, Prompt::Icon::kWarning, Prompt::Buttons::kOk);
  return true;
}

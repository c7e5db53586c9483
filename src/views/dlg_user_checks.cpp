// Input rules of the user management dialog. A failing rule shows its check message, a notice
// that closes itself, and may move the focus; the typed text stays in its control.
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

#include "protocol/check_valid.h"
#include "views/dlg_user.h"
#include "views/dlg_user_text.h"
#include "views/multi_gas/dlg_gx900_msg.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

using namespace user_text;

namespace {

// Hands the characters typed while a check notice shows on to the field the notice is about,
// so that typing on does not lose them to the notice.
class KeysToField final : public QObject {
 public:
  explicit KeysToField(QWidget* field) : field_(field) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (field_ == nullptr || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->text().isEmpty() || !key->text().front().isPrint()) return false;
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
    QCoreApplication::sendEvent(field_, &copy);
    return true;
  }

 private:
  QPointer<QWidget> field_;
};

}  // namespace

void CDlgUser::ShowCheckMessage(int titleId, const QString& text, QWidget* focus) {
  // The typing handed on while a notice shows is checked again at the next change.
  if (checkShown_) return;
  CDlgGX900Msg message(ToLegacy(UiText(titleId)), ToLegacy(text));
  message.SetTimeout(kCheckMessageMs);
  KeysToField keys(focus);
  message.installEventFilter(&keys);
  checkShown_ = true;
  if (prompt_ != nullptr) prompt_->RunModal(message);
  checkShown_ = false;
  if (focus != nullptr) focus->setFocus();
}

void CDlgUser::ShowCheckMessage(int titleId, int textId, QWidget* focus) {
  ShowCheckMessage(titleId, UiText(textId), focus);
}

// A named user's name: at most 8 capitals or digits (a lower-case letter passes, the edit turns
// typed letters into capitals).
CDlgUser::Checked CDlgUser::CheckNamedName(const QString& name) {
  if (name.isEmpty()) {
    ShowCheckMessage(kCheckNameTitle, kNameEmpty);
    return {};
  }
  if (name.size() > kNamedNameLength) {
    ShowCheckMessage(kCheckNameTitle, WithNumber(kNameTooLong, kNamedNameLength), nameEdit_);
    return {};
  }
  if (CheckUpperAlnumText8(name.toStdString(), true) == check_code::kNotPrintable) {
    ShowCheckMessage(kCheckNameTitle, kNameNotUpperAlnum);
    return {};
  }
  return {true, name};
}

// A named user's id: 1 to 10 ASCII digits.
CDlgUser::Checked CDlgUser::CheckUserId(const QString& id) {
  if (id.isEmpty()) {
    ShowCheckMessage(kCheckIdTitle, kIdEmpty);
    return {};
  }
  const std::uint8_t code = CheckAsciiText10(id.toStdString());
  if (code == check_code::kLength) {
    ShowCheckMessage(kCheckIdTitle, kIdTooLong, userIdList_);
    return {};
  }
  if (code != check_code::kValid) {
    ShowCheckMessage(kCheckIdTitle, kIdNotDigits);
    return {};
  }
  return {true, id};
}

// A name-only user's name, from the list: 1 to 19 characters.
CDlgUser::Checked CDlgUser::CheckNameOnlyName() {
  const QString name = ListText().trimmed();
  if (name.isEmpty()) {
    ShowCheckMessage(kCheckNameTitle, kNameEmpty);
    return {};
  }
  if (name.size() > kNameOnlyLength) {
    ShowCheckMessage(kCheckNameTitle, WithNumber(kNameTooLong, kNameOnlyLength), userIdList_);
    return {};
  }
  return {true, name};
}

// The name edit while typing: at most 8 capitals (of any script) or ASCII digits.
bool CDlgUser::CheckTypedName(const QString& trimmed) {
  if (trimmed.size() > kNamedNameLength) {
    ShowCheckMessage(kCheckNameTitle, WithNumber(kNameTooLong, kNamedNameLength), nameEdit_);
    return false;
  }
  for (const QChar c : trimmed) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!c.isUpper() && !digit) {
      ShowCheckMessage(kCheckNameTitle, kNameNotUpperAlnum, nameEdit_);
      return false;
    }
  }
  return true;
}

// The id list while typing: at most 10 ASCII digits.
bool CDlgUser::CheckTypedId(const QString& trimmed) {
  const std::uint8_t code = CheckAsciiText10(trimmed.toStdString());
  if (code == check_code::kLength) {
    ShowCheckMessage(kCheckIdTitle, WithNumber(kListTooLong, kUserIdLength), userIdList_);
    return false;
  }
  if (code != check_code::kValid) {
    ShowCheckMessage(kCheckIdTitle, kIdNotDigits, userIdList_);
    return false;
  }
  return true;
}

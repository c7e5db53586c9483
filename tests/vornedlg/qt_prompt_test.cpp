// The real message boxes offscreen: the answer a key pressed on a box as it shows gives, for
// boxes that name their default answer and for boxes that keep the usual one.
#include "vornedlg/qt_prompt.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <optional>

#include "support/message_box_keys.h"
#include "support/render_page.h"
#include "support/widget_test_app.h"
#include "vornedlg/ui_text.h"

namespace {

using Answer = Prompt::Answer;
using Buttons = Prompt::Buttons;

struct KeyCase {
  const char* name;
  Buttons buttons;
  std::optional<Answer> defaultAnswer;
  Qt::Key key;
  Answer want;
};

// Without a named default a box keeps its usual one, the first of Yes and Ok. A named No takes
// both Enter keys and the focus (Space presses the focused button) from Yes; Escape answers No
// either way.
constexpr KeyCase kKeyCases[] = {
    {"YesNoEnter", Buttons::kYesNo, std::nullopt, Qt::Key_Return, Answer::kYes},
    {"YesNoCancelEnter", Buttons::kYesNoCancel, std::nullopt, Qt::Key_Return, Answer::kYes},
    {"OkCancelEnter", Buttons::kOkCancel, std::nullopt, Qt::Key_Return, Answer::kOk},
    {"YesNoEscape", Buttons::kYesNo, std::nullopt, Qt::Key_Escape, Answer::kNo},
    {"DefaultNoEnter", Buttons::kYesNo, Answer::kNo, Qt::Key_Return, Answer::kNo},
    {"DefaultNoKeypadEnter", Buttons::kYesNo, Answer::kNo, Qt::Key_Enter, Answer::kNo},
    {"DefaultNoSpace", Buttons::kYesNo, Answer::kNo, Qt::Key_Space, Answer::kNo},
    {"DefaultNoEscape", Buttons::kYesNo, Answer::kNo, Qt::Key_Escape, Answer::kNo},
};

TEST(QtPrompt, AKeyOnAMessageBoxPressesItsNamedDefaultOrItsUsualOne) {
  TestApp();
  QWidget parent;
  parent.show();
  QtPrompt prompt;
  // The held-settings question's text, so that the renders show that box.
  const QString text = UiText(7900) + "\nFIXED0000042\n\n" + UiText(7901);
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    PressOnNextMessageBox(c.key, [&](QMessageBox& box) { RenderPage(&box, std::string("message_box_") + c.name); });
    EXPECT_EQ(prompt.ShowMessage(&parent, text, Prompt::Icon::kQuestion, c.buttons, c.defaultAnswer), c.want);
  }
}

}  // namespace

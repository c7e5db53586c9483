// The coloured edit: its three looks (normal, invalid, disabled) and how marking, clearing,
// refreshing and enabling move between them; what a field paints in each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QImage>
#include <QLabel>

#include <cstdlib>
#include <functional>
#include <memory>

#include "controls/color_edit.h"
#include "support/render_page.h"
#include "support/widget_test_app.h"

namespace {

struct Look {
  QColor text;
  QColor background;
};

Look NormalLook() { return {CColorEdit::kNormalText, CColorEdit::kNormalBackground}; }
Look InvalidLook() { return {CColorEdit::kInvalidText, CColorEdit::kInvalidBackground}; }
// The expected colours are read from the application palette and not fixed, because the disabled
// look follows the system: text from the Disabled group, background from the window colour.
Look DisabledLook() {
  CColorEdit probe;
  const QPalette system = QApplication::palette(&probe);
  return {system.color(QPalette::Disabled, QPalette::Text), system.color(QPalette::Window)};
}

// A pixel inside the frame, right of any text.
QColor BackgroundPixel(QWidget& field) {
  // Samples six pixels in from the right edge at mid height. The field's text must be short enough
  // not to reach that point, or the sample may hit a glyph.
  const QImage image = field.grab().toImage();
  return image.pixelColor(image.width() - 6, image.height() / 2);
}

TEST(ColorEdit, LookFollowsMarksAndEnabledState) {
  TestApp();
  struct Case {
    const char* name;
    std::function<void(CColorEdit&)> steps;
    Look want;
  };
  // Disabling drops the mark: a field that was marked, disabled and enabled again comes back
  // normal. A mark set while disabled does not show, and RefreshDisabledLook leaves an enabled
  // field as it is, marked or not.
  const Case cases[] = {
      {"new field", [](CColorEdit&) {}, NormalLook()},
      {"marked", [](CColorEdit& e) { e.MarkInvalid(); }, InvalidLook()},
      {"marked, then cleared", [](CColorEdit& e) { e.MarkInvalid(), e.ClearInvalidMark(); }, NormalLook()},
      {"marked, disabled", [](CColorEdit& e) { e.MarkInvalid(), e.setEnabled(false); }, DisabledLook()},
      {"marked, disabled, enabled", [](CColorEdit& e) { e.MarkInvalid(), e.setEnabled(false), e.setEnabled(true); },
       NormalLook()},
      {"clear on a disabled field", [](CColorEdit& e) { e.setEnabled(false), e.ClearInvalidMark(); }, DisabledLook()},
      {"refresh on an enabled marked field", [](CColorEdit& e) { e.MarkInvalid(), e.RefreshDisabledLook(); },
       InvalidLook()},
      {"refresh on an enabled field", [](CColorEdit& e) { e.RefreshDisabledLook(); }, NormalLook()},
      {"mark on a disabled field", [](CColorEdit& e) { e.setEnabled(false), e.MarkInvalid(); }, DisabledLook()},
      {"disabled field marked then refreshed",
       [](CColorEdit& e) { e.setEnabled(false), e.MarkInvalid(), e.RefreshDisabledLook(); }, DisabledLook()},
      {"disabled with its parent", [](CColorEdit& e) { e.parentWidget()->setEnabled(false); }, DisabledLook()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own parent, because one case disables the parent to check that the field
    // follows it. The parent also owns and deletes the field.
    QWidget parent;
    auto* field = new CColorEdit(&parent);
    c.steps(*field);
    EXPECT_EQ(field->TextColor(), c.want.text);
    EXPECT_EQ(field->BkColor(), c.want.background);
    // What it paints, in whichever colour group its state uses.
    const QPalette::ColorGroup group = field->isEnabled() ? QPalette::Active : QPalette::Disabled;
    EXPECT_EQ(field->palette().color(group, QPalette::Text), c.want.text);
    EXPECT_EQ(field->palette().color(group, QPalette::Base), c.want.background);
  }
}

TEST(ColorEdit, PaintsItsBackgroundInEveryState) {
  TestApp();
  CColorEdit marked;
  marked.setText("12a");
  marked.MarkInvalid();
  // Written out as numbers so that a changed constant in CColorEdit fails here, whereas the looks
  // above would follow it.
  EXPECT_EQ(BackgroundPixel(marked), QColor(255, 250, 205));

  // A disabled field is not painted invalid, and its value stays readable on its background.
  CColorEdit disabledMarked;
  disabledMarked.setEnabled(false);
  disabledMarked.MarkInvalid();
  EXPECT_EQ(BackgroundPixel(disabledMarked), DisabledLook().background);

  CColorEdit disabled;
  disabled.setEnabled(false);
  EXPECT_EQ(BackgroundPixel(disabled), DisabledLook().background);
  EXPECT_NE(DisabledLook().text, DisabledLook().background);
  disabled.setText("30");
  disabled.resize(80, disabled.sizeHint().height());
  const QImage image = disabled.grab().toImage();
  // Glyph pixels well apart from the background (the old look drew the text in the button face,
  // the background's own colour).
  const int background = DisabledLook().background.lightness();
  bool textPainted = false;
  // The scan covers the left part, where the text starts, and stays 3 pixels off the top and
  // bottom to keep the frame out. One pixel whose lightness differs by more than 40 on the 0 to
  // 255 scale is enough.
  for (int x = 4; x < 30; ++x) {
    for (int y = 3; y < image.height() - 3; ++y) {
      textPainted = textPainted || std::abs(image.pixelColor(x, y).lightness() - background) > 40;
    }
  }
  EXPECT_TRUE(textPainted) << "the value of a disabled field is drawn";

  // Read-only fields look like writable ones, marked or not.
  CColorEdit writable;
  CColorEdit readOnly;
  readOnly.setReadOnly(true);
  EXPECT_EQ(BackgroundPixel(readOnly), BackgroundPixel(writable));
  writable.MarkInvalid();
  readOnly.MarkInvalid();
  EXPECT_EQ(BackgroundPixel(readOnly), QColor(255, 250, 205));
}

TEST(ColorEdit, TakesAnyLengthInTheSansSerifFontAt9Points) {
  TestApp();
  CColorEdit field;
  // 40,000 characters exceed the 32,767 that QLineEdit allows by default, so the text would come
  // back shortened if the limit were not raised.
  field.setText(QString(40000, QLatin1Char('7')));
  EXPECT_EQ(field.text().size(), 40000);
  EXPECT_EQ(field.font().pointSize(), 9);
  EXPECT_EQ(field.font().styleHint(), QFont::SansSerif);
}

TEST(ColorEdit, RendersEachState) {
  TestApp();
  QWidget page;
  auto* form = new QFormLayout(&page);
  const auto add = [&](const QString& label, const QString& text, const std::function<void(CColorEdit&)>& state) {
    auto* field = new CColorEdit(&page);
    field->setText(text);
    state(*field);
    auto* caption = new QLabel(label, &page);
    caption->setBuddy(field);
    form->addRow(caption, field);
  };
  add("Normal:", "25.0", [](CColorEdit&) {});
  add("Invalid:", "12a", [](CColorEdit& e) { e.MarkInvalid(); });
  add("Disabled:", "50", [](CColorEdit& e) { e.setEnabled(false); });
  // This row should look the same as the disabled one above, since a mark does not show on a
  // disabled field.
  add("Disabled, marked:", "7x", [](CColorEdit& e) { e.setEnabled(false), e.MarkInvalid(); });
  add("Read-only:", "100", [](CColorEdit& e) { e.setReadOnly(true); });
  // Read-only does not hide a mark, unlike disabled, so this row appears invalid.
  add("Read-only, marked:", "-1", [](CColorEdit& e) { e.setReadOnly(true), e.MarkInvalid(); });
  RenderPage(&page, "color_edit_states");
}

}  // namespace

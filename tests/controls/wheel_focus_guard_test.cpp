// The wheel guard: a closed drop-down, spin box or date picker changes by the wheel only with the
// focus; without it the wheel is left to the page, and the wheel never hands it the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

#include "controls/wheel_focus_guard.h"
#include "support/widget_test_app.h"

namespace {

// One notch down over the middle of the widget.
void Wheel(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

TEST(WheelFocusGuard, OnlyAFocusedFieldTakesTheWheel) {
  TestApp();
  WheelFocusGuard guard;
  qApp->installEventFilter(&guard);
  QWidget page;
  auto* layout = new QVBoxLayout(&page);
  auto* combo = new QComboBox;
  combo->addItems({"ppm", "10^-6", "mg/m3"});
  auto* spin = new QSpinBox;
  spin->setRange(0, 100);
  spin->setValue(50);
  auto* date = new QDateEdit(QDate(2026, 6, 15));
  auto* other = new QSpinBox;
  layout->addWidget(combo);
  layout->addWidget(spin);
  layout->addWidget(date);
  layout->addWidget(other);
  page.show();
  other->setFocus();
  QApplication::processEvents();

  struct Case {
    const char* name;
    QWidget* widget;
    std::function<QString()> value;
  };
  const Case cases[] = {
      {"drop-down", combo, [combo] { return combo->currentText(); }},
      {"spin box", spin, [spin] { return spin->text(); }},
      {"date picker", date, [date] { return date->text(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.widget->focusPolicy(), Qt::StrongFocus) << "the wheel gives no focus";
    const QString before = c.value();
    Wheel(c.widget);
    EXPECT_EQ(c.value(), before) << "unfocused, the wheel passes by";
    c.widget->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(c.widget->hasFocus());
    Wheel(c.widget);
    EXPECT_NE(c.value(), before) << "focused, the wheel changes it";
    other->setFocus();
  }
  qApp->removeEventFilter(&guard);
}

}  // namespace

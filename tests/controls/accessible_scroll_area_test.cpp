// What a screen reader finds in a scroll area: the viewport, the scroll bars on show and the
// corner widget, each once, and no child at all for an index outside them, also one it learnt
// before a scroll bar went away.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTextEdit>

#include <memory>
#include <vector>

#include "controls/accessible_scroll_area.h"
#include "controls/page_scroll_area.h"
#include "support/widget_test_app.h"

namespace {

struct ScrollCase {
  const char* name;
  bool wide;    // the content is wider than the area: the horizontal bar shows
  bool tall;    // and taller: the vertical bar shows
  bool corner;  // a corner widget is set: Qt shows it with or without bars
};

constexpr QSize kArea{200, 150};

std::unique_ptr<QScrollArea> MakeArea(const ScrollCase& c) {
  auto area = std::make_unique<QScrollArea>();
  area->resize(kArea);
  auto* content = new QLabel("content");
  content->setFixedSize(c.wide ? 3 * kArea.width() : kArea.width() / 2, c.tall ? 3 * kArea.height() : kArea.height() / 2);
  area->setWidget(content);
  if (c.corner) area->setCornerWidget(new QLabel("+"));
  area->show();
  QApplication::processEvents();
  return area;
}

int Expected(const ScrollCase& c) { return 1 + (c.wide ? 1 : 0) + (c.tall ? 1 : 0) + (c.corner ? 1 : 0); }

TEST(AccessibleScrollArea, ChildrenAreTheViewportTheBarsOnShowAndTheCorner) {
  TestApp();
  InstallAccessibleScrollAreas();
  const std::vector<ScrollCase> cases = {
      {"no bar", false, false, false},       {"horizontal bar", true, false, false},
      {"vertical bar", false, true, false},  {"both bars", true, true, false},
      {"both bars and corner", true, true, true}, {"corner without bars", false, false, true},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto area = MakeArea(c);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Client);
    ASSERT_EQ(iface->childCount(), Expected(c));
    EXPECT_EQ(iface->child(0)->object(), area->viewport());
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* child = iface->child(i);
      ASSERT_NE(child, nullptr);
      EXPECT_EQ(iface->indexOfChild(child), i);
      EXPECT_EQ(child->parent(), iface);
    }
    for (const int outside : {-1, iface->childCount(), iface->childCount() + 1, 1000}) {
      EXPECT_EQ(iface->child(outside), nullptr) << "index " << outside;
    }
  }
}

// A screen reader counted three children; the content shrank and both bars went; it asks for
// the second and third child still.
TEST(AccessibleScrollArea, AChildIndexFromBeforeTheBarsWentHasNoChild) {
  TestApp();
  InstallAccessibleScrollAreas();
  for (const bool page : {false, true}) {
    SCOPED_TRACE(page ? "page scroll area" : "scroll area");
    std::unique_ptr<QScrollArea> area = page ? std::make_unique<PageScrollArea>() : std::make_unique<QScrollArea>();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->resize(kArea);
    auto* content = new QLabel("content");
    content->setFixedSize(3 * kArea.width(), 3 * kArea.height());
    area->setWidget(content);
    area->show();
    QApplication::processEvents();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(area.get());
    ASSERT_NE(iface, nullptr);
    const int before = iface->childCount();
    ASSERT_EQ(before, 3);
    content->setFixedSize(kArea.width() / 4, kArea.height() / 4);
    QApplication::processEvents();
    ASSERT_FALSE(area->verticalScrollBar()->isVisible());
    ASSERT_EQ(iface->childCount(), 1);
    for (int i = 1; i < before + 4; ++i) EXPECT_EQ(iface->child(i), nullptr) << "index " << i;
  }
}

// Areas with an interface of their own keep it: a table still answers as a table, a text edit
// as text.
TEST(AccessibleScrollArea, ItemViewsAndTextEditsKeepQtsInterfaces) {
  TestApp();
  InstallAccessibleScrollAreas();
  QTableView table;
  QTextEdit text;
  QAccessibleInterface* tableFace = QAccessible::queryAccessibleInterface(&table);
  QAccessibleInterface* textFace = QAccessible::queryAccessibleInterface(&text);
  ASSERT_NE(tableFace, nullptr);
  ASSERT_NE(textFace, nullptr);
  EXPECT_NE(tableFace->tableInterface(), nullptr);
  EXPECT_NE(textFace->textInterface(), nullptr);
  EXPECT_EQ(dynamic_cast<AccessibleScrollArea*>(tableFace), nullptr);
  EXPECT_EQ(dynamic_cast<AccessibleScrollArea*>(textFace), nullptr);
}

}  // namespace

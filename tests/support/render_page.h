#pragma once

// Renders a page to PNG so that a person can look at it: RenderPage(page, "gx600_config")
// writes <build>/test-output/<test program>/gx600_config.png and returns the path.
#include <gtest/gtest.h>

#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <string>

#include "support/widget_test_app.h"

// Lays the widget out at size (its default size, the size hint, when size is empty), shows it
// off screen and saves what it paints.
inline std::filesystem::path RenderPage(QWidget* widget, const std::string& name, QSize size = {}) {
  widget->ensurePolished();
  if (QLayout* layout = widget->layout()) layout->activate();
  if (size.isEmpty()) size = widget->sizeHint().expandedTo(widget->minimumSizeHint()).expandedTo(widget->minimumSize());
  widget->resize(size);
  if (!widget->isVisible()) widget->show();
  WaitForQueuedCalls();
  const std::filesystem::path path = TestOutputDir() / (name + ".png");
  const QImage image = widget->grab().toImage();
  EXPECT_FALSE(image.isNull()) << name;
  EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
  return path;
}

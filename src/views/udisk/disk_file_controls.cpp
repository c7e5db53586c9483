/*
 * Builds the path edits and buttons of a docking-box disk page's file group and makes folders on
 * the disk, leaving what the buttons do to the page that receives the struct.
 */
#include "views/udisk/disk_file_controls.h"

#include <glog/logging.h>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <system_error>

#include "views/form_widgets.h"

DiskFileControls BuildDiskFileControls(int titleText, bool buttonsBeside) {
  DiskFileControls c;
  c.group = Named(new QGroupBox(UiText(titleText)), 1497);
  c.configPath = Named(new QLineEdit, 1532);
  c.firmwarePath = Named(new QLineEdit, 1533);
  c.write = Named(new QPushButton(UiText(483)), 1498);
  c.load = Named(new QPushButton(UiText(489)), 1502);
  c.browse = Named(new QPushButton(UiText(393)), 1499);
  c.decompress = Named(new QPushButton(UiText(6734)), 1536);
  // Kept for service use; the box's users never unpack files.
  c.decompress->setEnabled(false);
  c.decompress->hide();
  // The edits and buttons are made without a parent; placing them in this layout hands them to the
  // group, which then deletes them.
  auto* grid = new QGridLayout(c.group);
  grid->addWidget(Label(1517, 6735, c.configPath), 0, 0);
  grid->addWidget(Label(1519, 6736, c.firmwarePath), 1, 0);
  grid->setColumnStretch(1, 1);
  if (buttonsBeside) {
    grid->addWidget(c.configPath, 0, 1);
    grid->addWidget(c.write, 0, 2);
    grid->addWidget(c.load, 0, 3);
    grid->addWidget(c.firmwarePath, 1, 1);
    grid->addWidget(c.browse, 1, 2);
    grid->addWidget(c.decompress, 1, 3);
  } else {
    grid->addWidget(c.configPath, 0, 1);
    grid->addWidget(c.firmwarePath, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {c.write, c.load, c.browse, c.decompress}) buttons->addWidget(button);
    buttons->addStretch(1);
    // Row 2 from column 0, one row high and two columns wide, so the buttons run under both the
    // labels and the edits.
    grid->addLayout(buttons, 2, 0, 1, 2);
  }
  return c;
}

std::filesystem::path MakeDiskFolder(const std::string& disk, const char* folder, const char* sub) {
  std::filesystem::path path = std::filesystem::path(disk) / folder;
  if (sub != nullptr) path /= sub;
  std::error_code ec;
  // With an error_code a failure comes back in ec instead of being thrown, and a folder that
  // already exists is no error.
  std::filesystem::create_directories(path, ec);
  if (ec) LOG(WARNING) << "cannot create " << path << ": " << ec.message();
  return path;
}

#pragma once

#include <filesystem>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;

// The file controls both docking-box disk configuration pages share: the configuration and
// firmware paths with Write, Load, Browse and the hidden DeCompress.
struct DiskFileControls {
  QGroupBox* group = nullptr;
  QLineEdit* configPath = nullptr;
  QLineEdit* firmwarePath = nullptr;
  QPushButton* write = nullptr;
  QPushButton* load = nullptr;
  QPushButton* browse = nullptr;
  QPushButton* decompress = nullptr;
};

// The group titled by titleText; the buttons stand beside their paths, or in a row below them.
DiskFileControls BuildDiskFileControls(int titleText, bool buttonsBeside);

// disk/folder/sub, created when missing (a refused creation is logged; the file operation on it
// then reports).
std::filesystem::path MakeDiskFolder(const std::string& disk, const char* folder, const char* sub);

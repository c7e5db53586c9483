#pragma once

#include <glog/logging.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>

#include "views/udisk/disk_file_controls.h"
#include "views/udisk/doxa_disk_files.h"
#include "vornedlg/qt_prompt.h"

// Walks a page's command table (control id to routine) in the keys' order. A key without a
// routine writes its log line naming tableName and ends the walk, as does the first call that
// returns false; true when every routine ran and passed.
template <class Keys, class Table, class Call>
bool WalkCommandTable(const Keys& keys, const Table& table, const char* tableName, Call call) {
  for (const int key : keys) {
    const auto it = table.find(key);
    if (it == table.end()) {
      LOG(ERROR) << "uid of command list " << key << " not be assigned in the " << tableName;
      return false;
    }
    if (!call(it->second)) return false;
  }
  return true;
}

// What both docking-box disk configuration pages share: the disk, the page's configuration
// model (Config is CCfgDoxa or CCfgDoxaDock), the prompt, and the file controls whose buttons
// run the docking-disk file operations.
template <class Config>
class DoxaDiskPage : public QWidget, public DoxaConfigPage {
 public:
  explicit DoxaDiskPage(QWidget* parent) : QWidget(parent) {}

  // Message boxes and file choices (the real dialogs without one).
  void SetPrompt(Prompt* prompt) {
    prompt_ = prompt;
    files_.reset();
    PromptChanged();
  }
  Prompt& GetPrompt() {
    if (prompt_ != nullptr) return *prompt_;
    if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
    return *ownPrompt_;
  }

  // The disk's mount folder stands for its drive letter. A new model replaces the old one.
  void SetDriveLetter(const std::string& mountFolder) {
    diskFolder_ = mountFolder;
    model_ = std::make_unique<Config>();
    Files().SetDrive(mountFolder);
  }
  const std::string& DiskFolder() const { return diskFolder_; }
  Config* Model() const { return model_.get(); }

  // The disk's configuration and firmware files.
  DoxaDiskFiles<Config>& Files() {
    if (!files_) {
      files_ = std::make_unique<DoxaDiskFiles<Config>>(*this, GetPrompt(), this);
      files_->SetDrive(diskFolder_);
    }
    return *files_;
  }

  void ShowConfigPath(const QString& path) override { controls_.configPath->setText(path); }
  void ShowFirmwarePath(const QString& path) override { controls_.firmwarePath->setText(path); }
  QLineEdit* ConfigPathEdit() const { return controls_.configPath; }
  QLineEdit* FirmwarePathEdit() const { return controls_.firmwarePath; }

  // ---- buttons; nothing before a disk is given ----
  void OnBnClickedWrite() {
    if (model_) Files().Write(*model_);
  }
  void OnBnClickedLoad() {
    if (model_) Files().Load();
  }
  void OnBnClickedBrowse() {
    if (model_) Files().Browse(*model_);
  }
  void OnBnClickedDecompress() {
    if (model_) Files().Decompress(*model_);
  }

 protected:
  // The file group titled by titleText, its buttons connected.
  QGroupBox* BuildFileGroup(int titleText, bool buttonsBeside) {
    controls_ = BuildDiskFileControls(titleText, buttonsBeside);
    connect(controls_.write, &QPushButton::clicked, this, [this] { OnBnClickedWrite(); });
    connect(controls_.load, &QPushButton::clicked, this, [this] { OnBnClickedLoad(); });
    connect(controls_.browse, &QPushButton::clicked, this, [this] { OnBnClickedBrowse(); });
    connect(controls_.decompress, &QPushButton::clicked, this, [this] { OnBnClickedDecompress(); });
    return controls_.group;
  }
  Config& EnsureModel() {
    if (!model_) model_ = std::make_unique<Config>();
    return *model_;
  }
  // Hands the new prompt to the page's own children.
  virtual void PromptChanged() {}

  DiskFileControls controls_;
  std::unique_ptr<Config> model_;

 private:
  std::string diskFolder_;
  std::unique_ptr<DoxaDiskFiles<Config>> files_;
  Prompt* prompt_ = nullptr;
  std::unique_ptr<Prompt> ownPrompt_;
};

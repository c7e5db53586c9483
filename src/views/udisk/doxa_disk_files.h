#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "communication/udisk_info.h"

class CCfgDoxa;
class CCfgDoxaDock;
class Prompt;
class QWidget;

// What a docking-disk configuration page gives its file operations.
class DoxaConfigPage {
 public:
  virtual ~DoxaConfigPage() = default;
  // True when every control value is acceptable; the page shows its own messages.
  virtual bool ValidateControls() = 0;
  // Copies the controls into the model; false when a value was refused (nothing is written).
  virtual bool ValuesToModel() = 0;
  // The product id a written configuration file carries.
  virtual std::uint32_t ConfigProductId() const = 0;
  // Reads a configuration file (empty: the disk's) and fills the page; true when it did.
  virtual bool LoadConfigFile(const QString& path) = 0;
  // The "Config Path" (1532) and "Firmware Path" (1533) edits.
  virtual void ShowConfigPath(const QString& path) = 0;
  virtual void ShowFirmwarePath(const QString& path) = 0;
};

// The file operations of a docking-box disk's configuration page: the disk's configuration file
// read and written, a configuration template loaded, a firmware package turned into the disk's
// firmware file, and any block file expanded into a plain ".ORI" file. Config is CCfgDoxa (the
// instrument page) or CCfgDoxaDock (the docking-unit page); the differences between the two
// pages are a table in the source. Every file is replaced in one step: a failure leaves the
// disk's files as they were.
template <class Config>
class DoxaDiskFiles {
 public:
  // What a configuration read tells the page.
  struct ReadResult {
    bool result = false;          // what the page reports to its caller
    bool fill = false;            // the model holds values to show (read, or the defaults)
    bool missing = false;         // the file does not exist: the defaults were loaded
    std::uint32_t productId = 0;  // of the file read, 0 when none was
  };

  DoxaDiskFiles(DoxaConfigPage& page, Prompt& prompt, QWidget* parent);

  // The disk's mount folder (where the drive letter stood).
  void SetDrive(const std::string& mountFolder);
  const UDiskInfo& Disk() const { return disk_; }

  // Folders with a closing separator, created when missing; paths and patterns in them.
  QString ConfigFolder() const;
  QString FirmwareFolder() const;
  QString ConfigFilePath() const;
  QString FirmwarePattern() const;
  // The folder of the last firmware package when it still exists, else the firmware folder.
  QString FirmwareBrowseFolder() const;

  // Reads a configuration file (empty: the disk's) into the model, with the messages of a
  // file that cannot be opened, is of the other page's model family or is damaged.
  ReadResult ReadConfig(Config& model, const QString& path);
  // Validates the page, copies it into the model and replaces the disk's configuration file.
  bool Write(Config& model);
  // Lets the user pick a configuration file anywhere and has the page load it.
  void Load();
  // Lets the user pick a firmware package and writes its firmware as the disk's firmware file.
  bool Browse(Config& model);
  // Lets the user pick a block file and writes its plain image into the firmware folder.
  bool Decompress(Config& model);

 private:
  void Message(int textId, bool error = false);
  void Message(const QString& text, bool error);

  DoxaConfigPage& page_;
  Prompt& prompt_;
  QWidget* parent_;
  UDiskInfo disk_;
};

extern template class DoxaDiskFiles<CCfgDoxa>;
extern template class DoxaDiskFiles<CCfgDoxaDock>;

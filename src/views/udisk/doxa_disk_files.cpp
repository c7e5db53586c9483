/*
 * Carries out the file buttons shared by the instrument page and the docking-unit page: write or
 * load a configuration, store firmware from a package, and expand a block file. What differs
 * between the two comes from the constants of the Config class and from the Variant that VariantOf
 * picks. Write runs from the page's checks through the model to the disk. Load hands the chosen
 * path to the page, whose LoadConfigFile leads back to ReadConfig. SetDrive supplies the mount
 * folder; while the disk is missing, the folder and path getters return empty strings.
 */
#include "views/udisk/doxa_disk_files.h"

#include <QDir>
#include <QFileInfo>

#include <glog/logging.h>

#include <vector>

#include "model/udisk/config_doxa.h"
#include "model/udisk/config_doxa_dock.h"
#include "model/udisk/doxa_block_file.h"
#include "model/udisk/doxa_firmware_package.h"
#include "protocol/fmunpackager.h"
#include "utils/kivrel/settings_store.h"
#include "views/udisk/disk_file_controls.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

namespace dbf = doxa_block_file;
namespace dfp = doxa_firmware_package;

constexpr int kTextNotForDevice = 200;
constexpr int kTextCannotOpenFirmware = 202;
constexpr int kTextOpenFailed = 189;
constexpr int kTextCreateFailed = 6700;
constexpr int kTextWritten = 6701;
constexpr int kTextDamaged = 6702;
constexpr int kTextFirmwareSaved = 6705;
constexpr int kTextSourceNotOpened = 6706;
constexpr int kTextNotBlockFile = 6707;
constexpr int kTextExpanded = 6708;
constexpr int kTextFirmwareNotWritten = 6709;

// File choices: Linux names are case-sensitive and the box writes upper-case names.
const QString kConfigFilters = QStringLiteral("Firmware Files (*.bin *.BIN);;All Files (*)");
const QString kPackageFilters =
    QStringLiteral("Kivrel Firmware Files (*.kfw *.KFW);;All Files (*)");
const QString kBlockFileFilters = QStringLiteral("Binary Files (*.bin *.BIN);;All Files (*)");
// Also appended to the folder kept in the settings; FirmwareBrowseFolder cuts it off again.
constexpr char kFirmwarePattern[] = "*.KFW";

// How the instrument page and the docking-unit page differ.
struct Variant {
  // Start of the firmware file's name on the disk; Browse adds the version digits and .BIN.
  const char* firmwarePrefix;
  int wrongFamilyText;
  bool crcFailureResult;              // what a read reports after a damaged file
  bool decompressFromFirmwareFolder;  // else from the last package's folder
  // Member pointers to the settings accessors, so the shared code reaches each page's own keys
  // without branching on the type.
  bool (SettingsStore::*getTemplateFolder)(std::string&) const;
  bool (SettingsStore::*setTemplateFolder)(std::string_view);
  bool (SettingsStore::*getFirmwarePattern)(std::string&) const;
  bool (SettingsStore::*setFirmwarePattern)(std::string_view);
};

// The argument is never read; its type alone picks the overload, which is why VariantFor can pass
// a null pointer.
const Variant& VariantOf(const CCfgDoxa*) {
  static const Variant instrument{"KFW",
                                  6703,
                                  true,
                                  true,
                                  &SettingsStore::GetDoxaCfgPath,
                                  &SettingsStore::SetDoxaCfgPath,
                                  &SettingsStore::GetDoxaFirmwarePath,
                                  &SettingsStore::SetDoxaFirmwarePath};
  return instrument;
}

const Variant& VariantOf(const CCfgDoxaDock*) {
  static const Variant dock{"DFW",
                            6704,
                            false,
                            false,
                            &SettingsStore::GetDoxaDockCfgPath,
                            &SettingsStore::SetDoxaDockCfgPath,
                            &SettingsStore::GetDoxaDockFirmwarePath,
                            &SettingsStore::SetDoxaDockFirmwarePath};
  return dock;
}

template <class Config>
const Variant& VariantFor() {
  return VariantOf(static_cast<const Config*>(nullptr));
}

std::filesystem::path ToPath(const QString& text) { return std::filesystem::path(text.toStdString()); }

// disk/folder/sub with a closing separator, created when missing.
QString MadeFolder(const std::string& disk, const char* folder, const char* sub) {
  // The separator is added because callers append a file name or pattern directly.
  return QString::fromStdString(MakeDiskFolder(disk, folder, sub).string()) + QLatin1Char('/');
}

// The path up to and including its last separator.
QString FolderOf(const QString& path) { return QFileInfo(path).absolutePath() + QLatin1Char('/'); }

}  // namespace

template <class Config>
DoxaDiskFiles<Config>::DoxaDiskFiles(DoxaConfigPage& page, Prompt& prompt, QWidget* parent)
    : page_(page), prompt_(prompt), parent_(parent) {}

template <class Config>
void DoxaDiskFiles<Config>::SetDrive(const std::string& mountFolder) {
  disk_ = UDiskInfo{mountFolder, {}, {}};
}

template <class Config>
QString DoxaDiskFiles<Config>::ConfigFolder() const {
  // Tested before MadeFolder, which would otherwise create folders without a disk to hold them.
  if (disk_.IsMissing()) return {};
  return MadeFolder(disk_.drive, Config::kConfigFolder, Config::kSubFolder);
}

template <class Config>
QString DoxaDiskFiles<Config>::FirmwareFolder() const {
  if (disk_.IsMissing()) return {};
  return MadeFolder(disk_.drive, Config::kFirmwareFolder, Config::kSubFolder);
}

// Goes through ConfigFolder, so asking for the path also creates the folder.
template <class Config>
QString DoxaDiskFiles<Config>::ConfigFilePath() const {
  if (disk_.IsMissing()) return {};
  return ConfigFolder() + QLatin1String(Config::kConfigFile);
}

template <class Config>
QString DoxaDiskFiles<Config>::FirmwarePattern() const {
  if (disk_.IsMissing()) return {};
  return FirmwareFolder() + QLatin1String(kFirmwarePattern);
}

// Prefers the folder of the last accepted package and falls back to the disk's firmware folder
// when nothing is stored or the stored folder is gone.
template <class Config>
QString DoxaDiskFiles<Config>::FirmwareBrowseFolder() const {
  std::string stored;
  if ((GetSettingsStore().*VariantFor<Config>().getFirmwarePattern)(stored) && !stored.empty()) {
    // The key holds the folder followed by the package pattern.
    const QString folder = QFileInfo(QString::fromStdString(stored)).absolutePath();
    // The stored folder may have been on a disk that is no longer mounted.
    if (QFileInfo(folder).isDir()) return folder + QLatin1Char('/');
  }
  return FirmwareFolder();
}

template <class Config>
void DoxaDiskFiles<Config>::Message(int textId, bool error) {
  Message(UiText(textId), error);
}

template <class Config>
void DoxaDiskFiles<Config>::Message(const QString& text, bool error) {
  prompt_.ShowMessage(parent_, text, error ? Prompt::Icon::kError : Prompt::Icon::kNone,
                      Prompt::Buttons::kOk);
}

// Reports three things apart: fill tells the page to show the model, missing says there was no
// file, and result is what the page's own load returns. A wrong product or a failed open leaves
// all three as ReadResult initialises them.
template <class Config>
typename DoxaDiskFiles<Config>::ReadResult DoxaDiskFiles<Config>::ReadConfig(Config& model,
                                                                           const QString& path) {
  ReadResult result;
  // No path and no disk is not an error: the model gets its defaults and the page shows them
  // without a message.
  if (path.isEmpty() && disk_.IsMissing()) {
    model.SetDefaults();
    result.result = result.fill = result.missing = true;
    return result;
  }
  const QString file = path.isEmpty() ? ConfigFilePath() : path;
  const dbf::Result read = dbf::ReadConfigFile(ToPath(file), model);
  // Set ahead of the switch, so the caller gets the id with every status.
  result.productId = read.productId;
  switch (read.status) {
    case dbf::Status::kOk:
      page_.ShowConfigPath(file);
      result.result = result.fill = true;
      break;
    // An absent file counts as success with no message, and the shown path is left alone.
    case dbf::Status::kMissing:
      result.result = result.fill = result.missing = true;
      break;
    case dbf::Status::kRefused:
      // The model now holds its defaults; the page shows them rather than the last disk's.
      if (read.productId != 0) page_.ShowConfigPath(file);
      Message(kTextDamaged);
      // The two pages differ here: after a damaged file the instrument page's load reports true
      // and the docking-unit page's reports false, though both fill their controls.
      result.result = VariantFor<Config>().crcFailureResult;
      result.fill = true;
      break;
    case dbf::Status::kWrongProduct:
      Message(VariantFor<Config>().wrongFamilyText);
      break;
    default:
      Message(UiText(kTextOpenFailed) + QStringLiteral(" '") + file + QStringLiteral("'"), true);
      break;
  }
  return result;
}

template <class Config>
bool DoxaDiskFiles<Config>::Write(Config& model) {
  // The checks come before the copy so that a value they refuse never reaches the model. No
  // message is added here, as the page's checks show their own.
  if (!page_.ValidateControls()) return false;
  if (!page_.ValuesToModel()) {
    LOG(WARNING) << "Docking-box disk: a value was refused while copying the page; nothing written";
    return false;
  }
  const QString path = ConfigFilePath();
  // The target is derived from disk_ inside the call; path serves the display and the remembered
  // folder.
  const dbf::Result written = dbf::WriteConfigFile(disk_, model, page_.ConfigProductId());
  if (!written.ok()) {
    Message(kTextCreateFailed);
    return false;
  }
  page_.ShowConfigPath(path);
  (void)(GetSettingsStore().*VariantFor<Config>().setTemplateFolder)(FolderOf(path).toStdString());
  Message(kTextWritten);
  return true;
}

// Opens the chooser in the remembered template folder, or in the disk's configuration folder when
// none is stored.
template <class Config>
void DoxaDiskFiles<Config>::Load() {
  std::string stored;
  QString start = ConfigFolder();
  if ((GetSettingsStore().*VariantFor<Config>().getTemplateFolder)(stored) && !stored.empty()) {
    start = QString::fromStdString(stored);
  }
  const QString path = prompt_.ChooseOpenFile(parent_, {}, start, kConfigFilters);
  if (path.isEmpty()) return;
  // The folder is remembered after a load that reports true, so for the docking-unit page a
  // damaged file does not change it.
  if (page_.LoadConfigFile(path)) {
    (void)(GetSettingsStore().*VariantFor<Config>().setTemplateFolder)(FolderOf(path).toStdString());
  }
}

// Works in stages that each end with a message on failure: find the package for this product, load
// the packages, take the version digits, select the images, write the firmware file. Nothing is
// written to the disk's firmware file before the last stage.
template <class Config>
bool DoxaDiskFiles<Config>::Browse(Config& model) {
  const QString path = prompt_.ChooseOpenFile(parent_, {}, FirmwareBrowseFolder(), kPackageFilters);
  if (path.isEmpty()) return false;
  // Shown before the package is examined, so the path stays visible even when the package is
  // refused.
  page_.ShowFirmwarePath(path);
  FmUnpackager& unpackager = GetFmUnpackager();
  FirmwarePackageSummary summary;
  // Besides the product test this fills summary, whose firmware version later names the output
  // file.
  if (unpackager.FindPackageForProduct(ToPath(path), Config::kFirmwareProductId, summary) !=
      FmUnpackager::Status::kOk) {
    Message(kTextNotForDevice, true);
    return false;
  }
  std::vector<FirmwarePackageRecord> packages;
  if (unpackager.LoadPackages(ToPath(path), packages) != FmUnpackager::Status::kOk) {
    Message(kTextCannotOpenFirmware, true);
    return false;
  }
  (void)(GetSettingsStore().*VariantFor<Config>().setFirmwarePattern)(
      (FolderOf(path) + QLatin1String(kFirmwarePattern)).toStdString());
  // The browse folder has been remembered by now, so a failure from here on still reopens the
  // chooser in the same place.
  const auto digits = dfp::VersionDigits(summary.firmwareVersion);
  if (!digits) {
    LOG(WARNING) << "Docking-box disk: firmware version '" << summary.firmwareVersion
                 << "' cannot name a file; nothing written";
    Message(kTextCannotOpenFirmware, true);
    return false;
  }
  dfp::Images images;
  const dfp::Result selected = dfp::SelectImages(packages, Config::kFirmwareProductId, images);
  if (!selected.ok()) {
    Message(selected.status == dfp::Status::kNoNormalImage ? kTextNotForDevice
                                                           : kTextCannotOpenFirmware,
            true);
    return false;
  }
  // The special image is optional and goes in front of the normal one, which is always present
  // once SelectImages has succeeded.
  std::vector<dbf::FirmwareImage> parts;
  if (images.special) {
    parts.push_back({*images.special, static_cast<std::uint32_t>(images.special->size())});
  }
  parts.push_back({images.normal, static_cast<std::uint32_t>(images.normal.size())});
  // For the instrument page the digits 123 would give KFW123.BIN, for the docking unit DFW123.BIN.
  const std::string name = VariantFor<Config>().firmwarePrefix + *digits + ".BIN";
  const dbf::Result written = dbf::WriteFirmwareFile(disk_, model, parts, name);
  if (!written.ok()) {
    Message(kTextFirmwareNotWritten, true);
    return false;
  }
  Message(kTextFirmwareSaved);
  return true;
}

template <class Config>
bool DoxaDiskFiles<Config>::Decompress(Config& model) {
  // The instrument page starts in the disk's own firmware folder, the docking unit in the folder
  // of the last package.
  const QString start =
      VariantFor<Config>().decompressFromFirmwareFolder ? FirmwareFolder() : FirmwareBrowseFolder();
  const QString path = prompt_.ChooseOpenFile(parent_, {}, start, kBlockFileFilters);
  if (path.isEmpty()) return false;
  page_.ShowFirmwarePath(path);
  // The source may lie anywhere, but the result goes to the disk, so a missing disk ends the work
  // here.
  if (disk_.IsMissing()) {
    Message(kTextCreateFailed);
    return false;
  }
  // The suffix is added to the full name: KFW123.BIN expands to KFW123.BIN.ORI, which leaves the
  // source file's name untouched.
  const QString output = FirmwareFolder() + QFileInfo(path).fileName() + QStringLiteral(".ORI");
  const dbf::Result expanded = dbf::ExpandFileTo(ToPath(path), model, Config::kFamily, ToPath(output));
  switch (expanded.status) {
    case dbf::Status::kOk:
      Message(kTextExpanded);
      return true;
    case dbf::Status::kReadFailed:
      Message(kTextSourceNotOpened);
      return false;
    case dbf::Status::kWriteFailed:
      Message(kTextCreateFailed);
      return false;
    default:
      Message(kTextNotBlockFile);
      return false;
  }
}

// The member bodies live in this source file, so other files can link only to the types
// instantiated here. A further configuration class needs a line here and its own VariantOf
// overload.
template class DoxaDiskFiles<CCfgDoxa>;
template class DoxaDiskFiles<CCfgDoxaDock>;

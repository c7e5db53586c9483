// The instrument event files that a docking box keeps in the LOGS folder of its disk.
#include <glog/logging.h>

#include <QTabBar>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <system_error>

#include "communication/udisk_event_file.h"
#include "communication/udisk_file_reader.h"
#include "protocol/instrument_id.h"
#include "views/pages/dlg_event_bump_cal.h"
#include "views/udisk/dlg_gx920_ucfg.h"

namespace {

// Start of an event file as read here: bytes 0 to 3 hold the instrument id, bytes 4 to 15 the
// serial.
constexpr std::size_t kIdBytes = 4;
constexpr std::size_t kSerialOffset = 4;
constexpr std::size_t kSerialBytes = 12;

// Goes from the last byte to the first, so 01 00 12 00 gives 0x00120001. The cast to an unsigned
// byte stops a char of 0x80 or more from being sign-extended over the higher bytes.
std::uint32_t LittleEndianId(const std::array<char, kIdBytes>& bytes) {
  std::uint32_t id = 0;
  for (std::size_t i = kIdBytes; i-- > 0;) id = id << 8 | static_cast<std::uint8_t>(bytes[i]);
  return id;
}

bool IsEventFamily(std::uint32_t id) { return InstrumentIdToFamily(id) == CDlgGX920UCfg::kEventFamily; }

// "*.BIN" in any case, as the box's FAT disk shows it.
bool HasBinExtension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The parameter is unsigned char because toupper is undefined for negative values other than
  // EOF.
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::toupper(c); });
  return extension == ".BIN";
}

// The regular *.BIN files of the folder in directory order; none when it cannot be read.
std::vector<std::filesystem::path> BinFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // The error_code forms end the loop instead of throwing when the disk cannot be read. Files
  // found before the error are still returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code, so that one entry whose type cannot be read is skipped without ending
    // the listing.
    std::error_code typeError;
    if (it->is_regular_file(typeError) && HasBinExtension(it->path())) files.push_back(it->path());
  }
  if (ec) LOG(WARNING) << "cannot list " << folder << ": " << ec.message();
  return files;
}

}  // namespace

// A file that cannot be read counts as no event file.
bool CDlgGX920UCfg::IsDoxaEventFile(const std::filesystem::path& path) {
  std::array<char, kIdBytes> bytes{};
  if (ReadDiskFileBytes(path, 0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), nullptr) !=
      DiskFileRead::kOk) {
    return false;
  }
  return IsEventFamily(LittleEndianId(bytes));
}

std::string CDlgGX920UCfg::ReadEventFileSerial(const std::filesystem::path& path) {
  // A serial that fills all twelve bytes has no NUL; the search below then stops at the end of the
  // array and the whole field is used.
  std::array<char, kSerialBytes> bytes{};
  if (ReadDiskFileBytes(path, kSerialOffset, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), nullptr) !=
      DiskFileRead::kOk) {
    return {};
  }
  // A serial shorter than its field ends at its first NUL.
  return std::string(bytes.data(), std::find(bytes.begin(), bytes.end(), '\0'));
}

bool CDlgGX920UCfg::HasDoxaEventFiles() const {
  const std::vector<std::filesystem::path> files = BinFiles(GetLogsFolder());
  // Stops at the first match, so the files after it are not opened.
  return std::any_of(files.begin(), files.end(), [](const std::filesystem::path& file) { return IsDoxaEventFile(file); });
}

bool CDlgGX920UCfg::HasSerialTab(const std::string& serial) const {
  return std::find(serials_.begin(), serials_.end(), serial) != serials_.end();
}

// Lists the files and their serials, without keeping their contents; ShowSerialEvents reads the
// files again when a tab is shown.
void CDlgGX920UCfg::LoadEventFiles() {
  eventFiles_.clear();
  serials_.clear();
  const std::filesystem::path folder = GetLogsFolder();
  for (const std::filesystem::path& file : BinFiles(folder)) {
    if (!IsDoxaEventFile(file)) continue;
    DoxaEventFileRecord record{ReadEventFileSerial(file), folder, file.filename().string()};
    // The serial is copied before the record is moved into eventFiles_; after the move it could no
    // longer be relied on.
    if (!HasSerialTab(record.serial)) serials_.push_back(record.serial);
    eventFiles_.push_back(std::move(record));
  }
  FillSerialTabs();
  ShowEventArea(true);
  // FillSerialTabs selects the first tab with signals blocked, so its events have to be shown by
  // this call.
  ShowSerialEvents(0);
}

void CDlgGX920UCfg::FillSerialTabs() {
  const QSignalBlocker quiet(serialTabs_);
  while (serialTabs_->count() > 0) serialTabs_->removeTab(0);
  for (const std::string& serial : serials_) serialTabs_->addTab(QString::fromLatin1(serial.c_str()));
  serialTabs_->setCurrentIndex(0);
}

void CDlgGX920UCfg::ShowEventArea(bool show) {
  eventArea_->setVisible(show);
  eventPage_->setVisible(show);
}

void CDlgGX920UCfg::ShowSerialEvents(int tab) {
  // Also turns away the -1 of an empty tab bar and tabs left over after ClearPage.
  if (tab < 0 || tab >= static_cast<int>(serials_.size())) return;
  const QString serial = QString::fromLatin1(serials_[static_cast<std::size_t>(tab)].c_str());
  eventPage_->ClearEvents();
  for (const DoxaEventFileRecord& record : eventFiles_) {
    if (QString::fromLatin1(record.serial.c_str()).compare(serial, Qt::CaseInsensitive) != 0) continue;
    // A file shorter than its header is passed over, a cut one gives its whole records (logged).
    const std::optional<DiskEventFile> read = ReadDiskEventFile(record.folder / record.fileName);
    // The size is checked first because copy_n takes four bytes without looking at the end of the
    // image.
    if (!read || read->image.size() < kIdBytes) continue;
    std::array<char, kIdBytes> id{};
    std::copy_n(read->image.begin(), kIdBytes, id.begin());
    // Checked again because the file is read anew and may have changed since LoadEventFiles listed
    // it.
    if (!IsEventFamily(LittleEndianId(id))) continue;
    eventPage_->LoadEventFile(read->image);
  }
  // Comes after the loop, when the files of this serial have been loaded.
  eventPage_->AddBumpCalTabs(true);
  eventPage_->SetTabCaption();
}

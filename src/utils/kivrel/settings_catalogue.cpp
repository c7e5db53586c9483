// The typed accessors of SettingsStore: each names one key of one file and applies one family.
#include <glog/logging.h>

#include "platform/legacy_code_page.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"

namespace {

// The same name as the LogoPath row of the default list, used when the stored row is missing or
// empty.
constexpr char kDefaultLogo[] = "Certificates_72.bmp";
// Values one byte shorter than the field, so the Windows program's 255-byte readers still take
// them whole.
constexpr std::size_t kMaxSetValueBytes = SettingsParameter::kValueCapacity - 2;
// A longer name would be cut when the file is read back, and the row would then no longer be found
// under its key.
constexpr std::size_t kMaxNameBytes = SettingsParameter::kNameCapacity - 1;

// Callers speak UTF-8 while the dorod_ rows hold names and values in this code page, so text is
// converted on the way in and on the way out.
const LegacyCodePage& CodePage() { return LegacyCodePage::Configured(); }

// Base "Lot" and index 1 give "Lot-1". Getter and setter both build their key here, so they meet
// in the same row.
std::string IndexedKey(std::string_view base, int index) {
  return std::string(base) + "-" + std::to_string(index);
}

}  // namespace

// --- Families ---

bool SettingsStore::GetText(std::string_view key, std::string& text) const {
  // Returns false both for a missing row and for an empty value, and leaves the caller's text
  // empty in either case. Callers use that to fall back on a default.
  std::string stored;
  {
    // Held only while the value is copied out; the conversion to UTF-8 runs after the lock is
    // released.
    std::lock_guard lock(mutex_);
    stored = FindString(CodePage().FromUtf8(key), dorod_);
  }
  text = CodePage().ToUtf8(stored);
  return !text.empty();
}

bool SettingsStore::GetIndexedText(std::string_view base, int index, std::string& text) const {
  return GetText(IndexedKey(base, index), text);
}

// The default comes as a member function pointer, so it is worked out only when the stored folder
// is missing or empty.
bool SettingsStore::GetFolder(std::string_view key,
                              std::filesystem::path (CommonUtils::*defaultFolder)() const,
                              std::string& folder) const {
  // The default folder ends in a separator, which the stored folders lack, so that a file
  // name can be appended either way.
  if (!GetText(key, folder)) folder = (GetCommonUtils().*defaultFolder)().string() + "/";
  return !folder.empty();
}

// Gives -1 when the row is missing and 0 when its value does not start with a number, as
// FindInteger does. A stored -1 therefore looks the same as no row.
int SettingsStore::GetDorodInteger(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return FindInteger(CodePage().FromUtf8(key), dorod_);
}

// Reads the sysPara_ list, not dorod_. Only the exact value "true" counts, so a missing row is
// false.
bool SettingsStore::GetFlag(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return FindBoolean(key, sysPara_);
}

// The one way text gets into the Dorod file from the setters below. It returns false when the text
// is refused, when the files stay locked by another process or when the write fails.
bool SettingsStore::SetText(std::string_view key, std::string_view utf8Text) {
  // Converted before the size check, because the limits count bytes in the file's encoding and not
  // UTF-8 bytes.
  const std::string name = CodePage().FromUtf8(key);
  const std::string value = CodePage().FromUtf8(utf8Text);
  // An empty name must not reach the file: the parser cannot read such a row back. An empty value
  // is allowed and makes the getters fall back.
  if (name.empty() || name.size() > kMaxNameBytes || value.size() > kMaxSetValueBytes) {
    LOG(WARNING) << "settings: refused a value of " << value.size() << " bytes for key " << key
                 << " (at most " << kMaxSetValueBytes << " bytes, keys " << kMaxNameBytes << ")";
    return false;
  }
  // The lambda runs before ChangeDorodIni returns, so capturing the locals by reference is sound.
  // It edits rows just reread from the file.
  return ChangeDorodIni([&](ParameterList& rows) { SetStringParam(name, value, rows); });
}

bool SettingsStore::SetIndexedText(std::string_view base, int index, std::string_view utf8Text) {
  return SetText(IndexedKey(base, index), utf8Text);
}

// Expects the path of a file and keeps the part before the last separator: "/data/logs/a.bin" is
// stored as "/data/logs". A folder passed without a trailing separator would lose its own last
// part.
bool SettingsStore::SetFolder(std::string_view key, std::string_view path) {
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    LOG(WARNING) << "settings: " << key << " not changed: the chosen path names no folder";
    return false;
  }
  // The separator itself is dropped, which is why stored folders have none at the end.
  std::string_view folder = path.substr(0, separator);
  // A file in the root folder keeps the root rather than an empty text (the default folder).
  if (folder.empty() && path[separator] == '/') folder = "/";
  return SetText(key, folder);
}

// Checks the name only, since the digits of an int take at most 11 characters. A row that already
// exists keeps its type and gets the new digits.
bool SettingsStore::SetDorodInteger(std::string_view key, int number) {
  const std::string name = CodePage().FromUtf8(key);
  if (name.empty() || name.size() > kMaxNameBytes) {
    LOG(WARNING) << "settings: refused the key " << key;
    return false;
  }
  return ChangeDorodIni([&](ParameterList& rows) { SetIntegerParam(name, number, rows); });
}

// --- Text getters and setters ---

bool SettingsStore::GetSummaryFilePath(std::string& text) const { return GetText("SummaryFilePath", text); }
// The key strings are the names in the file, so renaming one here cuts the getter off from values
// already saved. Each getter must use the same string as its setter.
bool SettingsStore::GetCalibratedBy(std::string& text) const { return GetText("CalibratedBy", text); }
bool SettingsStore::GetCalibratedTitle(std::string& text) const { return GetText("CalibratedTitle", text); }
bool SettingsStore::GetApprovedBy(std::string& text) const { return GetText("ApprovedBy", text); }
bool SettingsStore::GetApprovedTitle(std::string& text) const { return GetText("ApprovedTitle", text); }
// Comes from the default rows or from the file; the setters below have no counterpart for it.
bool SettingsStore::GetNoMissingParts(std::string& text) const { return GetText("NoMissingParts", text); }
// LogDays and LogFilter are numbers kept as text rows. StartUp puts "7" and "0" back when they are
// missing or empty, so callers can normally count on a value.
bool SettingsStore::GetLogDays(std::string& text) const { return GetText("LogDays", text); }
bool SettingsStore::GetLogFilter(std::string& text) const { return GetText("LogFilter", text); }
bool SettingsStore::GetDoxaDockFirmwarePath(std::string& text) const { return GetText("DoxaDockFirmwarePath", text); }
bool SettingsStore::GetDoxaFirmwarePath(std::string& text) const { return GetText("DoxaFirmwarePath", text); }
bool SettingsStore::GetRealTimeFilePath(std::string& text) const { return GetText("RealTimeFilePath", text); }
// This key has no default row, so the getter returns false until a value has been set or the file
// brings one.
bool SettingsStore::GetExpireDate(std::string& text) const { return GetText("ExpireDate", text); }
bool SettingsStore::GetLotNo(std::string& text) const { return GetText("LotNo", text); }
bool SettingsStore::GetGx9XXCalibrationGas(std::string& text) const { return GetText("GX9XXCalibrationGas", text); }
bool SettingsStore::GetDoxaDockCfgPath(std::string& text) const { return GetText("DoxaDockCfgPath", text); }
bool SettingsStore::GetDoxaCfgPath(std::string& text) const { return GetText("DoxaCfgPath", text); }

// The index becomes part of the key and is not checked against a range; one that was never set
// simply returns false.
bool SettingsStore::GetCalibrationGas(std::string& text, int index) const { return GetIndexedText("CalibrationGas", index, text); }
// A row of its own: "ExpireDate-0" and the plain "ExpireDate" do not share a value.
bool SettingsStore::GetExpireDateN(std::string& text, int index) const { return GetIndexedText("ExpireDate", index, text); }
bool SettingsStore::GetLotN(std::string& text, int index) const { return GetIndexedText("Lot", index, text); }
bool SettingsStore::GetManufacturer(std::string& text, int index) const { return GetIndexedText("Manufacturer", index, text); }

// Each of these setters rewrites the whole file under the locks, so a page that saves ten fields
// writes ten times.
bool SettingsStore::SetSummaryFilePath(std::string_view text) { return SetText("SummaryFilePath", text); }
bool SettingsStore::SetCalibratedBy(std::string_view text) { return SetText("CalibratedBy", text); }
bool SettingsStore::SetCalibratedTitle(std::string_view text) { return SetText("CalibratedTitle", text); }
bool SettingsStore::SetApprovedBy(std::string_view text) { return SetText("ApprovedBy", text); }
bool SettingsStore::SetApprovedTitle(std::string_view text) { return SetText("ApprovedTitle", text); }
// Stores the full path of the picture, unlike the folder setters, which cut the file name off. An
// empty text brings the default logo back.
bool SettingsStore::SetLogoPath(std::string_view text) { return SetText("LogoPath", text); }
bool SettingsStore::SetLogDays(std::string_view text) { return SetText("LogDays", text); }
bool SettingsStore::SetLogFilter(std::string_view text) { return SetText("LogFilter", text); }
bool SettingsStore::SetDoxaDockFirmwarePath(std::string_view text) { return SetText("DoxaDockFirmwarePath", text); }
bool SettingsStore::SetDoxaFirmwarePath(std::string_view text) { return SetText("DoxaFirmwarePath", text); }
bool SettingsStore::SetRealTimeFilePath(std::string_view text) { return SetText("RealTimeFilePath", text); }
bool SettingsStore::SetExpireDate(std::string_view text) { return SetText("ExpireDate", text); }
bool SettingsStore::SetLotNo(std::string_view text) { return SetText("LotNo", text); }
bool SettingsStore::SetGx9XXCalibrationGas(std::string_view text) { return SetText("GX9XXCalibrationGas", text); }
bool SettingsStore::SetDoxaDockCfgPath(std::string_view text) { return SetText("DoxaDockCfgPath", text); }
bool SettingsStore::SetDoxaCfgPath(std::string_view text) { return SetText("DoxaCfgPath", text); }

// An index not used before appends a new row; setting it again replaces that row's value.
bool SettingsStore::SetCalibrationGas(std::string_view text, int index) { return SetIndexedText("CalibrationGas", index, text); }
bool SettingsStore::SetExpireDateN(std::string_view text, int index) { return SetIndexedText("ExpireDate", index, text); }
bool SettingsStore::SetLotN(std::string_view text, int index) { return SetIndexedText("Lot", index, text); }
bool SettingsStore::SetManufacturer(std::string_view text, int index) { return SetIndexedText("Manufacturer", index, text); }

// --- Folders and the logo ---

bool SettingsStore::GetDatalogFolder(std::string& folder) const { return GetFolder("DatalogFolder", &CommonUtils::DatalogFolder, folder); }
// The key and the default folder function belong together; a wrong pair would compile and send
// files to another folder.
bool SettingsStore::GetEventFolder(std::string& folder) const { return GetFolder("EventFolder", &CommonUtils::EventFolder, folder); }
bool SettingsStore::GetSamplingRecordFolder(std::string& folder) const { return GetFolder("SamplingRecordFolder", &CommonUtils::SamplingRecordFolder, folder); }
bool SettingsStore::GetTemplateFolder(std::string& folder) const { return GetFolder("TemplateFolder", &CommonUtils::TemplateFolder, folder); }
bool SettingsStore::GetFirmwareFolder(std::string& folder) const { return GetFolder("FirmwareFolder", &CommonUtils::FirmwareFolder, folder); }

// The folder setters take the path of a file in the folder, as SetFolder cuts off everything after
// the last separator.
bool SettingsStore::SetDatalogFolder(std::string_view path) { return SetFolder("DatalogFolder", path); }
bool SettingsStore::SetEventFolder(std::string_view path) { return SetFolder("EventFolder", path); }
bool SettingsStore::SetSamplingRecordFolder(std::string_view path) { return SetFolder("SamplingRecordFolder", path); }
bool SettingsStore::SetTemplateFolder(std::string_view path) { return SetFolder("TemplateFolder", path); }
bool SettingsStore::SetFirmwareFolder(std::string_view path) { return SetFolder("FirmwareFolder", path); }

// Cannot fail: without a stored path the default name is handed out, so the result is true either
// way.
bool SettingsStore::GetLogoPath(std::string& path) const {
  if (!GetText("LogoPath", path)) path = kDefaultLogo;
  return true;
}

// --- Integers ---

int SettingsStore::GetRealDataInterval() const { return GetDorodInteger("RealDataInterval"); }
// Its default row holds -1, so a fresh file and a missing row give the same answer.
int SettingsStore::GetMonitorKitComplete() const { return GetDorodInteger("MonitorKitComplete"); }
// The tab ids start at 0 from the default rows; a file that lacks the row gives -1, which callers
// must not use as an index unchecked.
int SettingsStore::GetGx600EventTabId() const { return GetDorodInteger("GX600_EventTab_Id"); }
int SettingsStore::GetGx900EventTabId() const { return GetDorodInteger("GX900_EventTab_Id"); }
int SettingsStore::GetGx920EventTabId() const { return GetDorodInteger("GX920_EventTab_Id"); }
int SettingsStore::GetGx620EventTabId() const { return GetDorodInteger("GX620_EventTab_Id"); }
int SettingsStore::GetGx920TUChannelTabId() const { return GetDorodInteger("GX920T_UChannelTab_Id"); }
int SettingsStore::GetGx920UCfgTabId() const { return GetDorodInteger("GX920_UCfgTab_Id"); }
// Has no default row, so it gives -1 until its setter has run or the file holds the row.
int SettingsStore::GetGx920UDiskTabId() const { return GetDorodInteger("GX920_UDiskTab_Id"); }

// The number is not checked for range here; whatever the caller passes is stored.
bool SettingsStore::SetRealDataInterval(int number) { return SetDorodInteger("RealDataInterval", number); }
bool SettingsStore::SetGx600EventTabId(int number) { return SetDorodInteger("GX600_EventTab_Id", number); }
bool SettingsStore::SetGx900EventTabId(int number) { return SetDorodInteger("GX900_EventTab_Id", number); }
bool SettingsStore::SetGx920EventTabId(int number) { return SetDorodInteger("GX920_EventTab_Id", number); }
bool SettingsStore::SetGx620EventTabId(int number) { return SetDorodInteger("GX620_EventTab_Id", number); }
bool SettingsStore::SetGx920TUChannelTabId(int number) { return SetDorodInteger("GX920T_UChannelTab_Id", number); }
bool SettingsStore::SetGx920UCfgTabId(int number) { return SetDorodInteger("GX920_UCfgTab_Id", number); }
bool SettingsStore::SetGx920UDiskTabId(int number) { return SetDorodInteger("GX920_UDiskTab_Id", number); }

// --- Flags of "SysPara.Ini" ---

bool SettingsStore::GetRecordModeFlag() const { return GetFlag("RecordModeFlag"); }
// The defaults of this file are written only when the file as a whole cannot be used. A single row
// missing from a readable file reads as false, even where its default is "true".
bool SettingsStore::GetUpgradeCmpVerFlag() const { return GetFlag("UpgradeCmpVerFlag"); }
bool SettingsStore::GetReadEventFlag() const { return GetFlag("ReadEventFlag"); }
bool SettingsStore::GetRtdEnable() const { return GetFlag("RtdEnable"); }
bool SettingsStore::GetGx670IntraMode() const { return GetFlag("GX670IntraMode"); }
bool SettingsStore::GetGx920IntraMode() const { return GetFlag("GX920IntraMode"); }
bool SettingsStore::GetGx900V76RecordFlag() const { return GetFlag("GX900_V7.6_RecordFlag"); }
bool SettingsStore::GetGx600Serial() const { return GetFlag("GX600Serial"); }
// A constant: the FactoryMode row of the file is not consulted, so editing it changes nothing
// here.
bool SettingsStore::GetFactoryMode() const { return false; }

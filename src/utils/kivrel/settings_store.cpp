/*
 * Keeps the program's settings as two lists of name, type and value rows, dorod_ and sysPara_,
 * each mirrored in an enciphered XML file. A load deciphers a file and parses it into rows; a save
 * builds the XML anew and enciphers it. The constructor runs StartUp, which fills both lists from
 * the files or from default rows. A later change takes writeMutex_ and the cross-process lock,
 * rereads the file, then edits and saves the rows under mutex_. That last mutex guards the lists,
 * while writeMutex_ keeps the writers of this process apart.
 */
#include "utils/kivrel/settings_store.h"

#include <glog/logging.h>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>

#include "platform/app_registry.h"
#include "platform/atomic_file.h"
#include "platform/cross_process_lock.h"
#include "utils/kivrel/file_password.h"

namespace {

constexpr char kDeclarationLine[] = "<?xml version=\"1.0\"?>\r\n";
// Stands beside the root element and not inside it, so the text has two top-level elements.
constexpr char kQuotasLine[] = "<readerQuotas maxStringContentLength=\"102400000\"/>";
constexpr char kRootTag[] = "Ini_package";

// A field read from a file is cut to what its fixed field held in the Windows program.
std::string FitField(const char* text, std::size_t capacity, const char* field) {
  // A null text, as ChildText gives for an absent or empty element, becomes an empty string.
  std::string value = text ? text : "";
  if (value.size() >= capacity) {
    LOG(WARNING) << "settings: a " << field << " of " << value.size() << " bytes was cut to "
                 << capacity - 1;
    // One place is left for the terminating NUL: a capacity of 8 cuts a text of 10 bytes to 7.
    value.resize(capacity - 1);
  }
  return value;
}

// The XML reader drops a text made only of blanks, so such a text cannot be written and read back.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

// Null means either no such element or an element without text; callers cannot tell the two apart.
const char* ChildText(const tinyxml2::XMLElement& parent, const char* tag) {
  const auto* child = parent.FirstChildElement(tag);
  return child ? child->GetText() : nullptr;
}

void AddLeaf(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement& parent, const char* tag,
             const std::string& text) {
  auto* leaf = doc.NewElement(tag);
  leaf->SetText(text.c_str());  // an empty text still prints as <Tag></Tag>
  parent.InsertEndChild(leaf);
}

// The first row of that name, or null; const or not as the list is.
template <class List>
auto FindRow(std::string_view name, List& list) -> decltype(&list.front()) {
  // Names compare byte for byte, case included, and the first of several equal names wins. The
  // pointer is good only until the list changes.
  const auto row = std::find_if(list.begin(), list.end(),
                                [&](const SettingsParameter& p) { return p.Name == name; });
  return row == list.end() ? nullptr : &*row;
}

// Gives the first row of that name the value, or appends a row of the given type.
void SetOrAppend(std::string_view name, std::string_view type, std::string_view value,
                 ParameterList& list) {
  // The type of an existing row is left alone, even when the caller's type differs.
  if (auto* row = FindRow(name, list)) {
    row->Value = std::string(value);
  } else {
    list.push_back({std::string(name), std::string(type), std::string(value)});
  }
}

}  // namespace

// Does the file work right here, so both lists are filled when construction ends.
SettingsStore::SettingsStore(std::filesystem::path folder, FileCipher& cipher)
    : folder_(std::move(folder)), cipher_(cipher) {
  StartUp();
}

// --- Rows and lists ---

SettingsParameter SettingsStore::MakeParameter(std::string_view name, std::string_view type,
                                               std::string_view value) {
  return {std::string(name), std::string(type), std::string(value)};
}

// A missing row and an empty value both give an empty string.
std::string SettingsStore::FindString(std::string_view name, const ParameterList& list) {
  const auto* row = FindRow(name, list);
  return row ? row->Value : std::string();
}

// " 12ab" gives 12, "abc" gives 0 and a missing row gives -1.
int SettingsStore::FindInteger(std::string_view name, const ParameterList& list) {
  const auto* row = FindRow(name, list);
  if (!row) return -1;
  // The leading number as atoi reads it: blanks, an optional sign, digits; 0 without digits.
  std::string_view text = row->Value;
  const auto start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    // Capped after each digit, so a long run of digits cannot overflow. The cap is one above
    // INT_MAX so that "-2147483648" still reads exactly; without a minus sign the clamp below
    // brings it down to INT_MAX.
    number = std::min<long long>(number * 10 + (c - '0'), static_cast<long long>(INT_MAX) + 1);
  }
  if (negative) number = -number;
  return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

bool SettingsStore::FindBoolean(std::string_view name, const ParameterList& list) {
  const auto* row = FindRow(name, list);
  // "True" or "1" do not count as true.
  return row && row->Value == "true";
}

void SettingsStore::SetStringParam(std::string_view name, std::string_view value,
                                   ParameterList& list) {
  SetOrAppend(name, kTypeString, value, list);
}

void SettingsStore::SetIntegerParam(std::string_view name, int number, ParameterList& list) {
  char digits[16];
  // to_chars writes no terminating NUL, so the length comes from the end pointer.
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  SetOrAppend(name, kTypeInteger, std::string_view(digits, static_cast<std::size_t>(end - digits)),
              list);
}

std::string SettingsStore::BuildPlaintext(const ParameterList& list) {
  tinyxml2::XMLDocument doc;
  auto* root = doc.NewElement(kRootTag);
  doc.InsertEndChild(root);
  // Written first for the file's sake; ParsePlaintext looks only at Parameter elements and passes
  // over it.
  AddLeaf(doc, *root, "Mark", kMakerText);
  for (const auto& row : list) {
    auto* parameter = doc.NewElement("Parameter");
    root->InsertEndChild(parameter);
    AddLeaf(doc, *parameter, "Name", row.Name);
    AddLeaf(doc, *parameter, "Type", row.Type);
    AddLeaf(doc, *parameter, "Value", row.Value);
  }
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  std::string text = std::string(kDeclarationLine) + kQuotasLine;
  // CStrSize counts the terminating NUL, which the file keeps.
  text.append(printer.CStr(), static_cast<std::size_t>(printer.CStrSize()));
  return text;
}

ParameterList SettingsStore::ParsePlaintext(std::span<const std::uint8_t> plaintext) {
  ParameterList rows;
  const char* text = reinterpret_cast<const char*>(plaintext.data());
  // Stops at the first NUL, which BuildPlaintext leaves at the end of the text, and takes the
  // whole buffer when there is none.
  const std::size_t length =
      std::find(plaintext.begin(), plaintext.end(), std::uint8_t{0}) - plaintext.begin();
  // Blanks around a value are part of the setting, so the parser is told to keep them.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (length == 0 || doc.Parse(text, length) != tinyxml2::XML_SUCCESS) {
    LOG(WARNING) << "settings: the file is not well-formed XML";
    return rows;
  }
  // Looked up by name because the quotas element comes before it at the top level.
  const auto* root = doc.FirstChildElement(kRootTag);
  if (!root) {
    LOG(WARNING) << "settings: the file has no " << kRootTag << " element";
    return rows;
  }
  for (const auto* p = root->FirstChildElement("Parameter"); p;
       p = p->NextSiblingElement("Parameter")) {
    const char* name = ChildText(*p, "Name");
    const char* type = ChildText(*p, "Type");
    // Rows read so far are kept and the rest is given up. A missing value is no reason to stop and
    // is read as empty.
    if (!name || !type) {
      LOG(WARNING) << "settings: a parameter without a name or type ends the rows after "
                   << rows.size();
      break;
    }
    SettingsParameter row{FitField(name, SettingsParameter::kNameCapacity, "name"),
                          FitField(type, SettingsParameter::kTypeCapacity, "type"),
                          FitField(ChildText(*p, "Value"), SettingsParameter::kValueCapacity,
                                   "value")};
    // A name or type that is blank once cut would read back as missing on the next load and
    // end the rows there, losing every setting after it: such a row is skipped now instead.
    if (IsBlank(row.Name) || IsBlank(row.Type)) {
      LOG(WARNING) << "settings: a parameter whose name or type is blank is skipped";
      continue;
    }
    // Matches what a save and a reload would make of it, so memory and file agree.
    if (IsBlank(row.Value)) row.Value.clear();
    rows.push_back(std::move(row));
  }
  return rows;
}

// Built once on first use and handed out by reference; callers copy the rows into their own list.
// Values are text whatever the type says.
const ParameterList& SettingsStore::DorodDefaults() {
  static const ParameterList rows = {
      {"RealDataInterval", kTypeInteger, "2"},
      {"RealtimeFilePath", kTypeString, ""},
      {"SummaryFilePath", kTypeString, ""},
      {"DatalogFolder", kTypeString, ""},
      {"EventFolder", kTypeString, ""},
      {"SamplingRecordFolder", kTypeString, ""},
      {"TemplateFolder", kTypeString, ""},
      {"FirmwareFolder", kTypeString, ""},
      {"OperationFolder", kTypeString, ""},
      {"LogoPath", kTypeString, "Certificates_72.bmp"},
      {"CalibratedBy", kTypeString, ""},
      {"CalibratedTitle", kTypeString, ""},
      {"ApprovedBy", kTypeString, ""},
      {"ApprovedTitle", kTypeString, ""},
      {"CalibrationGas_0", kTypeString, ""},
      {"CalibrationGas_1", kTypeString, ""},
      {"Manufacturer_0", kTypeString, ""},
      {"Manufacturer_1", kTypeString, ""},
      {"MonitorKitComplete", kTypeInteger, "-1"},
      {"NoMissingParts", kTypeString, "No Missing Parts"},
      {"LogDays", kTypeString, "7"},
      {"LogFilter", kTypeString, "0"},
      {"GX600_EventTab_Id", kTypeInteger, "0"},
      {"GX900_EventTab_Id", kTypeInteger, "0"},
      {"GX920_EventTab_Id", kTypeInteger, "0"},
      {"GX620_EventTab_Id", kTypeInteger, "0"},
      {"DoxaDockFirmwarePath", kTypeString, ""},
      {"GX920T_UChannelTab_Id", kTypeInteger, "0"},
      {"DoxaFirmwarePath", kTypeString, ""},
      {"GX920_UCfgTab_Id", kTypeInteger, "0"},
  };
  return rows;
}

const ParameterList& SettingsStore::SysParaDefaults() {
  static const ParameterList rows = {
      {"RecordModeFlag", kTypeBoolean, "true"},
      {"UpgradeCmpVerFlag", kTypeBoolean, "true"},
      {"ReadEventFlag", kTypeBoolean, "true"},
      {"FactoryMode", kTypeBoolean, "false"},
      {"RtdEnable", kTypeBoolean, "false"},
      {"GX670IntraMode", kTypeBoolean, "false"},
      {"GX920IntraMode", kTypeBoolean, "false"},
      {"GX900_V7.6_RecordFlag", kTypeBoolean, "false"},
      {"GX600Serial", kTypeBoolean, "false"},
  };
  return rows;
}

// --- Files ---

std::filesystem::path SettingsStore::PathOf(std::string_view fileName) const {
  return folder_ / fileName;
}

// An absent, undecipherable or malformed file all give an empty list, and callers treat empty as
// not loaded.
ParameterList SettingsStore::LoadIniFile(std::string_view fileName) const {
  // Comes before the test for the file, so the cipher is prepared for writing defaults even when
  // there is nothing to read.
  FilePassword::ApplyTo(cipher_);
  const auto path = PathOf(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  std::vector<std::uint8_t> plaintext;
  if (!cipher_.DecryptFile(plaintext, path)) {
    LOG(WARNING) << "settings: cannot decipher " << path;
    return {};
  }
  auto rows = ParsePlaintext(plaintext);
  if (rows.empty()) LOG(WARNING) << "settings: no rows read from " << path;
  return rows;
}

// Takes no lock itself: callers passing a member list hold mutex_ meanwhile.
bool SettingsStore::SaveList(const ParameterList& list, std::string_view fileName) const {
  const std::string plaintext = BuildPlaintext(list);
  AppFolders::EnsureFolder(folder_);
  const auto path = PathOf(fileName);
  // Mode 0600 lets only the owning user read and write the file.
  if (!cipher_.EncryptFile(
          std::span(reinterpret_cast<const std::uint8_t*>(plaintext.data()), plaintext.size()),
          path, 0600)) {
    LOG(WARNING) << "settings: cannot write " << path;
    return false;
  }
  return true;
}

// More than a test: it replaces the list in memory with what the file holds, which is empty after
// a failed load. Reading happens before the lock, so lookups do not wait for the disk.
bool SettingsStore::SysParaIniExists() {
  auto rows = LoadIniFile(kSysParaIni);
  std::lock_guard lock(mutex_);
  sysPara_ = std::move(rows);
  return !sysPara_.empty();
}

bool SettingsStore::DorodIniExists() {
  auto rows = LoadIniFile(kDorodIni);
  std::lock_guard lock(mutex_);
  dorod_ = std::move(rows);
  return !dorod_.empty();
}

bool SettingsStore::SaveDorodIni(bool withDefaults) {
  std::lock_guard lock(mutex_);
  // Defaults go behind rows already present, so under the first-match rule existing values still
  // win.
  if (withDefaults) dorod_.insert(dorod_.end(), DorodDefaults().begin(), DorodDefaults().end());
  return SaveList(dorod_, kDorodIni);
}

bool SettingsStore::SaveSysParaIni(bool withDefaults) {
  std::lock_guard lock(mutex_);
  if (withDefaults) {
    sysPara_.insert(sysPara_.end(), SysParaDefaults().begin(), SysParaDefaults().end());
  }
  return SaveList(sysPara_, kSysParaIni);
}

// True means the caller may write a new file at this path, either because nothing was there or
// because the old one was moved away. False means the file must not be overwritten.
bool SettingsStore::KeepAside(std::string_view fileName) const {
  const auto path = PathOf(fileName);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return true;
  if (!cipher_.HasPassword()) {
    // Without a password nothing could be read, but the file may well be sound.
    LOG(WARNING) << "settings: no file password; " << path << " is left as it is";
    return false;
  }
  const auto aside = KeepFileAside(path, true);
  if (aside.empty()) {
    LOG(WARNING) << "settings: cannot keep the unreadable " << path << " aside";
    return false;
  }
  LOG(WARNING) << "settings: " << path << " could not be read; kept aside as " << aside
               << " and replaced by defaults";
  return true;
}

void SettingsStore::StartUp() {
  // Two processes starting at once must not both find a file missing and both write it.
  std::lock_guard writing(writeMutex_);
  const CrossProcessLock fileLock(PathOf(kDorodIni), std::chrono::seconds(10));
  // Starting goes on without the lock, but the clean-up below is left out, since the process
  // holding it may be in the middle of a write.
  if (!fileLock.Held()) LOG(WARNING) << "settings: another process keeps the settings locked";
  if (fileLock.Held()) {
    for (const char* name : {kDorodIni, kSysParaIni}) RemoveStaleTemporaries(PathOf(name));
    AppRegistry().RemoveStaleTemporaries();
  }
  // "SysPara.Ini" first: its read sets the file password that every later write uses.
  if (!SysParaIniExists()) {
    if (KeepAside(kSysParaIni)) {
      SaveSysParaIni(true);
    } else {
      // The file has to stay untouched, so the defaults live in memory only.
      std::lock_guard lock(mutex_);
      sysPara_ = SysParaDefaults();
    }
  }
  if (!DorodIniExists()) {
    if (KeepAside(kDorodIni)) {
      SaveDorodIni(true);
    } else {
      std::lock_guard lock(mutex_);
      dorod_ = DorodDefaults();
    }
    // Fresh defaults already contain LogDays and LogFilter, so the repairs below are not needed.
    return;
  }
  std::string text;
  if (!GetLogDays(text)) {
    // Passes true because this function already holds both locks; taking writeMutex_ a second time
    // on the same thread would deadlock.
    ChangeDorodIni([](ParameterList& rows) { SetStringParam("LogDays", "7", rows); }, true);
  }
  if (!GetLogFilter(text)) {
    ChangeDorodIni([](ParameterList& rows) { SetStringParam("LogFilter", "0", rows); }, true);
  }
}

// Callers that pass locked as true must hold writeMutex_ and have dealt with the file lock
// themselves.
bool SettingsStore::ChangeDorodIni(const std::function<void(ParameterList&)>& change,
                                   bool locked) {
  std::unique_lock<std::mutex> writing(writeMutex_, std::defer_lock);
  // Declared after the mutex guard, so it is released first, and the next writer of this process
  // finds the file lock free.
  std::optional<CrossProcessLock> fileLock;
  if (!locked) {
    writing.lock();
    fileLock.emplace(PathOf(kDorodIni));
    if (!fileLock->Held()) {
      LOG(WARNING) << "settings: the settings files stay locked by another process; change not made";
      return false;
    }
  }
  // Rereads the file so that a change saved by another process since the last load is not
  // overwritten with old rows.
  auto rows = LoadIniFile(kDorodIni);
  std::lock_guard lock(mutex_);
  // When the file gives no rows, the change is applied to the list in memory and the whole list is
  // written out.
  if (!rows.empty()) dorod_ = std::move(rows);
  change(dorod_);
  return SaveList(dorod_, kDorodIni);
}

// --- Port-family rows ---

bool SettingsStore::GetInteger(std::string_view name, int& value) const {
  // The value is set to -1 when the row is missing; a row that really holds -1 is reported as
  // missing too.
  value = GetDorodInteger(name);
  return value != -1;
}

bool SettingsStore::SetInteger(std::string_view name, int number) {
  return SetDorodInteger(name, number);
}

// Returns a copy made under the lock, so the caller can walk it while other threads change
// settings.
ParameterList SettingsStore::DorodList() const {
  std::lock_guard lock(mutex_);
  return dorod_;
}

ParameterList SettingsStore::SysParaList() const {
  std::lock_guard lock(mutex_);
  return sysPara_;
}

SettingsStore& GetSettingsStore() {
  // Built on the first call, which therefore does the file work of StartUp; the language makes
  // other threads wait until it is done.
  static SettingsStore store;
  return store;
}

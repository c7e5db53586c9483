#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_folders.h"
#include "utils/kivrel/kvcrypt.h"

class CommonUtils;

// One row of a settings file. The texts are 8-bit in the settings code page
// (LegacyCodePage::Configured()), as the Windows program wrote them; their fields there were
// fixed at these sizes including the terminating NUL.
struct SettingsParameter {
  static constexpr std::size_t kNameCapacity = 32;
  static constexpr std::size_t kTypeCapacity = 16;
  static constexpr std::size_t kValueCapacity = 256;

  std::string Name;
  std::string Type;
  std::string Value;

  bool operator==(const SettingsParameter&) const = default;
};

using ParameterList = std::vector<SettingsParameter>;

// The program's persistent settings: "Dorod.Ini" (user settings, the model family last found on
// each serial port) and "SysPara.Ini" (system flags, written once with defaults), both enciphered
// XML in the settings folder. Both files are read once at construction; every lookup answers from
// memory and every Dorod setter rewrites "Dorod.Ini" whole (atomically). One lock serialises all
// calls: the search threads set port rows while the UI reads.
//
// Texts at the interface are UTF-8; they are stored in the settings code page. A name may occur
// twice in a list; every lookup and setter uses the first row with that name.
class SettingsStore {
 public:
  static constexpr char kDorodIni[] = "Dorod.Ini";
  static constexpr char kSysParaIni[] = "SysPara.Ini";
  static constexpr char kMakerText[] = "Brevanta Inc.";
  static constexpr char kTypeInteger[] = "Integer";
  static constexpr char kTypeString[] = "String";
  static constexpr char kTypeBoolean[] = "Boolean";

  // Loads both files of `folder` and runs the start-up rule: a missing or unreadable file is
  // written afresh with its default rows (an unreadable one kept aside first), and a "Dorod.Ini"
  // without LogDays or LogFilter values gains them.
  explicit SettingsStore(std::filesystem::path folder = AppFolders::ConfigRoot(),
                         FileCipher& cipher = GetFileCipher());
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // --- Rows and lists (8-bit texts) ---
  static SettingsParameter MakeParameter(std::string_view name, std::string_view type,
                                         std::string_view value);
  // The Value of the first row named `name`; empty when there is none.
  static std::string FindString(std::string_view name, const ParameterList& list);
  // The first matching Value's leading decimal number (optional sign; 0 when it does not start
  // with one; clamped to int); -1 when there is no such row.
  static int FindInteger(std::string_view name, const ParameterList& list);
  // True only for a first matching Value of exactly "true".
  static bool FindBoolean(std::string_view name, const ParameterList& list);
  // Changes the first row's Value (its Type stays), or appends {name, "String", value}.
  static void SetStringParam(std::string_view name, std::string_view value, ParameterList& list);
  // The same with the decimal text of the number; a new row is of Type "Integer".
  static void SetIntegerParam(std::string_view name, int number, ParameterList& list);

  // The plaintext of a settings file: the XML declaration and readerQuotas lines, the printed
  // document and a terminating NUL.
  static std::string BuildPlaintext(const ParameterList& list);
  // The rows of a plaintext; empty when it is not a settings document. A Parameter without a
  // Name or Type text ends the rows.
  static ParameterList ParsePlaintext(std::span<const std::uint8_t> plaintext);

  static const ParameterList& DorodDefaults();
  static const ParameterList& SysParaDefaults();

  // --- Files ---
  // The rows of one settings file of the folder; empty when it is missing or unreadable.
  ParameterList LoadIniFile(std::string_view fileName) const;
  // Load the file into its list (replacing it); true when the list is not empty.
  bool SysParaIniExists();
  bool DorodIniExists();
  // Append the default rows first when asked, then write the whole list; true when written.
  // The list keeps its rows either way.
  bool SaveDorodIni(bool withDefaults);
  bool SaveSysParaIni(bool withDefaults);

  // --- Port-family rows of "Dorod.Ini" ---
  // The first row's number; false when it is absent or -1.
  bool GetInteger(std::string_view name, int& value) const;
  // Sets (or appends) the row and saves; false when the name does not fit or the save failed.
  bool SetInteger(std::string_view name, int number);

  ParameterList DorodList() const;
  ParameterList SysParaList() const;
  const std::filesystem::path& Folder() const { return folder_; }

  // --- Catalogue of typed accessors ---
  // Text getters: true when the text is not empty.
  bool GetSummaryFilePath(std::string& text) const;
  bool GetCalibratedBy(std::string& text) const;
  bool GetCalibratedTitle(std::string& text) const;
  bool GetApprovedBy(std::string& text) const;
  bool GetApprovedTitle(std::string& text) const;
  bool GetNoMissingParts(std::string& text) const;
  bool GetLogDays(std::string& text) const;
  bool GetLogFilter(std::string& text) const;
  bool GetDoxaDockFirmwarePath(std::string& text) const;
  bool GetDoxaFirmwarePath(std::string& text) const;
  bool GetRealTimeFilePath(std::string& text) const;
  bool GetExpireDate(std::string& text) const;
  bool GetLotNo(std::string& text) const;
  bool GetGx9XXCalibrationGas(std::string& text) const;
  bool GetDoxaDockCfgPath(std::string& text) const;
  bool GetDoxaCfgPath(std::string& text) const;
  // Indexed text getters: the key is the base name, '-' and the index ("CalibrationGas-1").
  bool GetCalibrationGas(std::string& text, int index) const;
  bool GetExpireDateN(std::string& text, int index) const;
  bool GetLotN(std::string& text, int index) const;
  bool GetManufacturer(std::string& text, int index) const;
  // Folder getters: the stored folder, else the default data folder with a final '/'.
  bool GetDatalogFolder(std::string& folder) const;
  bool GetEventFolder(std::string& folder) const;
  bool GetSamplingRecordFolder(std::string& folder) const;
  bool GetTemplateFolder(std::string& folder) const;
  bool GetFirmwareFolder(std::string& folder) const;
  // The stored logo, else "Certificates_72.bmp"; always true.
  bool GetLogoPath(std::string& path) const;
  // Integer getters: -1 when the key is absent.
  int GetRealDataInterval() const;
  int GetMonitorKitComplete() const;
  int GetGx600EventTabId() const;
  int GetGx900EventTabId() const;
  int GetGx920EventTabId() const;
  int GetGx620EventTabId() const;
  int GetGx920TUChannelTabId() const;
  int GetGx920UCfgTabId() const;
  int GetGx920UDiskTabId() const;
  // Flags of "SysPara.Ini": true only for the Value "true".
  bool GetRecordModeFlag() const;
  bool GetUpgradeCmpVerFlag() const;
  bool GetReadEventFlag() const;
  bool GetRtdEnable() const;
  bool GetGx670IntraMode() const;
  bool GetGx920IntraMode() const;
  bool GetGx900V76RecordFlag() const;
  bool GetGx600Serial() const;
  // Factory-only fields and commands stay closed: the FactoryMode row is not consulted.
  bool GetFactoryMode() const;

  // Setters save "Dorod.Ini" and return the result of the save; a text that does not fit its
  // field is refused (false, nothing changed).
  bool SetSummaryFilePath(std::string_view text);
  bool SetCalibratedBy(std::string_view text);
  bool SetCalibratedTitle(std::string_view text);
  bool SetApprovedBy(std::string_view text);
  bool SetApprovedTitle(std::string_view text);
  bool SetLogoPath(std::string_view text);
  bool SetLogDays(std::string_view text);
  bool SetLogFilter(std::string_view text);
  bool SetDoxaDockFirmwarePath(std::string_view text);
  bool SetDoxaFirmwarePath(std::string_view text);
  bool SetRealTimeFilePath(std::string_view text);
  bool SetExpireDate(std::string_view text);
  bool SetLotNo(std::string_view text);
  bool SetGx9XXCalibrationGas(std::string_view text);
  bool SetDoxaDockCfgPath(std::string_view text);
  bool SetDoxaCfgPath(std::string_view text);
  bool SetCalibrationGas(std::string_view text, int index);
  bool SetExpireDateN(std::string_view text, int index);
  bool SetLotN(std::string_view text, int index);
  bool SetManufacturer(std::string_view text, int index);
  // Folder setters take the path of a chosen file or folder ('/' or '\' separated) and store the
  // text before its last separator; a path without one stores nothing and gives false.
  bool SetDatalogFolder(std::string_view path);
  bool SetEventFolder(std::string_view path);
  bool SetSamplingRecordFolder(std::string_view path);
  bool SetTemplateFolder(std::string_view path);
  bool SetFirmwareFolder(std::string_view path);
  bool SetRealDataInterval(int number);
  bool SetGx600EventTabId(int number);
  bool SetGx900EventTabId(int number);
  bool SetGx920EventTabId(int number);
  bool SetGx620EventTabId(int number);
  bool SetGx920TUChannelTabId(int number);
  bool SetGx920UCfgTabId(int number);
  bool SetGx920UDiskTabId(int number);

 private:
  std::filesystem::path PathOf(std::string_view fileName) const;
  bool SaveList(const ParameterList& list, std::string_view fileName) const;
  // Renames an existing unreadable file aside ("<file>.bad.N", never over an earlier copy)
  // before defaults replace it; false when it exists and could not be moved (then it must not
  // be overwritten).
  bool KeepAside(std::string_view fileName) const;
  // One change of "Dorod.Ini" under the settings files' cross-process lock: the rows are read
  // afresh from the file, changed and written back, so no other process's change is lost.
  // `locked`: the caller already holds writeMutex_ and the file lock.
  bool ChangeDorodIni(const std::function<void(ParameterList&)>& change, bool locked = false);
  void StartUp();

  // Catalogue families.
  bool GetText(std::string_view key, std::string& text) const;
  bool GetIndexedText(std::string_view base, int index, std::string& text) const;
  // defaultFolder: the CommonUtils folder used while the key is empty.
  bool GetFolder(std::string_view key, std::filesystem::path (CommonUtils::*defaultFolder)() const,
                 std::string& folder) const;
  int GetDorodInteger(std::string_view key) const;
  bool GetFlag(std::string_view key) const;
  bool SetText(std::string_view key, std::string_view utf8Text);
  bool SetIndexedText(std::string_view base, int index, std::string_view utf8Text);
  bool SetFolder(std::string_view key, std::string_view path);
  bool SetDorodInteger(std::string_view key, int number);

  std::filesystem::path folder_;
  FileCipher& cipher_;
  mutable std::mutex mutex_;
  // Taken before the cross-process lock, so that threads of this process queue here without
  // a time limit instead of polling the file lock.
  std::mutex writeMutex_;
  ParameterList dorod_;
  ParameterList sysPara_;
};

// The process's store, created (with its start-up rule) on the first call from any thread.
SettingsStore& GetSettingsStore();

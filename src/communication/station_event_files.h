#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "communication/station_alarm.h"

class DatalogTables;

// The alarm events that single-gas instruments leave on a docking station's USB disk: event
// files two folder levels below the disk's "LOGS" folder (LOGS\<first>\<second>\20YYMM.EVT, the
// two folder names together the instrument's 12-character serial), each an event-file image of
// 32-byte log records. Collects the alarms of every file, newest first, and writes them as CSV.
class StationEventFiles {
 public:
  // One event file: key = first folder name followed directly by the second.
  struct FileRef {
    std::string key;
    std::string first;
    std::string second;
    std::string name;
  };
  // A decoded alarm and the serial number (8-bit, at most 12 characters, no NUL) of its file,
  // kept once per distinct serial by the list until it is read again or cleared. Its texts come
  // from the list's tables (Tables).
  struct Entry {
    StationAlarm record;
    const char* serial;
  };
  // Unit and decimals of a sensor's values.
  struct Format {
    std::uint8_t unit;
    std::uint16_t decimals;
  };

  static constexpr char kLogsFolder[] = "LOGS";

  explicit StationEventFiles(const DatalogTables& tables) : tables_(&tables) {}

  // The disk's "LOGS" folder, made when missing (a read-only disk leaves it missing).
  static std::filesystem::path LogsFolder(const std::filesystem::path& mountFolder);

  // Lists the event files below logsFolder: folders in name order, "*.EVT" files found whatever
  // the case of the extension, then the case-sensitive name rules decide. True when any.
  bool Scan(const std::filesystem::path& logsFolder);
  // Reads and decodes every listed file, in list order, into the entry list (emptied first).
  // Files that are missing, unreadable or of another instrument family than 1 to 4 are skipped;
  // a cut file gives the whole records before its cut. Unreadable and cut files are named in
  // the log and counted (Unreadable).
  void Read(const std::filesystem::path& logsFolder);
  // The files the last Read could not read, or read only up to a cut.
  std::size_t Unreadable() const { return unreadable_; }
  // Adds the alarms (kinds 1, 9 and 10) of one file image; records that do not decode are
  // skipped; a count past the image's end is cut to its whole records.
  void DecodeEventFile(std::span<const std::uint8_t> image);
  // Newest start first, in a stable order; alarms whose start is no valid date go last.
  void SortNewestFirst();
  // Sets each alarm's display format: %LEL for combustible and LEL sensors, % for O2, else
  // ppm, one decimal.
  void FormatEntries();
  void Clear();

  const std::vector<FileRef>& Files() const { return files_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  const DatalogTables& Tables() const { return *tables_; }

  // Bump and calibration values of a sensor as the decoder needs them (by the sensor id's
  // low 16 bits).
  static Format ClassifySensor(std::uint16_t sensorId);

  // The peak cell: "<peak> (<unit>)".
  static std::string PeakText(const DatalogTables& tables, const StationAlarm& record);

 private:
  const DatalogTables* tables_;
  std::vector<FileRef> files_;
  std::vector<Entry> entries_;
  // The serial numbers the entries point into.
  std::set<std::string> serials_;
  std::size_t unreadable_ = 0;
};

// The alarm list as the CSV file the Export writes, in the legacy 8-bit code page with CR LF
// line ends: the log type, the number of entries, the column titles (text(id) gives the
// user-interface texts; a Chinese system joins "Alarm" and "Type" without a blank) and one line
// per entry, its texts from tables. Fields holding a comma, a quote, CR or LF are quoted
// (RFC 4180). Empty for an empty list.
std::string AlarmEventCsv(const std::vector<StationEventFiles::Entry>& entries, const DatalogTables& tables, bool chinese,
                          const std::function<std::string(int)>& text);

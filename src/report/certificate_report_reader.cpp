/*
 * Turns the text of a station report into the content of a certificate. ParseReport starts from
 * empty content and picks one of three paths by the report kind. Each path first reads the common
 * items; if these are insufficient it stops and leaves the lists unset, otherwise it fills the
 * sensor rows and then the gas lists. That order matters, because reading the sensors also records
 * the gases and mixture flags that the gas lists use.
 */
#include "report/certificate_report_reader.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "report/certificate_text_ids.h"
#include "protocol/check_valid.h"

using station_report::FindItem;
using station_report::KeyStyle;

// The keys of one report form.
struct CertificateReportKeys {
  int form;  // 6 the CSV form, 4 the text form
  std::string_view time, bumpResult, calibrationResult, model, serial;
  KeyStyle quoted;  // how the items that the CSV form quotes are read (serials, reading, lot)
  std::string_view buzzer, led, sensorType, spanGas, reading, gasInfo, lot, expiry;
};

namespace {

using namespace certificate_text;

constexpr int kCsvForm = 6;
constexpr int kPlainTextForm = 4;

// Kind 0 reads the capitalised overall results of the single-sensor reports, kinds 1 and 2 the
// first result of the multi-sensor ones.
constexpr CertificateReportKeys kKind0Keys{
    kPlainTextForm, "Time:", "Bump Result:", "Calibration Result:", "Model:", "SN:", KeyStyle::kPlain, "Buzzer:", "Led:",
    "Sensor type:", "Span gas:", "Sensor reading:", "Gas info:", "Gas bottle lot:", "Gas expiry date:"};
constexpr CertificateReportKeys kTextKeys{
    kPlainTextForm, "Time:", "Bump result:", "Calibration result:", "Model:", "SN:", KeyStyle::kPlain, "Buzzer:", "Led:",
    "Sensor type:", "Span gas:", "Sensor reading:", "Gas info:", "Gas bottle lot:", "Gas expiry date:"};
// The keys of quoted cells contain the opening =" themselves, so they match only the quoted
// spelling.
constexpr CertificateReportKeys kCsvKeys{
    kCsvForm, "Time,=\"", "Bump result,", "Calibration result,", "Model,", "SN,=\"", KeyStyle::kQuoted, "Buzzer,",
    "Led,", "Sensor type,", "Span gas,", "Sensor reading,=\"", "Gas info,", "Gas bottle lot,=\"",
    "Gas expiry date,=\""};

constexpr std::string_view kDetectorInfo = "Detector info";
// Some stations capitalise the lot key; both forms fall back to it.
constexpr std::string_view kLotCapitalised = "Gas bottle Lot:";
// Its length is also the index of the sensor digit in a header: in "Sensor 3" the digit is at 7.
constexpr std::string_view kSensorPrefix = "Sensor ";
constexpr std::string_view kSensorGas = "Gas:";

// A section holds at most this many characters, its header line at most kMaxHeader.
constexpr std::size_t kMaxSection = 511;
constexpr std::size_t kMaxHeader = 15;
// Each word of a kind 0 "Gas info:" value.
constexpr std::size_t kMaxGasWord = 63;
constexpr double kRest = ContentColumn::kRestOfWidth;

// The width counts bytes; a shorter text comes back whole.
std::string Cut(std::string_view text, std::size_t width) { return std::string(text.substr(0, width)); }

// Without a blank, find returns npos and the whole text is the word; a leading blank gives an
// empty word.
std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

// Only ASCII letters change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

ContentCell Text(std::string_view text) { return ContentCell{0, std::string(text)}; }
ContentCell Id(int textId, std::string suffix = {}) { return ContentCell{textId, std::move(suffix)}; }

// Appends to a section, cut at its capacity.
void AppendCut(std::string& section, std::string_view text) {
  // A section already holding 500 characters takes 11 more and drops the rest. The size check
  // keeps the unsigned subtraction from wrapping.
  if (section.size() < kMaxSection) section.append(text.substr(0, kMaxSection - section.size()));
}

// The words of a value between single blanks, in order; the last runs to the end.
template <class Visit>
void ForEachBlank(std::string_view value, Visit&& visit) {
  // The visitor runs once per blank, with the blank's number from 1 and the word in front of it.
  // The text behind the last blank is not visited; callers fetch it with LastWord. "CO 100 H2S 25"
  // visits CO, 100 and H2S and leaves 25. Two blanks in a row produce an empty word.
  std::size_t wordStart = 0;
  int blank = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != ' ') continue;
    visit(++blank, value.substr(wordStart, i - wordStart));
    wordStart = i + 1;
  }
}

// A value without a blank is its own last word; one that ends in a blank has an empty last word.
std::string_view LastWord(std::string_view value) {
  const std::size_t blank = value.rfind(' ');
  return blank == std::string_view::npos ? value : value.substr(blank + 1);
}

}  // namespace

// The order of date fields is settled once here; an empty locale name means the one from the
// environment.
CertificateReportReader::CertificateReportReader(const CertificateSettings& settings, std::string localeName)
    : settings_(settings),
      chineseDates_(IsChineseDateLocale(localeName.empty() ? DateLocaleFromEnvironment() : localeName)) {}

// The result refers to the reader's own content, which the next call overwrites, so a caller that
// needs it longer must copy it. Any kind other than 0 and 6 is read as a multi-sensor text report.
const CertificateContent& CertificateReportReader::ParseReport(std::string_view text, int kind) {
  content_ = CertificateContent{};
  kind_ = kind;
  if (kind == 0) {
    ParseReportKind0(text);
  } else if (kind == 6) {
    ParseReportKind6(text);
  } else {
    ParseReportOther(text);
  }
  return content_;
}

void CertificateReportReader::ParseReportKind0(std::string_view text) {
  if (!ReadCommonItems(text, kKind0Keys)) return;
  if (content_.IsBumpReport) {
    FillBumpSensorRow(text);
  } else {
    FillCalibrationSensorRow(text);
  }
  // Must follow the sensor row, which records the mixture flag this list shows.
  FillGasListFromReport(text);
  FillMonitorKitList();
  FillMissingPartsList();
}

void CertificateReportReader::ParseReportOther(std::string_view text) {
  if (!ReadCommonItems(text, kTextKeys)) return;
  // Must come before the bottle lists: it pushes one mixture flag per gas item, and the bottles
  // look theirs up by index.
  FillSensorListFromSections(text, content_.IsBumpReport, kTextKeys);
  FillInletGasLists(text, kTextKeys);
}

void CertificateReportReader::ParseReportKind6(std::string_view text) {
  if (!ReadCommonItems(text, kCsvKeys)) return;
  FillSensorListFromSections(text, content_.IsBumpReport, kCsvKeys);
  FillInletGasLists(text, kCsvKeys);
}

// Returns false when the time, the detector heading, or both model and serial are missing.
// Whatever was set before that point stays in the content, so the title and result can be present
// while the detector fields are not.
bool CertificateReportReader::ReadCommonItems(std::string_view text, const Keys& keys) {
  const auto time = FindItem(text, keys.time);
  if (!time) return false;
  content_.date = station_report::ReadReportDate(time->value, false);

  auto bumpResult = FindItem(text, keys.bumpResult);
  // A bump result takes precedence: the calibration key is searched only when no bump result
  // exists.
  auto calibrationResult = bumpResult ? std::nullopt : FindItem(text, keys.calibrationResult);
  // A single-sensor report with its result key in lower case is still a report of that kind.
  if (kind_ == 0 && !bumpResult && !calibrationResult) {
    bumpResult = FindItem(text, kTextKeys.bumpResult);
    if (!bumpResult) calibrationResult = FindItem(text, kTextKeys.calibrationResult);
  }
  // With neither result the title and heading ids stay 0, which keeps the layout's texts, and the
  // report goes on as one that is not a bump report.
  bool bump = false;
  if (const auto& result = bumpResult) {
    bump = true;
    content_.titleId = kTitleBump;
    content_.peopleHeadingId = kTestedBy;
    content_.resultHeadingId = kTestResultHeading;
    content_.result = Text(UpperCase(result->value));
  } else if (const auto& calibration = calibrationResult) {
    content_.titleId = kTitleCalibration;
    content_.peopleHeadingId = kCalibratedBy;
    content_.resultHeadingId = kCalibrationResultHeading;
    content_.result = Text(UpperCase(calibration->value));
    // Only kind 0 sets this flag; FillKind0SensorRow reads it to choose between the reading and
    // "not available".
    if (kind_ == 0) content_.HasCalibrationResult = true;
  }
  content_.brandId = kBrand;

  // Without the detector heading the report names no detector: the reading stops there. A
  // report that leaves out the model or the serial still certifies the detector by the other.
  const std::size_t detector = text.find(kDetectorInfo);
  if (detector == std::string_view::npos) return false;
  // These searches start at the detector heading, so a similar key higher up in the report cannot
  // match.
  const auto model = FindItem(text, keys.model, detector);
  const auto serial = FindItem(text, keys.serial, detector, keys.quoted);
  if (!model && !serial) return false;
  if (model) content_.model = std::string(model->value);
  if (serial) content_.serialNumber = std::string(serial->value);

  const auto buzzer = FindItem(text, keys.buzzer, detector);
  content_.HasBuzzerResult = buzzer.has_value();
  if (buzzer) content_.buzzer = UpperCase(buzzer->value);
  content_.buzzerRowShown = content_.HasBuzzerResult;

  const auto led = FindItem(text, keys.led, detector);
  content_.HasLedResult = led.has_value();
  const bool csv = keys.form == kCsvForm;
  if (led) {
    content_.led = Text(UpperCase(led->value));
    content_.ledRowShown = true;
  } else {
    // Without an LED item the text form still shows the row with the "no test" text, while the CSV
    // form hides it.
    if (!csv) content_.led = Id(kNoTest);
    content_.ledRowShown = !csv;
  }
  // The LED row takes the buzzer's place only if the buzzer row is hidden and there is an LED row
  // to move; a CSV report with neither item has none.
  content_.ledRowMovesUp = !content_.HasBuzzerResult && (!csv || content_.HasLedResult);

  content_.IsBumpReport = bump;
  return true;
}

void CertificateReportReader::FillBumpSensorRow(std::string_view text) { FillKind0SensorRow(text, false); }

void CertificateReportReader::FillCalibrationSensorRow(std::string_view text) {
  // A report can get here without a bump result item and still contain a bump result line. It then
  // counts as a bump report and loses the reading column, while the title chosen by
  // ReadCommonItems stays.
  content_.IsBumpReport = station_report::HasBumpResultLine(text);
  FillKind0SensorRow(text, !content_.IsBumpReport);
}

void CertificateReportReader::FillKind0SensorRow(std::string_view text, bool withReading) {
  ContentList& list = content_.sensorList.emplace();
  list.columns = {{kSensorTypeColumn, 0.16, true}, {kGasColumn, 0.17, true}, {kConcentrationColumn, 0.27, true}};
  if (withReading) list.columns.push_back({kPostCalReadingColumn, 0.22, true});
  // Added before any search, so a report without a sensor type still shows one empty row.
  list.AddRow();
  auto type = FindItem(text, kKind0Keys.sensorType);
  // Some single-sensor reports name the sensor's gas in a "Gas:" item instead.
  if (!type) type = FindItem(text, kSensorGas);
  if (!type) return;
  list.Set(0, 0, Text(type->value));

  if (const auto gasInfo = FindItem(text, kKind0Keys.gasInfo)) {
    // The value is split twice for different uses: BuildGasPairs fills the pairs matched just
    // below, and ParseGasInfoPairs fills the entry list, where more than one entry means a
    // mixture.
    BuildGasPairs(gasInfo->value);
    content_.GasMixFlags.push_back(ParseGasInfoPairs(gasInfo->value) > 1);
    for (const ReportGasEntry& pair : content_.GasPairs) {
      // Names must match exactly. For type "CO" and "CO 100 H2S 25" the row reads CO, CO, 100;
      // without a match the gas and concentration cells stay empty, and of several matches the
      // last one stands.
      if (pair.gasName != type->value) continue;
      list.Set(0, 0, Text(type->value));
      list.Set(0, 1, Text(pair.gasName));
      list.Set(0, 2, Text(pair.concentration));
    }
  }
  if (!withReading) return;
  if (content_.HasCalibrationResult) {
    if (const auto reading = FindItem(text, kKind0Keys.reading)) list.Set(0, 3, Text(reading->value));
  } else {
    list.Set(0, 3, Id(kNotAvailable));
  }
}

// Each odd blank ends a name, so the odd blanks count the pairs: "CO 100 H2S 25" has blanks 1 to
// 3, of which 1 and 3 give two pairs. A lone word has no blank and counts as none.
int CertificateReportReader::CountGasPairs(std::string_view value) {
  int pairs = 0;
  ForEachBlank(value, [&](int blank, std::string_view) { pairs += blank % 2; });
  return pairs;
}

// The kind 0 pairs: names in front of the first, third ... blank, concentrations in front of
// the second, fourth ... blank and, last, the final word.
void CertificateReportReader::BuildGasPairs(std::string_view value) {
  std::vector<ReportGasEntry>& pairs = content_.GasPairs;
  pairs.assign(static_cast<std::size_t>(CountGasPairs(value)), {});
  std::size_t names = 0, concentrations = 0;
  ForEachBlank(value, [&](int blank, std::string_view word) {
    if (blank % 2 == 1) {
      if (names < pairs.size()) pairs[names++].gasName = Cut(word, kMaxGasWord);
    } else if (concentrations < pairs.size()) {
      pairs[concentrations++].concentration = Cut(word, kMaxGasWord);
    }
  });
  // The last concentration has no blank behind it and was not visited. If the value ended in a
  // blank, all pairs are already filled and nothing is taken here.
  if (concentrations < pairs.size()) pairs[concentrations].concentration = Cut(LastWord(value), kMaxGasWord);
}

// Appends to the entries of earlier gas items and returns how many this value added. Unlike
// BuildGasPairs it keeps a name without a concentration, so "CO" alone adds one entry.
int CertificateReportReader::ParseGasInfoPairs(std::string_view value) {
  // Trailing blanks are trimmed first, since LastWord would otherwise return an empty word that
  // counts as a name or a concentration.
  const std::size_t end = value.find_last_not_of(' ');
  value = end == std::string_view::npos ? std::string_view{} : value.substr(0, end + 1);
  if (value.empty()) return 0;
  int appended = 0;
  ReportGasEntry entry;
  bool haveName = false;
  const auto takeWord = [&](std::string_view word) {
    if (!haveName) {
      entry.gasName = Cut(word, ReportGasEntry::kNameWidth);
      haveName = true;
      return;
    }
    entry.concentration = Cut(word, ReportGasEntry::kConcentrationWidth);
    content_.ReportGasEntries.push_back(std::move(entry));
    // The entry was moved from, so it is reset before the next pair uses it.
    entry = {};
    haveName = false;
    ++appended;
  };
  ForEachBlank(value, [&](int, std::string_view word) { takeWord(word); });
  takeWord(LastWord(value));
  // An odd number of words leaves a final name whose concentration stays empty.
  if (haveName) {
    content_.ReportGasEntries.push_back(std::move(entry));
    ++appended;
  }
  return appended;
}

ReportGasEntry CertificateReportReader::FindGasEntry(std::string_view key) const {
  const std::string_view word = FirstWord(key);
  const auto& entries = content_.ReportGasEntries;
  // An exact name first, so that a "CO" sensor does not take a "CO2" bottle listed before it.
  if (!word.empty()) {
    const auto exact = std::find_if(entries.begin(), entries.end(),
                                    [&](const ReportGasEntry& e) { return e.gasName == word; });
    if (exact != entries.end()) return *exact;
  }
  // Second choice: "CH4" can take an entry "CH4CO2". An empty word matches the first entry,
  // because every text starts with it. No match gives an entry with empty texts.
  const auto prefix = std::find_if(entries.begin(), entries.end(),
                                   [&](const ReportGasEntry& e) { return e.gasName.starts_with(word); });
  return prefix != entries.end() ? *prefix : ReportGasEntry{};
}

// Leaves the mixture flags alone; ParseReport has already emptied them along with the rest of the
// content.
void CertificateReportReader::ClearReportLists() {
  content_.ReportSensors.clear();
  content_.ReportGasEntries.clear();
}

ReportSensorRecord CertificateReportReader::ParseSensorBlock(std::string_view section, int form) {
  const Keys& keys = form == kCsvForm ? kCsvKeys : kTextKeys;
  ReportSensorRecord record;
  const std::size_t cr = section.find('\r');
  // If there is no CR, cr is npos and the minimum falls back to kMaxHeader.
  const std::string_view header = section.substr(0, std::min(cr, kMaxHeader));
  // One character is read, so "Sensor 3" gives '3' - '0' = 3. A header with nothing behind the
  // prefix leaves the number at 0.
  if (header.size() > kSensorPrefix.size()) record.sensorNumber = header[kSensorPrefix.size()] - '0';

  // Skips the CR LF behind the header; the minimum keeps the start inside a section that ends
  // early.
  std::size_t position = cr == std::string_view::npos ? section.size() : std::min(cr + 2, section.size());
  // Each hit moves the search start to its value, so items are found only in the order asked:
  // serial, type, span gas, reading. A missing item leaves the start where it was, and the later
  // ones can still be found.
  const auto take = [&](std::string_view key, KeyStyle style) -> std::optional<std::string_view> {
    const auto item = FindItem(section, key, position, style);
    if (!item) return std::nullopt;
    position = item->valueStart;
    return item->value;
  };
  if (const auto serial = take(keys.serial, keys.quoted)) record.serialNumber = Cut(*serial, ReportSensorRecord::kSerialWidth);
  if (const auto type = take(keys.sensorType, KeyStyle::kPlain)) {
    record.sensorType = Cut(FirstWord(*type), ReportSensorRecord::kTypeWidth);
  }
  if (const auto span = take(keys.spanGas, KeyStyle::kPlain)) {
    record.spanGas = Cut(FirstWord(*span), ReportSensorRecord::kSpanGasWidth);
  }
  if (const auto reading = take(keys.reading, keys.quoted)) record.reading = Cut(*reading, ReportSensorRecord::kReadingWidth);
  // The result is the rest of the section behind the key: the closing line carries no CR LF.
  const std::size_t bump = section.find(keys.bumpResult, position);
  // A calibration section lacks the bump key and gets "N/A"; its row shows the reading instead.
  record.result = bump == std::string_view::npos ? std::string("N/A")
                                                 : Cut(section.substr(bump + keys.bumpResult.size()),
                                                       ReportSensorRecord::kResultWidth);
  return record;
}

void CertificateReportReader::FillSensorListFromSections(std::string_view text, bool isBump, const Keys& keys) {
  ContentList& list = content_.sensorList.emplace();
  list.columns = {{kSensorTypeColumn, 0.16, true},
                  {kGasColumn, 0.17, true},
                  {kConcentrationColumn, 0.27, true},
                  {isBump ? kTestResultColumn : kPostCalReadingColumn, 0.22, true}};
  const bool withSerial = kind_ == 1;
  if (withSerial) list.columns.push_back({kSensorSerialColumn, kRest, true});
  ClearReportLists();

  std::string section;
  bool open = false;
  // A header opens a section, further lines collect in it, and a result line closes it and has it
  // parsed at once. A new header before any result discards what was collected, and a section that
  // never meets a result line yields no record.
  station_report::ForEachLine(text, [&](std::string_view line, bool ended) {
    // Removes a leading rule of dashes so that a header behind it is recognised. For a line of
    // dashes only, the search gives npos and the minimum turns it into an empty line.
    const std::size_t dashes = std::min(line.find_first_not_of('-'), line.size());
    line.remove_prefix(dashes);
    const bool result = station_report::IsBumpResultLine(line) || station_report::IsCalibrationResultLine(line);
    if (ended && station_report::IsSensorHeaderLine(line)) {
      section.clear();
      AppendCut(section, line);
      AppendCut(section, "\r\n");
      open = true;
    } else if (open && result) {
      AppendCut(section, line);
      content_.ReportSensors.push_back(ParseSensorBlock(section, keys.form));
      open = false;
    } else if (open && ended) {
      AppendCut(section, line);
      AppendCut(section, "\r\n");
    }
  });

  // Each search resumes at the previous value, so every gas item adds one flag in report order.
  // All entries must be collected before the rows below look up their gases.
  for (auto item = FindItem(text, keys.gasInfo); item; item = FindItem(text, keys.gasInfo, item->valueStart)) {
    content_.GasMixFlags.push_back(ParseGasInfoPairs(item->value) > 1);
  }

  for (const ReportSensorRecord& sensor : content_.ReportSensors) {
    // The span gas names the bottle; the sensor type stands in when the section has none.
    const ReportGasEntry gas = FindGasEntry(sensor.spanGas.empty() ? sensor.sensorType : sensor.spanGas);
    // The cells follow the column order set above, with the serial last because only kind 1 has
    // that column.
    std::vector<ContentCell> row{Text(sensor.sensorType), Text(gas.gasName), Text(gas.concentration),
                                 Text(isBump ? UpperCase(sensor.result) : sensor.reading)};
    if (withSerial) row.push_back(Text(sensor.serialNumber));
    list.rows.push_back(std::move(row));
  }
  // The list ends with one empty row.
  list.AddRow();
}

void CertificateReportReader::FillInletGasLists(std::string_view text, const Keys& keys) {
  // Carried across both bottles: each search continues behind the last item found, so the second
  // bottle gets the second lot and date, not the first again.
  std::size_t position = 0;
  for (std::size_t bottle = 0; bottle < 2; ++bottle) {
    ContentList& list = content_.inletGasLists[bottle].emplace();
    list.columns = {{0, 0.52, false}, {0, kRest, false}};
    const bool mixed = bottle < content_.GasMixFlags.size() && content_.GasMixFlags[bottle];
    list.rows = {{Id(kCalibrationGas), Id(mixed ? kMix : kSingle)}, {Id(kExpirationDate), {}}, {{}, {}}};
    std::string number(1, ' ');
    number += std::to_string(bottle + 1);

    auto lot = FindItem(text, keys.lot, position, keys.quoted);
    if (!lot) lot = FindItem(text, kLotCapitalised, position);
    if (!lot) {
      // A missing second lot still leaves a list with its captions and empty values. A missing
      // first lot ends the method, so the second list stays unset.
      if (bottle == 1) {
        list.Set(2, 0, Id(kLotNumber, number));
        list.rows.push_back({Id(kManufacturer), {}});
      }
      return;
    }
    list.Set(2, 1, Text(lot->value));
    position = lot->valueStart;
    const auto expiry = FindItem(text, keys.expiry, position);
    if (!expiry) return;
    list.Set(1, 1, Text(DateText(expiry->value)));
    position = expiry->valueStart;
    list.Set(2, 0, Id(kLotNumber, number));
    // The CSV form uses manufacturer 0 for both bottles, the text form 0 for the first and 1 for
    // the second.
    const int manufacturer = keys.form == kCsvForm ? 0 : static_cast<int>(bottle);
    list.rows.push_back({Id(kManufacturer), Text(settings_.Manufacturer(manufacturer))});
  }
}

void CertificateReportReader::FillGasListFromReport(std::string_view text) {
  ContentList& list = content_.gasList.emplace();
  list.columns = {{0, 0.4, false}, {0, kRest, false}};
  const bool mixed = !content_.GasMixFlags.empty() && content_.GasMixFlags.front();
  list.rows = {{Id(kCalibrationGas), Id(mixed ? kMix : kSingle)}, {Id(kExpirationDate), {}}};
  // The date decides first: without it the list keeps its two rows, even if the report names a
  // lot.
  const auto expiry = FindItem(text, kKind0Keys.expiry);
  if (!expiry) return;
  list.Set(1, 1, Text(DateText(expiry->value)));
  auto lot = FindItem(text, kKind0Keys.lot);
  if (!lot) lot = FindItem(text, kLotCapitalised);
  if (!lot) return;
  list.rows.push_back({Id(kLotNumber), Text(lot->value)});
  list.rows.push_back({Id(kManufacturer), Text(settings_.Manufacturer(0))});
}

void CertificateReportReader::FillMonitorKitList() {
  ContentList& list = content_.monitorKitList.emplace();
  list.columns = {{0, 0.6, false}, {0, kRest, false}};
  // Comes from the settings, not the report: 0 shows yes, 1 shows no, and any other value leaves
  // the cell empty.
  const int complete = settings_.MonitorKitComplete();
  list.rows = {{Id(kMonitorKitComplete), complete == 0 ? Id(kYes) : complete == 1 ? Id(kNo) : ContentCell{}}};
}

void CertificateReportReader::FillMissingPartsList() {
  ContentList& list = content_.missingPartsList.emplace();
  list.columns = {{0, kRest, false}};
  // A heading row followed by the text from the settings; the report has no part in it.
  list.rows = {{Id(kMissingParts)}, {Text(settings_.NoMissingParts())}};
}

std::string CertificateReportReader::DateText(std::string_view value) const {
  const station_report::ReportDate date = station_report::ReadReportDate(value, false);
  // Room for three ints of up to 11 characters, two slashes and the terminator, 36 in all. 9 March
  // 2024 becomes 2024/03/09 for a Chinese locale and 03/09/2024 otherwise.
  char text[48];
  if (chineseDates_) {
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", date.year, date.month, date.day);
  } else {
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
  }
  return text;
}

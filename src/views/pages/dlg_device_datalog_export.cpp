// The datalog page's CSV exports: the selected session or station record, or all of them, each
// streamed through the page's CSV export run (a failure keeps the old file).
#include <QTreeWidget>

#include <cstring>

#include "datalog/datalog_text_record.h"
#include "model/diffusion/mul_diffu_gas.h"
#include "model/hcho/hcho_gas.h"
#include "model/multi_gas/multi_gas.h"
#include "model/pid/pid_gas.h"
#include "model/product/datalog_session_csv.h"
#include "model/station/cal_station.h"
#include "platform/legacy_code_page.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/settings_store.h"
#include "views/csv_export.h"
#include "views/pages/datalog_record_list_model.h"
#include "views/pages/dlg_device_datalog.h"
#include "views/view_host.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

namespace {

// Export handlers settle what is to be written before any file is asked for, then pass a writer
// callback to ExportToChosenFile, which runs it on a stream over the chosen file. An attached
// GX900 is considered first, then a station, then the other instruments. Instrument exports begin
// with the header from WriteReportHeader, while station exports write the names and texts gathered
// beforehand. The callbacks capture locals by reference, so they must not outlive the handler that
// built them.
constexpr int kOpenFailedText = 189;
constexpr int kExportedText = 190;
constexpr int kNothingExportedText = 191;
constexpr int kMultiGasKindText = 177;
constexpr int kPidKindText = 178;
constexpr int kHchoKindText = 665;

std::string Text(int id) { return UiText(id).toStdString(); }

// The length is bounded by the field size, so a serial that fills the field without a terminating
// zero is not read past its end. The bytes are converted from the configured code page to UTF-8
// for the stream.
std::string SerialOf(const Product& product) {
  const char* serial = product.GetProductSn();
  return LegacyCodePage::Configured().ToUtf8(std::string_view(serial, strnlen(serial, Product::kSerialNumberSize)));
}

}  // namespace

// ---- the file ----

bool CDlgDeviceDatalog::ExportToChosenFile(const std::function<void(DatalogCsvStream&)>& write, int doneTextId) {
  const CsvExport request = SettingsFolderExport(&SettingsStore::GetDatalogFolder, &SettingsStore::SetDatalogFolder,
                                                 &CommonUtils::DatalogFolder, doneTextId, [&write](const CsvSink& sink) {
                                                   DatalogCsvStream out(sink);
                                                   write(out);
                                                   // The result of Finish is what the export run gets
                                                   // back from the writer, so it has to come after the
                                                   // last write.
                                                   return out.Finish();
                                                 });
  // Every result except kFailed gives true, so true alone does not prove that the writer ran or
  // that a file exists.
  return RunCsvExport(host_->GetPrompt(), this, request) != CsvExportResult::kFailed;
}

void CDlgDeviceDatalog::ShowNothingExported() {
  host_->GetPrompt().ShowMessage(this, UiText(kNothingExportedText), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
}

// ---- what is exported ----

const Product* CDlgDeviceDatalog::InstrumentProduct() const {
  // Null when no instrument is attached, because the last fallback, diffusion_, is then null too.
  if (hcho_ != nullptr) return hcho_;
  if (pid_ != nullptr) return pid_;
  if (gx900_ != nullptr) return gx900_;
  if (rq130_ != nullptr) return rq130_;
  return diffusion_;
}

void CDlgDeviceDatalog::WriteReportHeader(DatalogCsvStream& out, bool whole) const {
  const Product* product = InstrumentProduct();
  if (product == nullptr) return;
  // GX900, RQ130 and diffusion instruments share the multi-gas kind text; only hcho_ and pid_ have
  // one of their own.
  const int kind = hcho_ != nullptr ? kHchoKindText : pid_ != nullptr ? kPidKindText : kMultiGasKindText;
  WriteDatalogReportHeader(out, kind, SerialOf(*product), whole, clock_(), dateLocale_, Text);
}

// The selected station entry as the page shows it: a text record's name and shaped text, the
// log file read for a family-16 entry, or a listed report file. False when there is none.
bool CDlgDeviceDatalog::StationExportText(int index, std::string& name, std::string& report) {
  if (index < 0) return false;
  // A filled report list takes precedence over log files and text records, since the index then
  // counts entries of that list.
  if (!reportList_.empty()) {
    std::string text;
    // The index has no upper check here, so the label below may be read only after
    // ReadListedReport has accepted it.
    if (!ReadListedReport(index, text)) return false;
    name = reportList_[static_cast<std::size_t>(index)].label;
    // The first two bytes of a listed report are left out: a 10-byte text exports 8 bytes, and one
    // of 2 bytes or fewer exports as empty. The size test also keeps substr from throwing on a
    // shorter text.
    report = text.size() > 2 ? text.substr(2) : std::string{};
    return true;
  }
  if (CalStation* logFiles = LogFileStation()) {
    // logFileText_ belongs to logFileIndex_ alone. With entry 3 selected while entry 2 was read
    // last, this returns false instead of pairing one file's name with another's text.
    if (index != logFileIndex_ || static_cast<std::size_t>(index) >= logFiles->GetLogFileNameCount()) return false;
    const char* file = logFiles->GetLogFileName(static_cast<std::size_t>(index));
    name = file != nullptr ? std::string(file, strnlen(file, CalStation::kLogFileNameSize)) : std::string{};
    report = logFileText_;
    return true;
  }
  const std::vector<DatalogTextLine>* records = StationRecords();
  if (records == nullptr || static_cast<std::size_t>(index) >= records->size()) return false;
  name = (*records)[static_cast<std::size_t>(index)].header;
  report = ShapedRecordText(index);
  return true;
}

// ---- the handlers ----

void CDlgDeviceDatalog::OnExportSingleDatalog() {
  // Reports on a disk are not exported one by one.
  if (host_ == nullptr || driveLetter_ != '\xFF') return;
  if (gx900_ != nullptr) {
    OnExportMultiGasSession();
    return;
  }
  if (station_ != nullptr) {
    std::string name;
    std::string report;
    // Without a selection the index is -1, which StationExportText rejects, so the warning appears
    // and no file is asked for.
    if (!StationExportText(SelectedItemIndex(), name, report)) {
      ShowNothingExported();
      return;
    }
    ExportToChosenFile([&](DatalogCsvStream& out) { WriteStationRecordCsv(out, name, report); }, kExportedText);
    return;
  }
  if (!HasInstrumentProduct()) return;
  ExportToChosenFile(
      [this](DatalogCsvStream& out) {
        WriteReportHeader(out, false);
        // The samples come from the list model and not from the product's sessions, so the file
        // has the columns and rows the list holds.
        const DatalogRecordListModel& list = *listModel_;
        WriteDatalogListCsv(out, list.Columns(), list.Samples(), list.Lookup(), list.UserId(), list.SiteId(),
                            list.DateLocale());
      },
      kExportedText);
}

void CDlgDeviceDatalog::OnExportWholeDatalog() {
  if (host_ == nullptr) return;
  if (gx900_ != nullptr) {
    OnExportMultiGasDatalog();
    return;
  }
  if (station_ != nullptr) {
    std::vector<std::pair<std::string, std::string>> records;
    const std::vector<DatalogTextLine>* texts = StationRecords();
    // Walking the tree instead of the source list limits the export to the entries the filters let
    // through. The item data is the index in the source list, not the row: if the filters drop
    // entries 0 and 1, row 0 can carry index 2.
    for (int item = 0; item < tree_->topLevelItemCount(); ++item) {
      const int index = tree_->topLevelItem(item)->data(0, Qt::UserRole).toInt();
      std::string text;
      if (!reportList_.empty()) {
        // A report that cannot be read is left out and the remaining ones are still exported.
        if (!ReadListedReport(index, text)) continue;
        records.emplace_back(reportList_[static_cast<std::size_t>(index)].label, text.size() > 2 ? text.substr(2) : "");
      } else if (texts != nullptr && index >= 0 && static_cast<std::size_t>(index) < texts->size()) {
        // The whole export keeps each record's text as the station gave it.
        records.emplace_back((*texts)[static_cast<std::size_t>(index)].header, (*texts)[static_cast<std::size_t>(index)].body);
      }
    }
    ExportToChosenFile(
        [&](DatalogCsvStream& out) {
          for (const auto& [name, report] : records) WriteStationRecordBlock(out, name, report);
        },
        kExportedText);
    return;
  }
  std::vector<DatalogSessionGroup>* sessions = Source();
  if (sessions == nullptr) {
    ShowNothingExported();
    return;
  }
  InstrumentSessionsCsv layout;
  layout.source = InstrumentSource();
  layout.wireless = IsWirelessPid();
  if (layout.wireless) {
    layout.userId = WirelessUserId();
    layout.siteId = WirelessSiteId();
  }
  ExportToChosenFile(
      [&](DatalogCsvStream& out) {
        WriteReportHeader(out, true);
        WriteInstrumentSessionsCsv(out, *sessions, layout, lookup_, dateLocale_, Text);
      },
      kExportedText);
}

void CDlgDeviceDatalog::OnExportMultiGasSession() {
  if (gx900_ == nullptr || host_ == nullptr) return;
  const std::vector<DatalogSessionGroup>& sessions = gx900_->GetDatalogSessions();
  // Only the session the grid shows with its STEL and TWA.
  if (selectedIndex_ < 0 || selectedIndex_ != shownSession_ || static_cast<std::size_t>(selectedIndex_) >= sessions.size()) {
    // A selection whose STEL and TWA are not in the grid yet ends here without a message, for
    // example session 4 selected while shownSession_ is 3.
    return;
  }
  const DatalogSessionGroup& session = sessions[static_cast<std::size_t>(selectedIndex_)];
  ExportToChosenFile(
      [&](DatalogCsvStream& out) {
        WriteReportHeader(out, false);
        WriteMultiGasSessionCsv(out, session, lookup_, dateLocale_, Text);
      },
      kExportedText);
}

// Offered only once the worker has computed every session, so nothing here waits for it.
void CDlgDeviceDatalog::OnExportMultiGasDatalog() {
  if (gx900_ == nullptr || host_ == nullptr || !gx900_->AllSessionsComputed()) return;
  const std::vector<DatalogSessionGroup>& sessions = gx900_->GetDatalogSessions();
  const auto count = static_cast<std::uint32_t>(sessions.size());
  // Set by the writer itself, so a failure before any writing began can be told from one that
  // happened after the host's progress was touched.
  bool started = false;
  const bool written = ExportToChosenFile(
      [&](DatalogCsvStream& out) {
        started = true;
        if (count > 0) {
          host_->ExportStarted(count);
          if (QWidget* main = window()) main->setFocus(Qt::OtherFocusReason);
        }
        WriteReportHeader(out, true);
        // A failed stream ends the loop before the next session. Progress counts from 1, so three
        // sessions report 1, 2 and 3.
        for (std::uint32_t i = 0; i < count && !out.Failed(); ++i) {
          host_->ExportProgress(i + 1);
          WriteMultiGasSessionCsv(out, sessions[i], lookup_, dateLocale_, Text);
        }
        // Reached after a failed stream as well, so a progress that was started is also ended; the
        // status is put right after the run returns.
        host_->ExportCompleted();
      },
      0);
  // The main window has ended its progress; its status must not say the export completed.
  if (started && !written) host_->ShowStatusTextId(kOpenFailedText);
}

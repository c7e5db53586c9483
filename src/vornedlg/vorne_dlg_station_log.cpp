// Download Log of a station: its test log decoded into the station's log entries, the log
// file names of a family-16 station, and the report files of a folder for family 7.
#include <glog/logging.h>

#include <QDir>

#include <optional>

#include "datalog/datalog_parser.h"
#include "datalog/default_datalog_tables.h"
#include "views/device_view.h"
#include "vornedlg/datalog_device.h"
#include "vornedlg/device_link_watch.h"
#include "vornedlg/download_control.h"
#include "vornedlg/item_data.h"
#include "vornedlg/model_operations.h"
#include "vornedlg/prompt.h"
#include "vornedlg/station_log_device.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/vorne_dlg.h"
#include "vornedlg/vorne_ids.h"

namespace {

constexpr int kTextFolderTitle = 636;
constexpr int kStationTextMode = 5;
constexpr int kLogFileFamily = 16;
constexpr int kTextRecordsStopped = 7850;
constexpr int kTextRecordsRead = 7851;
constexpr int kTextLogFilesStopped = 7855;

}  // namespace

bool CVorneDlg::ChooseDownloadFolder() {
  const QString folder = prompt_->ChooseFolder(this, UiText(kTextFolderTitle), QDir::homePath());
  if (folder.isEmpty()) return false;
  downloadFolder_ = folder.toStdString();
  return true;
}

DownloadReads CVorneDlg::WhatDownloadReads(const SelectedDevice& device) const {
  if (!IsStationCode(device.viewCode)) return DownloadReads::kSessions;
  const std::shared_ptr<StationLogDevice> station = logDevices_ != nullptr ? logDevices_->StationLog(device) : nullptr;
  return station != nullptr && station->ModelFamily() == kLogFileFamily ? DownloadReads::kLogFiles
                                                                         : DownloadReads::kTestRecords;
}

// Every path ends the operation with exactly one of 0x7F2 and 0x7F7.
void CVorneDlg::RunStationDownload(std::stop_token stop, const SelectedDevice& device, DownloadControl& control,
                                   DeviceView* view) {
  if (view == nullptr) {
    EndDownload(control, VorneMsg::kDownloadFailed);
    return;
  }
  if (device.viewCode == ViewCode::kStation7) {
    DownloadStationEvents(*view, control);
    return;
  }
  std::shared_ptr<StationLogDevice> station = logDevices_ != nullptr ? logDevices_->StationLog(device) : nullptr;
  if (station == nullptr) {
    EndDownload(control, VorneMsg::kDownloadFailed);
    return;
  }
  {
    // One operation on the station's link: a record whose reply was missed is asked again, and
    // a lost station ends the download.
    std::optional<DeviceLinkWatch> links;
    if (models_ != nullptr) links.emplace(*models_, device);
    DownloadStationLog(*station, *view, control, [&control, stop] { return control.StopAsked(stop); });
  }
  if (models_ != nullptr && device.station != nullptr) models_->ClearThreadHandle(*device.station);
}

// Stop (or the window's close) is taken between two records: the station's own read closes its
// link, and what was read is shown with how much of the log that is.
void CVorneDlg::DownloadStationLog(StationLogDevice& station, DeviceView& view, DownloadControl& control,
                                   const std::function<bool()>& stopAsked) {
  station.PrepareLogReader();
  if (control.Reads() == DownloadReads::kLogFiles) {
    const bool read = station.ReadLogFileNames(stopAsked);
    if (read || stopAsked()) {
      station.SetLogDownloaded(true);
      OnUi([&view] { view.ShowStationDatalog(); });
      if (read) {
        EndDownload(control, VorneMsg::kDownloadEnded);
      } else {
        EndDownloadWithNote(control, [] { return UiText(kTextLogFilesStopped); }, VorneMsg::kDownloadEnded);
      }
      return;
    }
  } else {
    std::uint32_t total = 0;
    std::uint32_t done = 0;
    const bool read = station.ReadDatalog(
        [&](std::uint32_t recordCount, std::uint32_t recordsDone) {
          total = recordCount;
          done = recordsDone;
          ShowRecordsRead(recordCount, recordsDone);
        },
        stopAsked);
    if (read || stopAsked()) {
      station.SetLogDownloaded(true);
      ShowStationRecords(station, view);
      if (read) {
        EndDownload(control, VorneMsg::kDownloadEnded);
      } else {
        LOG(WARNING) << "station log download stopped: " << done << " of " << total << " records read";
        EndDownloadWithNote(
            control,
            [done, total] {
              return UiText(kTextRecordsStopped) + ' ' + UiText(kTextRecordsRead) + ' ' + QString::number(done) + '/' +
                     QString::number(total) + '.';
            },
            VorneMsg::kDownloadEnded);
      }
      return;
    }
  }
  EndDownload(control, VorneMsg::kDownloadFailed);
  station.SetLogDownloaded(false);
}

void CVorneDlg::ShowStationRecords(StationLogDevice& station, DeviceView& view) {
  std::vector<DatalogTextLine>& records = station.StationLogRecords();
  OnUi([&] {
    records.clear();
    view.SetReportsReady(false);
  });
  DefaultDatalogTables tables;
  DatalogParser parser(tables);
  std::vector<DatalogTextLine> decoded;
  const std::uint32_t count = station.GetLogRecordCount();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t> record = station.TestRecord(i);
    if (record.empty()) continue;
    const std::uint16_t result = parser.ParseRecord(record.data(), record.size(), kStationTextMode);
    if (result != 0) {
      LOG(INFO) << "Datalog parse error result: " << result << " of pos: " << i;
      continue;
    }
    parser.GetTextRecord().ReadLine(decoded);
  }
  // The views read the list on the interface thread only.
  OnUi([&] {
    records = std::move(decoded);
    view.ShowStationDatalog();
    view.SetReportsReady(true);
  });
}

void CVorneDlg::DownloadStationEvents(DeviceView& view, DownloadControl& control) {
  const std::string folder = downloadFolder_;
  OnUi([&view, folder] { view.ShowStationReports(folder); });
  EndDownload(control, VorneMsg::kDownloadEnded);
}

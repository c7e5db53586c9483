#pragma once

#include <array>
#include <cstdint>

// Numbers shared by the main window, its workers and the views. Control ids double as the
// widgets' objectName so that tests and tools find them.

namespace VorneCtrl {
inline constexpr int kTree = 1042;
inline constexpr int kSearch = 1001;
inline constexpr int kRead = 1002;
inline constexpr int kWrite = 1004;
inline constexpr int kLoad = 1095;
inline constexpr int kSave = 1090;
inline constexpr int kFirmwareUpgrade = 1006;
inline constexpr int kDownload = 1007;
inline constexpr int kClear = 1008;
inline constexpr int kAbout = 1009;
inline constexpr int kStatusBar = 0xE801;
inline constexpr int kProgressBar = 999;
// Status bar panes, left to right; the ids are string ids as well.
inline constexpr int kPaneVersion = 103;
inline constexpr int kPaneProgress = 109;
inline constexpr int kPaneSeconds = 108;
inline constexpr int kPaneStatus = 106;

// The eight buttons that 0x80B saves and 0x80C restores, in snapshot order.
inline constexpr std::array<int, 8> kOperationButtons = {
    kSearch, kRead, kWrite, kLoad, kSave, kFirmwareUpgrade, kDownload, kClear};
// The button row, left to right.
inline constexpr std::array<int, 9> kAllButtons = {
    kSearch, kRead, kWrite, kFirmwareUpgrade, kDownload, kClear, kSave, kLoad, kAbout};
}  // namespace VorneCtrl

// Private messages between workers, views and the main window (absolute numbers; 0x400 is the
// first private number of the original window system, so 0x7E8 is 0x400 + 1000).
namespace VorneMsg {
inline constexpr unsigned kResetViews = 0x7E8;
inline constexpr unsigned kSearchProgress = 0x7E9;
inline constexpr unsigned kSearchCompleted = 0x7EA;
inline constexpr unsigned kNoPortAvailable = 0x7EB;
inline constexpr unsigned kReadStarted = 0x7EC;
inline constexpr unsigned kReadProgress = 0x7ED;
inline constexpr unsigned kReadSucceeded = 0x7EE;
inline constexpr unsigned kReadFailed = 0x7EF;
inline constexpr unsigned kDownloadStarted = 0x7F0;
inline constexpr unsigned kDownloadProgress = 0x7F1;
inline constexpr unsigned kDownloadEnded = 0x7F2;
inline constexpr unsigned kDownloadParsing = 0x7F3;
inline constexpr unsigned kEventsRead = 0x7F5;      // sent, no handler
inline constexpr unsigned kEventReadFailed = 0x7F6;  // sent, no handler
inline constexpr unsigned kDownloadFailed = 0x7F7;
inline constexpr unsigned kClearStarted = 0x7F8;
inline constexpr unsigned kClearSucceeded = 0x7F9;
inline constexpr unsigned kClearFailed = 0x7FA;
inline constexpr std::uintptr_t kClearLinkLost = 1;  // 0x7FA's wParam: the instrument was lost
inline constexpr unsigned kShowError = 0x7FB;
inline constexpr unsigned kUserListChanged = 0x7FD;  // user dialog to configuration pages
inline constexpr unsigned kCurrentUser = 0x804;      // user dialog to configuration pages
inline constexpr unsigned kLiveReading = 0x809;      // live-reading worker to its view
inline constexpr unsigned kSuspendButtons = 0x80B;
inline constexpr unsigned kResumeButtons = 0x80C;
inline constexpr unsigned kDeviceFound = 0x80D;
inline constexpr unsigned kDeviceNotFound = 0x80E;
inline constexpr unsigned kExportStarted = 0x820;
inline constexpr unsigned kExportProgress = 0x821;
inline constexpr unsigned kExportCompleted = 0x822;
inline constexpr unsigned kUDiskFound = 0x825;
inline constexpr unsigned kUDiskChanged = 0x826;
inline constexpr unsigned kUDiskRemoved = 0x827;
inline constexpr unsigned kWriteSucceeded = 0x82A;
inline constexpr unsigned kWriteProgress = 0x82B;
inline constexpr unsigned kWriteFailed = 0x82C;
inline constexpr unsigned kStatusTextId = 0x82D;
inline constexpr unsigned kStatusText = 0x82E;
inline constexpr unsigned kStationLabel = 0x830;
inline constexpr unsigned kInletRecordChanged = 0x833;  // gas-inlet grid to station pages
inline constexpr unsigned kInletGridRebuilt = 0x834;    // gas-inlet grid to station pages
}  // namespace VorneMsg

// The main window's one-second timers.
namespace VorneTimer {
inline constexpr int kSearch = 1;
inline constexpr int kRead = 2;
inline constexpr int kDownload = 3;
inline constexpr int kExport = 4;
inline constexpr int kWrite = 5;
}  // namespace VorneTimer

#pragma once

#include <QMainWindow>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "datalog/datalog_session_group.h"
#include "utils/kivrel/error_sink.h"
#include "utils/kivrel/log_setup.h"
#include "views/report_dialog_opener.h"
#include "views/view_factory.h"
#include "vornedlg/button_states.h"
#include "vornedlg/operation_hold.h"
#include "vornedlg/selected_device.h"
#include "vornedlg/ui_bridge.h"
#include "vornedlg/worker_pool.h"

class CommonCom;
class DatalogClearDevice;
class DatalogDeviceProvider;
class DatalogDownloadDevice;
class DeviceDirectory;
class DeviceLinkWatch;
class DownloadControl;
enum class DownloadReads;
class LinkStop;
class StationLogDevice;
struct DatalogTally;
struct ParseHandover;
class DeviceLinkFactory;
class DeviceSearch;
struct DeviceItemPlan;
struct DeviceRecord;
struct LinkAsk;
struct UDiskInfo;
class DeviceView;
class FirmwareUpgradeLauncher;
class ModelOperations;
class Product;
class Prompt;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class VorneViewHost;
class ViewHost;

// The program's main window: the device tree, the operation buttons, the twelve device views
// beside the tree and the four-pane status bar. Workers reach it only through Send; the core
// reports errors to it as its error sink.
class CVorneDlg : public QMainWindow, public ErrorSink {
  // The operations that live in files of their own.
  friend class ReadOperation;
  friend class WriteOperation;
  friend class FirmwareLaunch;
  friend class TemplateDispatch;

 public:
  // When the twelve views are built: with the window, or (the program's start) each when first
  // asked for and the rest right after the window's first paint, so that the window shows first.
  enum class ViewBuild { kAtOnce, kAfterFirstPaint };

  // logSetup may be null (tests without log files); prompt null uses Qt message boxes.
  explicit CVorneDlg(std::unique_ptr<LogSetup> logSetup, Prompt* prompt = nullptr,
                     QWidget* parent = nullptr, ViewBuild viewBuild = ViewBuild::kAtOnce);
  ~CVorneDlg() override;

  // Runs the handler of a private message (VorneMsg) on the user-interface thread and returns
  // its result when it is done; from any thread. Once the window is closing it returns 0 at
  // once without running anything. Texts and records passed by address in lParam need only
  // live until Send returns.
  std::intptr_t Send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  // ErrorSink, from any thread.
  void ShowError(int code, std::uint32_t value) override;
  void ShowInfo(int stringId) override;

  // The device I/O manager of every link.
  CommonCom& GetCommonCom() { return *commonCom_; }

  void UpdateButtons(int state, int mode);
  void SetStatusText(const QString& text);

  bool GetSelectedDevice(SelectedDevice& device);
  bool GetSelectedFamily(bool& inBootLoader, std::uint32_t& code, int& parentStationFamily,
                         std::uint32_t& channel);
  int GetParentStationFamily() const;

  // Adds a tree item. link is the full link index of a station or family-17 item, whose data
  // keeps only 4 bits of it.
  QTreeWidgetItem* InsertDeviceItem(QTreeWidgetItem* parent, const QString& label, std::uint32_t itemData,
                                    std::optional<std::uint32_t> link = std::nullopt);
  QTreeWidgetItem* RootItem() const { return root_; }

  // Built when first asked for (on the user-interface thread) unless built with the window.
  DeviceView* View(ViewSlot slot) const;
  // The view operation state of the view of a code; 5 for codes without such a view.
  int GetViewOperationState(std::uint32_t code) const;

  // Seams for the roads built on this window.
  void SetDeviceDirectory(DeviceDirectory* directory) { directory_ = directory; }
  void SetSysParaFlagReader(std::function<bool(std::string_view)> reader) { sysParaFlag_ = std::move(reader); }
  void SetModelOperations(ModelOperations* models) { models_ = models; }
  void SetFirmwareUpgradeLauncher(FirmwareUpgradeLauncher* launcher) { firmware_ = launcher; }
  WorkerPool& Workers() { return workers_; }
  Prompt& GetPrompt() { return *prompt_; }
  // The certificate and summary dialogs the views open; none until they are given.
  void SetReportDialogs(ReportDialogOpener* opener) { dialogOpener_ = opener != nullptr ? opener : programDialogs_.get(); }
  ReportDialogOpener& GetReportDialogs() { return *dialogOpener_; }
  // What the views are given to reach this window.
  ViewHost& Host();
  // Runs call on the user-interface thread and waits for it; false once the window is closing.
  bool CallOnUi(const std::function<void()>& call) { return bridge_.Call(call); }
  // True unless a worker outlived the bounded wait at exit; then the model objects it may
  // still use are not destroyed.
  bool WorkersJoined() const { return workersJoined_; }

  // Timers (VorneTimer ids): each ticks once a second and counts the elapsed seconds.
  void StartOperationTimer(int timerId);
  void StopOperationTimer(int timerId);
  void SetSearchLinkCount(int links) { linkCount_ = links; }
  void SetDownloadTotal(std::uint32_t total) { downloadTotal_ = total; }
  void OnTimer(int timerId);
  std::uint32_t ElapsedSeconds() const { return elapsedSeconds_; }

  void OnBnClickedAbout();
  // An operation holds the window from the press that started it until nothing of it runs.
  bool OperationHeld() const { return hold_.Held(); }
  // A view gave back its busy count, from any thread: the operation that held the window may
  // have ended.
  void NoteBusyLowered();
  // A view's own device operation, as its host offers it (ViewHost::Press, StartWorker, WatchHold).
  bool PressForView(const std::function<void()>& handler);
  bool StartViewWorker(std::function<void(std::stop_token)> body);
  bool StartReadingsWorker(std::function<void(std::stop_token)> body);
  std::shared_ptr<void> WatchHold(std::function<void(bool held)> changed);

  // Asks the selected instrument on a worker whether it is still the one its tree item was made
  // for (Verification codes); meanwhile the tree and the operation buttons are disabled and the
  // status pane asks to wait. then(verdict) runs on this thread afterwards with the controls
  // as they were, unless the window closes first.
  void VerifySelectedDeviceThen(std::function<void(std::uint8_t verdict)> then);
  // The firmware upgrade of a device in its boot loader, without verification; it ends as every
  // upgrade does (EndUpgrade).
  void OpenFirmwareUpgrade();
  // Every upgrade ends here, whoever opened it and however it ended. identifyAgain (the device
  // was listed in its boot loader, or the run left it half written): its link is identified
  // again and the device listed as it now answers; upgraded: the run ended in success, and the
  // status then calls it upgraded. Then the selected item offers what it is: one in its boot
  // loader Read, which opens its upgrade; one listed anew Read; otherwise application() (none:
  // Read).
  void EndUpgrade(bool identifyAgain, bool upgraded = false, std::function<void()> application = {});
  // Identifies the instrument on the selected item's link again on a worker, within the hold of
  // the press that upgraded it, and lists it as it now answers (what a Search would list); the
  // status says what the asking found, calling the instrument upgraded only when it was;
  // then(listedAnew) runs on this thread afterwards, unless the window closes first.
  void ListUpgradedAgainThen(bool upgraded, std::function<void(bool listedAnew)> then);
  // A probe of the selected device's own link; none for a device without one.
  std::optional<LinkAsk> SelectedLinkAsk() const;
  // On a worker: lets the device's products go, then identifies what answers on the probe's link
  // as a Search does; a stop ends the wait at once.
  static std::optional<DeviceRecord> IdentifyOnItsLink(const LinkAsk& ask, ModelOperations* models,
                                                       const std::vector<Product*>& letGo, std::stop_token stop);
  // Shows the selected device's view filled from its model object and sets the buttons.
  void ShowReadResult();
  // ---- log operations: Download Log, its parse worker, their end, Clear Log ----
  // The model roads give each family's download, clear and power off; without them the
  // buttons have nothing to run.
  void SetDatalogDeviceProvider(DatalogDeviceProvider* provider) { logDevices_ = provider; }
  // The buttons' presses: each starts an operation, or acts on the one that holds the window.
  void OnBnClickedDownloadLog();
  void OnBnClickedClearLog();
  void SetViewOperationState(std::uint32_t code, int state);
  // The model classes' progress callback, from any thread: (total, 0) starts the download
  // timer, (total, total) stops it.
  void StartDownloadTimer(std::uint32_t total, std::uint32_t done);
  void StopDownloadTimer();
  void OnOperationEnded();
  int BlockTries() const { return blockTries_; }

  // Search: the device list and the search workers over the device I/O manager. Installing one
  // makes its device list the window's directory. Tests give the manager their own links
  // (before any search): this makes a new manager and a new search.
  void InstallDeviceSearch(std::unique_ptr<DeviceSearch> search);
  void SetDeviceLinkFactory(std::shared_ptr<DeviceLinkFactory> factory);
  DeviceSearch& Search() { return *search_; }
  void RunSearch();
  // How long a Search waits for the workers still on the links to end.
  void SetSearchStopLimit(std::chrono::milliseconds limit) { stopSearchLimit_ = limit; }
  bool PostUDiskRecord(const UDiskInfo& disk);
  QString GetDriveLabel(char drive) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildRemainingViews() const;
  void KeepButtonsLastInFocusChain() const;
  void BuildStatusBar();
  void ApplyPaneWidths();
  // Narrows the tree pane when the shown view needs the room, else widens it to its widest
  // label, as far as the views keep most of the window. Queued, so that one search's many items
  // cost one fit.
  void QueueTreeFit();
  void FitTreeToLabels();
  int RoomForShownView() const;
  QPushButton* AddButton(int id, int captionId);
  void SizeButtonsForEveryCaption();
  QPushButton* Button(int id) const;
  void SetButtonCaption(int id, int captionId);
  void SetButtonTooltip(int id, int tooltipId);
  void ApplyPlan(const ButtonPlan& plan);
  // ---- one operation at a time ----
  // Runs a user's press of the control as an operation of its own; while another operation
  // holds the window, the press is refused unless it acts on that one (Pause, Resume, Stop, a
  // Search again after one gave up); either runs inside the press's hold. True when the handler
  // ran.
  bool Press(int control, const std::function<void()>& handler);
  bool ActOnHeldOperation(int control);
  void RefusePress();
  void OnTreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  // The running download or Read keeps its own controls (Pause, Resume, Stop) while it holds
  // the window; everything else that starts an operation is off.
  bool HeldOperationOffersControls() const;
  void OnHoldChanged(bool held);
  void ShowHold();
  // The operation that holds the window changes an instrument (a write, a clear, a power off, a
  // view's own device work): a close waits for its end instead of cutting it.
  void HoldChangesInstrument() { holdChangesInstrument_ = true; }
  // Only live readings hold the window: a new selection, Search and close end them instead of
  // being refused.
  bool HoldGivesWay() const;
  // Stops the workers of a hold that gives way and waits for them, each giving its instrument its
  // mode back; true when the hold gave way and is let go.
  bool EndGivingWayHold();
  void OnWorkersEnding(WorkerPool::Ending ending);
  ButtonContext BuildButtonContext();
  bool SysParaFlag(std::string_view name) const { return sysParaFlag_ && sysParaFlag_(name); }
  std::optional<std::uint32_t> ItemLink(const QTreeWidgetItem* item) const;
  bool FindDeviceProducts(SelectedDevice& device);
  void HideAllViews();
  void ShowView(ViewSlot slot);
  // Attaches the selected device's model objects to its view: the view's slot and the device's
  // own object; none when it has no view.
  std::optional<ViewSlot> AttachSelectedView(const SelectedDevice& device, Product*& product);
  // Hides and lets go every view that holds a model object of the record, as a Search does,
  // before the record's objects are freed.
  void DetachViewsOf(const DeviceRecord& record);
  void EndOfOperationStatus(int statusTextId);

  std::intptr_t Dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  // Handlers of the private messages.
  std::intptr_t OnResetViews();
  std::intptr_t OnProgress(std::uintptr_t percent);
  std::intptr_t OnSearchCompleted();
  std::intptr_t OnNoPortAvailable();
  std::intptr_t OnShowError(int code, std::intptr_t value);
  std::intptr_t OnSuspendButtons();
  std::intptr_t OnResumeButtons();
  std::intptr_t OnStatusTextId(std::uintptr_t beep, std::intptr_t textId);
  std::intptr_t OnStatusText(std::uintptr_t beep, std::intptr_t text);
  // The read, write, download, clear, export, search-report and USB-disk roads handle these.
  std::intptr_t OnOperationMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  // Search handlers (vorne_dlg_search.cpp).
  std::intptr_t OnDeviceFound(std::uintptr_t generation, std::intptr_t record);
  std::intptr_t OnDeviceNotFound(std::uintptr_t generation);
  std::intptr_t OnUDiskFound(std::intptr_t disk);
  std::intptr_t OnUDiskChanged(std::intptr_t disk);
  std::intptr_t OnUDiskRemoved(std::intptr_t disk);
  std::intptr_t OnStationLabel(std::uintptr_t item);
  void InsertFoundDevice(const DeviceRecord& record);
  // Sets what InsertDeviceItem gave a new item.
  void FillDeviceItem(QTreeWidgetItem& item, const QString& label, std::uint32_t itemData,
                      std::optional<std::uint32_t> link);
  void FillFoundDevice(QTreeWidgetItem& item, const DeviceRecord& record, const DeviceItemPlan& plan);
  // The top-level item the selection lies in, and the link of such an item.
  QTreeWidgetItem* SelectedTopItem() const;
  std::optional<std::uint32_t> TopItemLink(const QTreeWidgetItem& item) const;
  // Puts what answered on the link in place of its record and item, keeping the selection at
  // the same place; true when it did. Takes (or frees) found's model objects; nothing answered
  // leaves the link listed as it was.
  bool ListAgain(std::uint32_t link, std::optional<DeviceRecord>& found);
  void OfferAfterUpgrade(bool listedAnew, const std::function<void()>& application);
  // The selected device as a Search lists it: its view attached, unread, Read offered (Search and
  // the tree alone when nothing is selected).
  void OfferReadOfSelection();
  void GiveSearchBack();
  void ResetTree();

  void OnTvnSelchangedDeviceTree();
  void SelectFixedDetector(Product& fixed);
  void RefreshReadLogPages(std::uint32_t viewCode, DeviceView& view);
  void OnBnClickedSearch();
  void OnBnClickedRead();
  void OnBnClickedWrite();
  void OnBnClickedFirmwareUpgrade();
  void OnBnClickedSave();
  void OnBnClickedLoad();
  void OnClose();
  void StopWorkers();
  // Ends every link wait and waits, for a bounded time, for the workers that may still use the
  // links and model objects; true when none is left that could.
  bool EndLinkWorkers();

  // Log operations (vorne_dlg_download.cpp, vorne_dlg_log_end.cpp, vorne_dlg_clear_log.cpp).
  std::optional<std::intptr_t> OnLogOperationMessage(unsigned message, std::uintptr_t wParam);
  bool OnUi(const std::function<void()>& call) { return bridge_.Call(call); }
  // Runs next once the selected instrument proved to be the same; otherwise says why not.
  void VerifiedForLogOperationThen(std::function<void()> next);
  void DownloadLogPressed();
  // Pause or Resume of the download that holds the window; false when it offers neither.
  bool PauseOrResumeHeldDownload();
  void StartDownload(const SelectedDevice& device);
  void PauseDownload(std::uint32_t code);
  void ResumeDownload(std::uint32_t code);
  void PowerOff(const SelectedDevice& device);
  void EndPowerOff(const SelectedDevice& device, bool done, bool openFailed);
  void DownloadLogThread(std::stop_token stop, SelectedDevice device, std::shared_ptr<DownloadControl> control);
  // The download worker's part; the hand-over to the parse worker when older blocks remain.
  std::optional<ParseHandover> RunSessionDownload(std::stop_token stop,
                                                  const std::shared_ptr<DatalogDownloadDevice>& source,
                                                  const std::shared_ptr<DownloadControl>& control, DeviceView* view,
                                                  DeviceLinkWatch* links);
  void DatalogParseThread(std::stop_token stop, SelectedDevice device, std::shared_ptr<DatalogDownloadDevice> source,
                          std::shared_ptr<DownloadControl> control, ParseHandover handover, DeviceView* view,
                          std::shared_ptr<const void> waitHeld);
  void EndDownload(DownloadControl& control, unsigned message);
  void NoDatalogNotice(const DatalogDownloadDevice& source);
  // The datalog was not read whole: what was read is shown, and the end's status says why it is
  // partial and how much was read.
  enum class PartialEnd { kLost, kStopped, kUndecodable };
  void EndPartialDownload(DownloadControl& control, PartialEnd kind, const DatalogTally& tally);
  // Ends the operation once, with the note (made on the user-interface thread) as its status.
  void EndDownloadWithNote(DownloadControl& control, const std::function<QString()>& note, unsigned message);
  // After Stop: the instrument put back and its link closed, then the operation ends as stopped.
  void EndStoppedDownload(DatalogDownloadDevice& device, DownloadControl& control, DeviceLinkWatch* links,
                          const DatalogTally& tally);
  // The blocks' walk ended without Stop: in part when a block did not arrive (lost) or some were
  // skipped as undecodable, otherwise whole.
  void EndWalkedDownload(DownloadControl& control, const DatalogTally& tally, bool lost);
  // Stations (vorne_dlg_station_log.cpp).
  bool ChooseDownloadFolder();
  // What a download of the device reads: a station's test records or log files, else sessions.
  DownloadReads WhatDownloadReads(const SelectedDevice& device) const;
  void RunStationDownload(std::stop_token stop, const SelectedDevice& device, DownloadControl& control,
                          DeviceView* view);
  void DownloadStationLog(StationLogDevice& station, DeviceView& view, DownloadControl& control,
                          const std::function<bool()>& stopAsked);
  // Decodes the test records read into the station's entries and shows them.
  void ShowStationRecords(StationLogDevice& station, DeviceView& view);
  // A station's test log is read record by record: the bar shows the records read of the whole.
  void ShowRecordsRead(std::uint32_t total, std::uint32_t done);
  void DownloadStationEvents(DeviceView& view, DownloadControl& control);
  void StopDownload(std::uint32_t code);
  std::intptr_t OnDownloadStarted(std::uint32_t code);
  std::intptr_t OnDownloadParsing();
  std::intptr_t OnDownloadEnded();
  std::intptr_t OnDownloadFailed();
  void ShowDownloadEnd(bool completed);
  void EndMultiGasDownload(const SelectedDevice& device);
  void RestoreViewAfterLog(std::uint32_t code);
  // The self-closing notice that the instrument's firmware version check failed.
  void ShowFirmwareVersionMessage();
  std::intptr_t OnExportStarted(std::uint32_t total);
  std::intptr_t OnExportProgress(std::uint32_t done);
  std::intptr_t OnExportCompleted();
  void ClearLogPressed();
  // Stop of the download that holds the window; false when none offers it.
  bool StopHeldDownload();
  void ClearLogThread(SelectedDevice device);
  void RunClearLog(DatalogClearDevice& device, const DeviceLinkWatch* links);
  std::intptr_t OnClearStarted(std::uint32_t code);
  std::intptr_t OnClearEnded(int statusTextId);

  std::unique_ptr<Prompt> ownPrompt_;
  Prompt* prompt_ = nullptr;
  std::unique_ptr<ReportDialogOpener> programDialogs_;
  ReportDialogOpener* dialogOpener_ = nullptr;
  std::unique_ptr<VorneViewHost> viewHost_;
  std::unique_ptr<LogSetup> logSetup_;
  // Outlives the workers (declared before workers_); released, not destroyed, when a worker
  // outlived the bounded wait at exit.
  std::unique_ptr<CommonCom> commonCom_;
  // The device list with its model objects, owned by the search road.
  DeviceDirectory* directory_ = nullptr;
  std::function<bool(std::string_view)> sysParaFlag_;
  ModelOperations* models_ = nullptr;
  FirmwareUpgradeLauncher* firmware_ = nullptr;

  QTreeWidget* tree_ = nullptr;
  // Around the tree and around the eight operation buttons: an operation that holds the window
  // turns them off as a whole, whatever each control's own state.
  QWidget* treePane_ = nullptr;
  QWidget* operationBar_ = nullptr;
  // Set while the program itself changes the tree (cleared, an item removed): no user's selection.
  bool editingTree_ = false;
  QSplitter* splitter_ = nullptr;  // between the tree and the views
  bool treeFitQueued_ = false;
  QTreeWidgetItem* root_ = nullptr;
  QStackedWidget* viewArea_ = nullptr;
  QScrollArea* viewScroll_ = nullptr;  // around viewArea_
  mutable std::array<DeviceView*, kViewCount> views_{};
  // The station and the device each view was last given.
  std::array<std::array<const Product*, 2>, kViewCount> attached_{};
  bool viewsQueued_ = true;  // no views left to build after the first paint
  std::map<int, QPushButton*> buttons_;
  std::array<QLabel*, 4> panes_{};
  QProgressBar* progress_ = nullptr;
  std::array<QTimer*, 5> timers_{};

  // Enabled flags of the eight operation buttons saved by 0x80B.
  std::array<bool, 8> buttonSnapshot_{};
  std::uint32_t elapsedSeconds_ = 0;
  int linkCount_ = 0;
  std::uint32_t downloadTotal_ = 1;

  UiBridge bridge_;
  WorkerPool workers_;
  OperationHold hold_;
  // The views' watches on the hold; a dropped watch is forgotten at the next change.
  std::vector<std::weak_ptr<std::function<void(bool)>>> holdWatches_;
  bool closing_ = false;
  bool workersJoined_ = true;
  bool holdChangesInstrument_ = false;
  // What a refused press's text covered in the status, until something else is shown there.
  std::optional<QString> refusalCovered_;
  // A close came while such an operation held the window: it closes once the hold is let go.
  bool closeWhenFree_ = false;

  // Log operations.
  DatalogDeviceProvider* logDevices_ = nullptr;
  // The download that pause, resume and Stop act on (the download worker's, then the parse
  // worker's); kept after it ends, as the next start replaces it.
  std::shared_ptr<DownloadControl> download_;
  // Folder whose report files a family-7 station's Download Log lists.
  std::string downloadFolder_;
  // The view family code of the running log operation, recorded when it raised the busy
  // counter: its end lowers the counter once and acts on that view whatever is selected.
  std::optional<std::uint32_t> operationTarget_;
  int stopIndex_ = -1;
  DatalogSessionGroup savedSessionGroup_;
  // The status a partial download's end message shows instead of its usual text; empty else.
  QString downloadEndNote_;
  int blockTries_ = 5;
  std::uint32_t downloadSessionTotal_ = 0;
  // The bar shows records read rather than the time estimate of the download timer.
  bool downloadCountsRecords_ = false;
  std::uint32_t exportTotal_ = 0;
  std::unique_ptr<DeviceSearch> search_;
  bool stoppingSearch_ = false;
  // Old workers end within their link's next wait once their exit event is set.
  std::chrono::milliseconds stopSearchLimit_{10000};
  // The last Search gave up on workers that did not end: Search is offered while they hold.
  bool searchGaveUp_ = false;

  // The running Read's Stop, and what its button (Clear Log) showed before the Read.
  std::shared_ptr<LinkStop> readStop_;
  struct ButtonFace {
    QString caption;
    QString tip;
    bool shown = false;
  };
  ButtonFace clearFace_;
};

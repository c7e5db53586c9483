#include "vornedlg/vorne_dlg.h"

#include <glog/logging.h>

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include "controls/accessible_scroll_area.h"
#include "controls/elided_label.h"
#include "controls/wheel_focus_guard.h"
#include "utils/kivrel/busy_counter.h"
#include "utils/kivrel/kvcommon.h"
#include "utils/kivrel/log_setup.h"
#include "utils/tool/common_com.h"
#include "views/device_view.h"
#include "views/program_report_dialogs.h"
#include "views/queued_call.h"
#include "vornedlg/about_dlg.h"
#include "vornedlg/device_search.h"
#include "vornedlg/download_control.h"
#include "vornedlg/device_directory.h"
#include "vornedlg/error_text.h"
#include "vornedlg/firmware_upgrade_launcher.h"
#include "vornedlg/item_data.h"
#include "vornedlg/progress_estimate.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/read_operation.h"
#include "vornedlg/relay_sequence.h"
#include "vornedlg/ui_text.h"
#include "vornedlg/view_stack.h"
#include "vornedlg/vorne_app.h"
#include "vornedlg/vorne_ids.h"
#include "vornedlg/vorne_view_host.h"
#include "vornedlg/write_operation.h"

namespace {

constexpr int kTitleText = 673;
constexpr int kRootText = 128;
constexpr int kTextUpgrading = 203;
constexpr int kTextCloseDuringSessions = 7803;
constexpr int kTextCloseDuringTestRecords = 7853;
constexpr int kTextCloseDuringLogFiles = 7854;
// How long closing waits for a stopped download's worker to put the instrument back.
constexpr int kEndOfDownloadWaitMs = 15000;
constexpr int kTextWaitingForStop = 7852;
constexpr int kTextClosesAfterOperation = 7880;
constexpr int kTextLinkInUse = 7881;
constexpr int kTextOtherOperationRuns = 196;
constexpr int kTextCannotOpenStation = 659;
constexpr int kTextNoSubDevice = 660;
// Live readings end within an exchange and the one that gives the mode back, each bounded by
// the instrument's silence limit.
constexpr auto kGiveWayLimit = std::chrono::seconds(10);
// The control id a view's press goes by: no operation of the window's is acted on by it.
constexpr int kViewControl = -1;
constexpr int kTreeMinimumWidth = 180;
constexpr int kTreeStartWidth = 260;
constexpr int kTreeShareDivisor = 3;  // the tree widens itself to at most this share of the window
constexpr int kButtonMinimumHeight = 48;
constexpr QSize kViewAreaMinimum(480, 360);
constexpr QSize kStartSize(1280, 800);

QString IdName(int id) { return QString::number(id); }

// The close question names what the download would lose.
int CloseDuringDownloadText(DownloadReads reads) {
  switch (reads) {
    case DownloadReads::kTestRecords: return kTextCloseDuringTestRecords;
    case DownloadReads::kLogFiles: return kTextCloseDuringLogFiles;
    case DownloadReads::kSessions: break;
  }
  return kTextCloseDuringSessions;
}

}  // namespace

CVorneDlg::CVorneDlg(std::unique_ptr<LogSetup> logSetup, Prompt* prompt, QWidget* parent, ViewBuild viewBuild)
    : QMainWindow(parent),
      prompt_(prompt),
      logSetup_(std::move(logSetup)),
      commonCom_(std::make_unique<CommonCom>()),
      hold_([this](int finishing) { return workers_.Running() > finishing || BusyCounter().load() > 0; },
            [this](bool held) { OnHoldChanged(held); }) {
  workers_.SetEndingHook([this](WorkerPool::Ending ending) { OnWorkersEnding(ending); });
  // The link guard is the second guard: an operation it stopped says why, before the hold goes.
  workers_.SetRefusalHook([this] { bridge_.Call([this] { SetStatusText(UiText(kTextLinkInUse)); }); });
  if (prompt_ == nullptr) {
    ownPrompt_ = std::make_unique<QtPrompt>();
    prompt_ = ownPrompt_.get();
  }
  programDialogs_ = std::make_unique<ProgramReportDialogs>(*prompt_);
  dialogOpener_ = programDialogs_.get();
  viewHost_ = std::make_unique<VorneViewHost>(*this);
  LOG(INFO) << "Start V" << GetProductVersion();
  viewsQueued_ = viewBuild == ViewBuild::kAtOnce;
  BuildControls();
  InstallDeviceSearch(std::make_unique<DeviceSearch>(*commonCom_));
  qApp->installEventFilter(this);
  // One guard for the whole application, however many windows come and go.
  static WheelFocusGuard* const wheelGuard = [] {
    auto* guard = new WheelFocusGuard(qApp);
    qApp->installEventFilter(guard);
    return guard;
  }();
  static_cast<void>(wheelGuard);
  // Before a screen reader can ask the window: its scroll areas answer an index out of range.
  InstallAccessibleScrollAreas();
  SetErrorSink(this);
}

CVorneDlg::~CVorneDlg() {
  if (&GetErrorSink() == this) SetErrorSink(nullptr);
  qApp->removeEventFilter(this);
  if (!closing_) StopWorkers();
  search_->DetachWindow();  // after the bridge closed: no worker waits in Send any more
  for (DeviceView*& view : views_) {
    delete view;
    view = nullptr;
  }
  if (directory_ != nullptr && workersJoined_) directory_->FreeDeviceRecords();
  if (!workersJoined_) {
    LOG(WARNING) << "Keeping the device manager alive for workers that did not stop";
    static_cast<void>(commonCom_.release());
  }
  directory_ = nullptr;
  if (!workersJoined_) (void)search_.release();  // a worker still running may use it
  logSetup_.reset();
}

ViewHost& CVorneDlg::Host() { return *viewHost_; }

// ---- construction and layout ----

void CVorneDlg::BuildControls() {
  setWindowTitle(UiText(kTitleText));
  auto* central = new QWidget(this);
  auto* outer = new QHBoxLayout(central);
  // The user moves the border between tree and views to read long device labels whole.
  auto* splitter = new QSplitter(Qt::Horizontal, central);
  splitter->setChildrenCollapsible(false);
  outer->addWidget(splitter);
  splitter_ = splitter;

  treePane_ = new QWidget(splitter);
  auto* treeLayout = new QVBoxLayout(treePane_);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  tree_ = new QTreeWidget(treePane_);
  treeLayout->addWidget(tree_);
  tree_->setObjectName(IdName(VorneCtrl::kTree));
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setMinimumWidth(kTreeMinimumWidth);
  // A label wider than the tree loses its start, not the serial number or location that ends
  // it; the whole label is the item's tooltip.
  tree_->header()->setSectionResizeMode(QHeaderView::Stretch);
  tree_->setTextElideMode(Qt::ElideLeft);
  tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { OnTreeSelectionChanged(current, previous); });
  // New items and labels, and a branch opened, may need a wider pane.
  connect(tree_->model(), &QAbstractItemModel::rowsInserted, this, [this] { QueueTreeFit(); });
  connect(tree_->model(), &QAbstractItemModel::dataChanged, this, [this] { QueueTreeFit(); });
  connect(tree_, &QTreeWidget::itemExpanded, this, [this] { QueueTreeFit(); });

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  // A view narrower or lower than its own minimum would cut its values; it scrolls instead.
  viewScroll_ = new QScrollArea(right);
  viewScroll_->setFrameShape(QFrame::NoFrame);
  viewScroll_->setWidgetResizable(true);
  viewArea_ = new ViewStack;
  viewArea_->addWidget(new QWidget(viewArea_));  // page 0: no view shown; the views follow in slot order
  viewArea_->setCurrentIndex(0);
  viewScroll_->setWidget(viewArea_);
  if (viewsQueued_) BuildRemainingViews();
  // Room for a view's page even before the views' own layouts ask for more.
  viewScroll_->setMinimumSize(kViewAreaMinimum);
  rightLayout->addWidget(viewScroll_, 1);
  // Another view, or one whose least size changed, may need room from the tree or leave it some.
  connect(viewArea_, &QStackedWidget::currentChanged, this, [this] { QueueTreeFit(); });

  // The eight operation buttons sit in a bar of their own, so that an operation's hold turns
  // them off together; About stays usable whatever runs.
  auto* buttons = new QHBoxLayout;
  operationBar_ = new QWidget(right);
  auto* operationButtons = new QHBoxLayout(operationBar_);
  operationButtons->setContentsMargins(0, 0, 0, 0);
  const std::pair<int, int> captions[] = {
      {VorneCtrl::kSearch, 136},  {VorneCtrl::kRead, 482},     {VorneCtrl::kWrite, 483},
      {VorneCtrl::kFirmwareUpgrade, 484}, {VorneCtrl::kDownload, 485}, {VorneCtrl::kClear, 486},
      {VorneCtrl::kSave, 488},    {VorneCtrl::kLoad, 489},
  };
  for (const auto& [id, caption] : captions) operationButtons->addWidget(AddButton(id, caption), 1);
  buttons->addWidget(operationBar_, static_cast<int>(std::size(captions)));
  buttons->addWidget(AddButton(VorneCtrl::kAbout, 102), 1);
  SizeButtonsForEveryCaption();
  rightLayout->addLayout(buttons);
  splitter->addWidget(treePane_);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({kTreeStartWidth, kTreeStartWidth * 4});
  setCentralWidget(central);

  const std::pair<int, void (CVorneDlg::*)()> presses[] = {
      {VorneCtrl::kSearch, &CVorneDlg::OnBnClickedSearch}, {VorneCtrl::kRead, &CVorneDlg::OnBnClickedRead},
      {VorneCtrl::kWrite, &CVorneDlg::OnBnClickedWrite},   {VorneCtrl::kFirmwareUpgrade, &CVorneDlg::OnBnClickedFirmwareUpgrade},
      {VorneCtrl::kSave, &CVorneDlg::OnBnClickedSave},     {VorneCtrl::kLoad, &CVorneDlg::OnBnClickedLoad},
  };
  // Each lambda takes a copy of the pair: clang 14 cannot capture a structured binding.
  for (const auto& press : presses) {
    connect(Button(press.first), &QPushButton::clicked, this,
            [this, press] { Press(press.first, [this, handler = press.second] { (this->*handler)(); }); });
  }
  connect(Button(VorneCtrl::kAbout), &QPushButton::clicked, this, [this] { OnBnClickedAbout(); });
  connect(Button(VorneCtrl::kDownload), &QPushButton::clicked, this, [this] { OnBnClickedDownloadLog(); });
  connect(Button(VorneCtrl::kClear), &QPushButton::clicked, this, [this] { OnBnClickedClearLog(); });

  UpdateButtons(-1, 1);
  root_ = InsertDeviceItem(nullptr, UiText(kRootText), 0);
  Button(VorneCtrl::kSearch)->setEnabled(true);

  BuildStatusBar();
  for (int i = 0; i < static_cast<int>(timers_.size()); ++i) {
    timers_[i] = new QTimer(this);
    timers_[i]->setInterval(1000);
    const int timerId = i + 1;
    connect(timers_[i], &QTimer::timeout, this, [this, timerId] { OnTimer(timerId); });
  }
  resize(kStartSize);
}

DeviceView* CVorneDlg::View(ViewSlot slot) const {
  const auto index = static_cast<std::size_t>(slot);
  if (views_[index] == nullptr) {
    DeviceView* view = CreateDeviceView(slot, viewArea_);
    view->SetHost(viewHost_.get());
    const auto before = static_cast<int>(std::count_if(views_.begin(), views_.begin() + static_cast<std::ptrdiff_t>(index),
                                                       [](const DeviceView* built) { return built != nullptr; }));
    viewArea_->insertWidget(1 + before, view);
    views_[index] = view;
    if (!buttons_.empty()) KeepButtonsLastInFocusChain();
  }
  return views_[index];
}

// Tab goes from a view's last control to the buttons, as it does for views built with the window.
void CVorneDlg::KeepButtonsLastInFocusChain() const {
  QWidget* last = nullptr;
  for (QWidget* at = nextInFocusChain(); at != this; at = at->nextInFocusChain()) {
    if ((at->focusPolicy() & Qt::TabFocus) != 0 && viewArea_->isAncestorOf(at)) last = at;
  }
  for (const int id : VorneCtrl::kAllButtons) {
    if (last != nullptr) setTabOrder(last, Button(id));
    last = Button(id);
  }
}

void CVorneDlg::BuildRemainingViews() const {
  for (int i = 0; i < kViewCount; ++i) View(static_cast<ViewSlot>(i));
}

QPushButton* CVorneDlg::AddButton(int id, int captionId) {
  auto* button = new QPushButton(UiText(captionId), this);
  button->setObjectName(IdName(id));
  button->setAutoDefault(false);
  // A hidden button keeps its place, so that the others never move.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  policy.setRetainSizeWhenHidden(true);
  button->setSizePolicy(policy);
  buttons_[id] = button;
  return button;
}

// Every button is as wide and as high as the largest caption any of them can show, so that a
// caption that changes with the selection or an operation neither clips nor moves anything.
void CVorneDlg::SizeButtonsForEveryCaption() {
  static constexpr int kCaptions[] = {136, 482, 483, 484, 485, 486, 488, 489, 102, ButtonText::kDownloadLog,
                                      ButtonText::kDownloadLogAndEvent, ButtonText::kPauseDownload,
                                      ButtonText::kStopDownload, ButtonText::kResumeDownload, 144, 145, 7804};
  QPushButton* sample = Button(VorneCtrl::kSearch);
  const QString original = sample->text();
  QSize largest(0, 0);
  for (const int id : kCaptions) {
    sample->setText(UiText(id));
    largest = largest.expandedTo(sample->sizeHint());
  }
  sample->setText(original);
  const int height = std::max(largest.height(), kButtonMinimumHeight);
  for (const int id : VorneCtrl::kAllButtons) {
    Button(id)->setMinimumSize(largest.width(), height);
    Button(id)->setMaximumHeight(height);
  }
}

// From the window's own list: a view may well have a control of the same id.
QPushButton* CVorneDlg::Button(int id) const {
  const auto found = buttons_.find(id);
  return found != buttons_.end() ? found->second : nullptr;
}

void CVorneDlg::SetButtonCaption(int id, int captionId) { Button(id)->setText(UiText(captionId)); }

void CVorneDlg::SetButtonTooltip(int id, int tooltipId) { Button(id)->setToolTip(UiText(tooltipId)); }

void CVorneDlg::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(IdName(VorneCtrl::kStatusBar));
  bar->setSizeGripEnabled(false);
  // The panes' widths are nominal, as the window's width gives them; they must not in turn
  // hold the window wider than that.
  bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
  const int paneIds[] = {VorneCtrl::kPaneVersion, VorneCtrl::kPaneProgress, VorneCtrl::kPaneSeconds,
                         VorneCtrl::kPaneStatus};
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    panes_[i] = i == 3 ? new ElidedLabel(bar) : new QLabel(bar);
    panes_[i]->setObjectName(IdName(paneIds[i]));
    panes_[i]->setFrameShape(QFrame::Panel);
    panes_[i]->setFrameShadow(QFrame::Sunken);
    bar->addWidget(panes_[i], i == 0 ? 1 : 0);  // the version pane takes what is left
  }
  panes_[0]->setText(QString::fromStdString(GetProductVersion()));

  auto* progressLayout = new QHBoxLayout(panes_[1]);
  progressLayout->setContentsMargins(1, 1, 1, 1);
  progress_ = new QProgressBar(panes_[1]);
  progress_->setObjectName(IdName(VorneCtrl::kProgressBar));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progressLayout->addWidget(progress_);
  progress_->hide();
  ApplyPaneWidths();
}

void CVorneDlg::ApplyPaneWidths() {
  const std::array<int, 4> widths = StatusPaneWidths(width());
  panes_[0]->setMinimumWidth(widths[0]);
  for (std::size_t i = 1; i < panes_.size(); ++i) panes_[i]->setFixedWidth(std::max(widths[i], 0));
}

void CVorneDlg::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ApplyPaneWidths();
  QueueTreeFit();  // a wider window may have room for labels cut so far
}

void CVorneDlg::QueueTreeFit() {
  if (treeFitQueued_) return;
  treeFitQueued_ = true;
  QMetaObject::invokeMethod(this, [this] { FitTreeToLabels(); }, Qt::QueuedConnection);
}

void CVorneDlg::FitTreeToLabels() {
  treeFitQueued_ = false;
  const QList<int> sizes = splitter_->sizes();
  if (sizes.size() != 2) return;
  // The widest label with its indentation and icon, the frame, and a vertical scroll bar when
  // the items need one.
  int wanted = static_cast<const QAbstractItemView*>(tree_)->sizeHintForColumn(0) + 2 * tree_->frameWidth();
  if (tree_->verticalScrollBar()->isVisible()) wanted += tree_->verticalScrollBar()->sizeHint().width();
  // The view shown, where the work is, keeps the room its controls need: the tree gives way,
  // down to its own least width, and its labels elide. Otherwise the tree widens to its labels
  // up to a share of the window, and is never narrowed below what the user made it.
  const int total = sizes[0] + sizes[1];
  const int viewRoom = total - RoomForShownView();
  int width = sizes[0];
  if (width > viewRoom) {
    width = std::max(viewRoom, tree_->minimumWidth());
  } else {
    width = std::max(width, std::min({wanted, total / kTreeShareDivisor, viewRoom}));
  }
  if (width != sizes[0]) splitter_->setSizes({width, total - width});
}

// The width the views' side needs: the shown view's least width, with a vertical scroll bar
// when the view is higher than the area, and at least the side's own least width.
int CVorneDlg::RoomForShownView() const {
  const QSize least = viewArea_->minimumSizeHint();
  int room = least.width() + 2 * viewScroll_->frameWidth();
  if (least.height() > viewScroll_->viewport()->height()) {
    room += viewScroll_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, viewScroll_);
  }
  return std::max(room, splitter_->widget(1)->minimumSizeHint().width());
}

// Enter and Escape reach the control with the focus first (a cell editor, an edit that acts on
// Enter). Only when no control took them do they come to a page built as a dialog, which would
// then close or press its default button: they stop there, and never reach the main window.
bool CVorneDlg::eventFilter(QObject* watched, QEvent* event) {
  // The views the user has not asked for yet are built once the first paint is on the screen
  // and what came in meanwhile is handled: two turns of the event loop later.
  if (watched == viewArea_ && event->type() == QEvent::LayoutRequest) QueueTreeFit();
  if (!viewsQueued_ && watched == this && event->type() == QEvent::Paint) {
    viewsQueued_ = true;
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { BuildRemainingViews(); }); });
  }
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool enterOrEscape = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    if (enterOrEscape && widget != nullptr && widget->window() == this &&
        (widget == this || (qobject_cast<QDialog*>(widget) != nullptr && !widget->isWindow()))) {
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CVorneDlg::closeEvent(QCloseEvent* event) {
  // An instrument half written is worse than a late exit.
  if (firmware_ != nullptr && firmware_->IsUpgrading()) {
    prompt_->ShowMessage(this, UiText(kTextUpgrading), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
    event->ignore();
    return;
  }
  // A question still open (a close asked for by a signal) is answered as Cancel; the operation
  // that asked it may then end, and the close comes back once the question has returned.
  if (prompt_->CancelOpen()) {
    event->ignore();
    PostQueuedCall(this, [this] { close(); });
    return;
  }
  // Closing would drop the sessions read so far: the user chooses to keep downloading, or to
  // stop and keep them on the page.
  if (download_ != nullptr && !download_->IsEnded() && !download_->IsCancelled()) {
    event->ignore();
    const auto answer = prompt_->ShowMessage(this, UiText(CloseDuringDownloadText(download_->Reads())),
                                             Prompt::Icon::kQuestion, Prompt::Buttons::kYesNo);
    if (answer == Prompt::Answer::kYes && download_ != nullptr && !download_->IsEnded()) {
      StopDownload(download_->ViewCode());
    }
    return;
  }
  // A stopped download's worker still puts the instrument back over the link (download mode
  // left), or ends the record it is reading, and the end step then turns a detector's encrypted
  // transfer off: the link closes after that, and the status says what the close waits for.
  if (download_ != nullptr && download_->IsCancelled()) {
    if (workers_.Running() > 0) SetStatusText(UiText(kTextWaitingForStop));
    QElapsedTimer waited;
    waited.start();
    QTimer tick;  // wakes the wait below to look at the workers again
    tick.start(20);
    while (workers_.Running() > 0 && waited.elapsed() < kEndOfDownloadWaitMs) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
  }
  EndGivingWayHold();
  // Cutting a write half way would leave the instrument partly written: the close waits for the
  // operation's end and its end text. Workers that end on a stop (a verification whose operation
  // has not begun) are asked to.
  if (hold_.Held() && holdChangesInstrument_) {
    event->ignore();
    if (!std::exchange(closeWhenFree_, true)) {
      LOG(INFO) << "the close waits for the running operation to end";
      workers_.RequestStop();
    }
    SetStatusText(UiText(kTextClosesAfterOperation));
    return;
  }
  OnClose();
  event->accept();
}

// Refuses the workers' messages first, so that none of them waits for this thread while it
// waits for them.
void CVorneDlg::OnClose() {
  if (closing_) return;
  closing_ = true;
  LOG(INFO) << "Exit V" << GetProductVersion();
  for (QTimer* timer : timers_) timer->stop();
  StopWorkers();
}

void CVorneDlg::StopWorkers() {
  bridge_.Close();
  commonCom_->StopAll();  // ends every link wait, so workers reach their stop checks
  workersJoined_ = workers_.StopAndJoin();
}

void CVorneDlg::ShowError(int code, std::uint32_t value) {
  Send(VorneMsg::kShowError, static_cast<std::uintptr_t>(code), static_cast<std::intptr_t>(value));
}

void CVorneDlg::ShowInfo(int stringId) {
  bridge_.Call([&] { prompt_->ShowMessage(this, UiText(stringId), Prompt::Icon::kInformation, Prompt::Buttons::kOk); });
}

void CVorneDlg::OnBnClickedAbout() {
  CAboutDlg about;
  prompt_->RunModal(about);
}

// ---- messages ----

std::intptr_t CVorneDlg::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::intptr_t result = 0;
  bridge_.Call([&] { result = Dispatch(message, wParam, lParam); });
  return result;
}

std::intptr_t CVorneDlg::Dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  namespace M = VorneMsg;
  switch (message) {
    case M::kResetViews: return OnResetViews();
    case M::kSearchProgress:
    case M::kReadProgress:
    case M::kDownloadProgress:
    case M::kWriteProgress: return OnProgress(wParam);
    case M::kSearchCompleted: return OnSearchCompleted();
    case M::kNoPortAvailable: return OnNoPortAvailable();
    case M::kShowError: return OnShowError(static_cast<int>(wParam), lParam);
    case M::kSuspendButtons: return OnSuspendButtons();
    case M::kResumeButtons: return OnResumeButtons();
    case M::kStatusTextId: return OnStatusTextId(wParam, lParam);
    case M::kStatusText: return OnStatusText(wParam, lParam);
    default: return OnOperationMessage(message, wParam, lParam);
  }
}

std::intptr_t CVorneDlg::OnOperationMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  namespace M = VorneMsg;
  if (const auto result = OnLogOperationMessage(message, wParam)) return *result;
  switch (message) {
    case M::kReadStarted: return ReadOperation(*this).OnReadStarted();
    case M::kReadSucceeded: return ReadOperation(*this).OnReadSucceeded();
    case M::kReadFailed: return ReadOperation(*this).OnReadFailed(wParam);
    case M::kWriteSucceeded: return WriteOperation(*this).OnWriteSucceeded(wParam, lParam);
    case M::kWriteFailed: return WriteOperation(*this).OnWriteFailed(lParam);
    case M::kDeviceFound: return OnDeviceFound(wParam, lParam);
    case M::kDeviceNotFound: return OnDeviceNotFound(wParam);
    case M::kUDiskFound: return OnUDiskFound(lParam);
    case M::kUDiskChanged: return OnUDiskChanged(lParam);
    case M::kUDiskRemoved: return OnUDiskRemoved(lParam);
    case M::kStationLabel: return OnStationLabel(wParam);
    default: return 0;
  }
}

std::intptr_t CVorneDlg::OnResetViews() {
  GetCommonUtils().SetCurrentOperation(CommonUtils::kNoOperation);
  UpdateButtons(-1, 1);
  HideAllViews();
  // The pages' own link users stop first and give their instrument its mode back.
  for (int i = 0; i < kViewCount; ++i) View(static_cast<ViewSlot>(i))->ResetProducts();
  attached_ = {};
  View(ViewSlot::kGX920UDisk)->ClearView();
  if (!EndLinkWorkers()) return 1;  // the records stay with the workers that did not end
  if (directory_ != nullptr) directory_->FreeDeviceRecords();
  SetStatusText(UiText(137));
  progress_->setValue(0);
  progress_->show();
  return 0;
}

std::intptr_t CVorneDlg::OnProgress(std::uintptr_t percent) {
  progress_->setValue(static_cast<int>(percent & 0xFF));
  return 0;
}

void CVorneDlg::EndOfOperationStatus(int statusTextId) {
  elapsedSeconds_ = 0;
  progress_->hide();
  panes_[1]->clear();
  panes_[2]->clear();
  SetStatusText(UiText(statusTextId));
}

std::intptr_t CVorneDlg::OnSearchCompleted() {
  StopOperationTimer(VorneTimer::kSearch);
  EndOfOperationStatus(138);
  return 0;
}

std::intptr_t CVorneDlg::OnNoPortAvailable() {
  StopOperationTimer(VorneTimer::kSearch);
  EndOfOperationStatus(803);
  UpdateButtons(GetCommonUtils().CurrentOperation(), 1);
  return 0;
}

std::intptr_t CVorneDlg::OnShowError(int code, std::intptr_t value) {
  SetStatusText(QString::fromStdString(
      ErrorTextForCode(code, value, [](int id) { return UiText(id).toStdString(); })));
  return 0;
}

std::intptr_t CVorneDlg::OnStatusTextId(std::uintptr_t beep, std::intptr_t textId) {
  SetStatusText(UiText(static_cast<int>(textId)));
  if (beep == 0) QApplication::beep();
  return 0;
}

std::intptr_t CVorneDlg::OnStatusText(std::uintptr_t beep, std::intptr_t text) {
  const auto* utf8 = reinterpret_cast<const char*>(text);
  SetStatusText(utf8 != nullptr ? QString::fromUtf8(utf8) : QString());
  if (beep == 0) QApplication::beep();
  return 0;
}

// A text longer than the pane ends in an ellipsis; its tooltip shows it whole.
void CVorneDlg::SetStatusText(const QString& text) {
  refusalCovered_.reset();
  panes_[3]->setText(text);
  panes_[3]->setToolTip(text);
}

// ---- timers ----

void CVorneDlg::StartOperationTimer(int timerId) {
  if (timerId >= 1 && timerId <= static_cast<int>(timers_.size())) timers_[timerId - 1]->start();
}

void CVorneDlg::StopOperationTimer(int timerId) {
  if (timerId >= 1 && timerId <= static_cast<int>(timers_.size())) timers_[timerId - 1]->stop();
}

void CVorneDlg::OnTimer(int timerId) {
  static constexpr unsigned kProgressMessage[] = {0, VorneMsg::kSearchProgress, VorneMsg::kReadProgress,
                                                  VorneMsg::kDownloadProgress, 0, VorneMsg::kWriteProgress};
  const bool counted = timerId == VorneTimer::kDownload && downloadCountsRecords_;
  if (const auto percent = TimerPercent(timerId, elapsedSeconds_, linkCount_, downloadTotal_); percent && !counted) {
    Dispatch(kProgressMessage[timerId], *percent, 0);
  }
  panes_[2]->setText(QString::fromStdString(ElapsedSecondsText(elapsedSeconds_, UiText(131).toStdString())));
  ++elapsedSeconds_;
}

// ---- buttons ----

void CVorneDlg::UpdateButtons(int state, int mode) { ApplyPlan(PlanButtons(state, mode, BuildButtonContext())); }

ButtonContext CVorneDlg::BuildButtonContext() {
  ButtonContext context;
  context.busyCounter = BusyCounter().load();
  SelectedDevice device;
  context.hasDevice = GetSelectedDevice(device);
  if (!context.hasDevice) return context;
  context.viewCode = device.viewCode;
  context.parentStationFamily = device.parentStationFamily;
  context.gx600Serial = SysParaFlag("GX600Serial");
  context.gx920IntraMode = SysParaFlag("GX920IntraMode");
  context.gx900RecordFlag = SysParaFlag("GX900_V7.6_RecordFlag");
  if (directory_ != nullptr) {
    if (const Product* pid = View(ViewSlot::kGX680)->GetProduct()) context.pidInstrumentId = directory_->InstrumentId(*pid);
    if (const Product* multi = View(ViewSlot::kGX900)->GetProduct()) context.multiGas = directory_->MultiGasFactsOf(*multi);
  }
  return context;
}

void CVorneDlg::ApplyPlan(const ButtonPlan& plan) {
  static constexpr int kIds[] = {VorneCtrl::kTree,  VorneCtrl::kSearch, VorneCtrl::kRead,
                                 VorneCtrl::kWrite, VorneCtrl::kLoad,   VorneCtrl::kSave,
                                 VorneCtrl::kFirmwareUpgrade, VorneCtrl::kDownload, VorneCtrl::kClear};
  for (std::size_t i = 0; i < plan.controls.size(); ++i) {
    const ControlChange& change = plan.controls[i];
    QWidget* control = i == 0 ? static_cast<QWidget*>(tree_) : Button(kIds[i]);
    if (change.enabled) control->setEnabled(*change.enabled);
    if (change.shown) control->setVisible(*change.shown);
    if (change.captionId) SetButtonCaption(kIds[i], *change.captionId);
    if (change.tooltipId) SetButtonTooltip(kIds[i], *change.tooltipId);
  }
  ShowHold();  // the plan may have started or ended a download's own controls
}

// ---- one operation at a time ----

bool CVorneDlg::Press(int control, const std::function<void()>& handler) {
  if (closing_ || closeWhenFree_) return false;
  const bool actsOnHeld = hold_.Held() && !(control == VorneCtrl::kSearch && EndGivingWayHold());
  {
    // What the press runs holds the window until it returns, an act on the held operation too:
    // a Search again after it gave up stays held when the workers it gave up on end meanwhile.
    const OperationHold::Scope scope(hold_);
    if (!actsOnHeld) {
      handler();
    } else if (!ActOnHeldOperation(control)) {
      RefusePress();
    }
  }
  if (hold_.Held()) ShowHold();  // live readings the press started leave the tree on
  return !actsOnHeld;
}

// A view's control acts on no operation of the window's: while one holds, it is refused.
bool CVorneDlg::PressForView(const std::function<void()>& handler) {
  return Press(kViewControl, [this, &handler] {
    HoldChangesInstrument();
    handler();
  });
}

bool CVorneDlg::StartViewWorker(std::function<void(std::stop_token)> body) {
  return !closing_ && workers_.Start(std::move(body));
}

// A docked instrument's readings reach it through its station, as its other operations do.
bool CVorneDlg::StartReadingsWorker(std::function<void(std::stop_token)> body) {
  if (closing_) return false;
  SelectedDevice device;
  if (models_ != nullptr && GetSelectedDevice(device) && device.parentStationFamily != 0 && device.station != nullptr) {
    body = [this, models = models_, station = device.station, channel = device.channel,
            readings = std::move(body)](std::stop_token stop) {
      const RelayOutcome outcome =
          RunWorkerThroughStation(*models, *station, channel, RelayAccept::kNonZero, stop, readings);
      if (!outcome.switched) Send(VorneMsg::kStatusTextId, 1, outcome.opened ? kTextNoSubDevice : kTextCannotOpenStation);
    };
  }
  return workers_.Start(std::move(body), WorkerPool::Kind::kGivesWay);
}

std::shared_ptr<void> CVorneDlg::WatchHold(std::function<void(bool held)> changed) {
  auto watch = std::make_shared<std::function<void(bool)>>(std::move(changed));
  holdWatches_.push_back(watch);
  return watch;
}

bool CVorneDlg::ActOnHeldOperation(int control) {
  switch (control) {
    case VorneCtrl::kSearch:
      if (!searchGaveUp_) return false;
      OnBnClickedSearch();
      return true;
    case VorneCtrl::kDownload: return PauseOrResumeHeldDownload();
    case VorneCtrl::kClear: return ReadOperation(*this).StopRunningRead() || StopHeldDownload();
    default: return false;
  }
}

// The refusal stands in the status only while the operation runs: what it covered comes back
// with the controls, unless the operation has said something since.
void CVorneDlg::RefusePress() {
  LOG(INFO) << "A press was refused: another operation runs";
  const QString refused = UiText(kTextOtherOperationRuns);
  const QString shown = panes_[3]->text();
  if (shown == refused) return;
  SetStatusText(refused);
  refusalCovered_ = shown;
}

void CVorneDlg::OnTreeSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  // The held operation acts on the item selected when it began: another one stays unselected.
  if (hold_.Held() && !editingTree_ && current != nullptr && !EndGivingWayHold()) {
    const QSignalBlocker blocker(tree_);
    tree_->setCurrentItem(previous);
    RefusePress();
    return;
  }
  if (hold_.Held()) {
    OnTvnSelchangedDeviceTree();
    return;
  }
  const OperationHold::Scope scope(hold_);
  OnTvnSelchangedDeviceTree();
}

// A download offers its own once its worker's start message has planned them.
bool CVorneDlg::HeldOperationOffersControls() const {
  const bool downloadRuns =
      download_ != nullptr && !download_->IsEnded() && operationTarget_ == download_->ViewCode();
  return downloadRuns || readStop_ != nullptr || searchGaveUp_;
}

void CVorneDlg::OnHoldChanged(bool held) {
  if (!held) {
    holdChangesInstrument_ = false;
    searchGaveUp_ = false;
    if (const std::optional<QString> covered = std::exchange(refusalCovered_, std::nullopt)) SetStatusText(*covered);
    if (std::exchange(closeWhenFree_, false)) PostQueuedCall(this, [this] { close(); });
  }
  ShowHold();
}

void CVorneDlg::ShowHold() {
  if (treePane_ == nullptr || operationBar_ == nullptr) return;
  treePane_->setEnabled(!hold_.Held() || HoldGivesWay());
  operationBar_->setEnabled(!hold_.Held() || HeldOperationOffersControls());
  std::erase_if(holdWatches_, [](const auto& watch) { return watch.expired(); });
  // A watch may add or drop watches: tell the ones alive now, from a copy.
  const auto watches = holdWatches_;
  for (const auto& weak : watches) {
    if (const auto watch = weak.lock()) (*watch)(hold_.Held());
  }
}

bool CVorneDlg::HoldGivesWay() const {
  return hold_.Held() && !hold_.Pressing() && BusyCounter().load() == 0 && workers_.OnlyGivingWay();
}

bool CVorneDlg::EndGivingWayHold() {
  if (!HoldGivesWay()) return false;
  const bool ended = workers_.StopRunning(
      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20); }, kGiveWayLimit,
      [this](std::thread::id worker) { return bridge_.IsRunningCallOf(worker); });
  hold_.Settle();
  return ended && !hold_.Held();
}

// The last worker's end is settled before it stops counting as running, so that whoever sees no
// worker running finds the window free; the end of all is settled again once it is posted, for
// the workers that ended together.
void CVorneDlg::OnWorkersEnding(WorkerPool::Ending ending) {
  if (ending == WorkerPool::Ending::kLastEnding) {
    bridge_.Call([this] { hold_.Settle(1); });
  } else {
    PostQueuedCall(this, [this] { hold_.Settle(); });
  }
}

// From any thread: a disk loader gives the count back from its own.
void CVorneDlg::NoteBusyLowered() { PostQueuedCall(this, [this] { hold_.Settle(); }); }

std::intptr_t CVorneDlg::OnSuspendButtons() {
  for (std::size_t i = 0; i < VorneCtrl::kOperationButtons.size(); ++i) {
    QPushButton* button = Button(VorneCtrl::kOperationButtons[i]);
    buttonSnapshot_[i] = button->isEnabledTo(operationBar_);
    button->setEnabled(false);
  }
  return 1;
}

std::intptr_t CVorneDlg::OnResumeButtons() {
  bool inBootLoader = false;
  std::uint32_t code = 0, channel = 0;
  int parentFamily = 0;
  if (GetSelectedFamily(inBootLoader, code, parentFamily, channel)) {
    const int state = GetViewOperationState(code);
    if (state == 1 || state == 3) return 0;  // the view's own download runs
  }
  for (std::size_t i = 0; i < VorneCtrl::kOperationButtons.size(); ++i) {
    if (!buttonSnapshot_[i]) continue;
    const int id = VorneCtrl::kOperationButtons[i];
    Button(id)->setEnabled(id != VorneCtrl::kFirmwareUpgrade || GetParentStationFamily() != 12);
  }
  return 0;
}

int CVorneDlg::GetViewOperationState(std::uint32_t code) const {
  const auto slot = ViewSlotForCode(code);
  return slot ? View(*slot)->GetDatalogOption() : 5;
}

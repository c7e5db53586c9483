/*
 * Runs a firmware upgrade from a dialog: the user picks a package file, the code checks that it
 * holds firmware for the attached product, and a worker thread then writes it. The worker never
 * touches widgets; its progress, names, questions and final result pass through a sink and a
 * bridge that run them on the user-interface thread. busy_ marks the time from the start of the
 * worker until its result has been shown, and Browse, Upgrade and closing are refused meanwhile.
 * The end of a run and a rejected package share one path, which shows a message and then accepts
 * the dialog.
 */
#include "views/dlg_firmware_upgrade.h"

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "model/firmware/upgrade_run_sink.h"
#include "model/firmware/upgrade_thread.h"
#include "model/fixed/fixed_held_question.h"
#include "model/fixed/fixed_settings_store.h"
#include "model/product/product.h"
#include "platform/legacy_code_page.h"
#include "platform/sleeper.h"
#include "protocol/fmunpackager.h"
#include "protocol/instrument_id.h"
#include "utils/kivrel/settings_store.h"
#include "views/dialog_keys.h"
#include "views/form_widgets.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kTextTitle = 392;
constexpr int kTextBrowse = 393;
constexpr int kTextUpgrade = 394;
constexpr int kTextModel = 395;
constexpr int kTextVersion = 396;
constexpr int kTextInBootloader = 179;
constexpr int kTextNotForDevice = 200;
constexpr int kTextCannotOpen = 202;
constexpr int kTextBusy = 203;
constexpr int kTextSensorSlot = 234;
constexpr int kTextFailed = 228;
constexpr int kTextHeldFrom = 7900;
constexpr int kTextIsThatDetector = 7901;
constexpr int kMinimumPaneWidth = 100;
// Template 132's size in dialog units, as pixels at 96 dpi: only a minimum.
constexpr int kMinimumWidth = 420;

// For text in the configured legacy code page, such as product names, serial numbers and versions.
// Paths and the worker's result text are already UTF-8 and must not pass through here.
QString FromLegacy(const std::string& text) {
  return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text));
}

// The first result bit that names the outcome, its text and style.
struct BitMessage {
  std::uint16_t bit;
  int textId;
  int style;
};
// The order decides when several bits are set, since MessageFor stops at the first match. Code
// 0x0840 meets 0x0800 before 0x0040 and so gives kTextNotForDevice as information, not text 211 as
// a warning.
constexpr BitMessage kBitMessages[] = {
    {0x0001, 214, CDlgFirmwareUpgrade::kStyleWarning},
    {0x0002, 219, CDlgFirmwareUpgrade::kStyleWarning},
    {0x0004, 215, CDlgFirmwareUpgrade::kStyleInformation},
    {0x0008, 213, CDlgFirmwareUpgrade::kStyleInformation},
    {0x0010, 216, CDlgFirmwareUpgrade::kStyleWarning},
    {0x0020, 213, CDlgFirmwareUpgrade::kStyleInformation},
    // Without a text of the worker a product the package does not list is no success.
    {0x0800, kTextNotForDevice, CDlgFirmwareUpgrade::kStyleInformation},
    {0x0040, 211, CDlgFirmwareUpgrade::kStyleWarning},
};

// The other failures by their first known bit, for an end without the worker's text: the boot
// loader not reached, an unusable flash layout, a relay that did not switch, no image.
struct FailureBit {
  std::uint16_t bit;
  int textId;
};
// Searched only after no bit of kBitMessages matched. Here too the first match wins: 0x1080 gives
// text 7872 for 0x0080, and 0x1000 is not looked at.
constexpr FailureBit kFailureBits[] = {{0x0080, 7872}, {0x0100, 7871}, {0x1000, 7873}, {0x4000, 231}};

}  // namespace

// The worker's reports and questions, each run on the user-interface thread while the worker
// waits; texts travel by value.
class CDlgFirmwareUpgrade::BridgeSink final : public UpgradeRunSink, public FixedHeldQuestion {
 public:
  explicit BridgeSink(CDlgFirmwareUpgrade& dialog) : dialog_(dialog) {}

  void ProgressChanged(int position) override {
    dialog_.bridge_.Call([this, position] { dialog_.OnUpgradeProgress(position); });
  }
  void ShowProductName(std::uint32_t id) override {
    dialog_.bridge_.Call([this, id] { dialog_.OnShowProductName(id); });
  }
  void ShowVersionStep(const char* from, const char* to) override {
    // Building a std::string from a null pointer is undefined, so null becomes empty text. The
    // copies also free the lambda from the lifetime of the caller's buffers.
    std::string fromText = from != nullptr ? from : "";
    std::string toText = to != nullptr ? to : "";
    dialog_.bridge_.Call([this, fromText, toText] { dialog_.OnShowStep(fromText, toText); });
  }
  void ShowSensorSlot(int slot) override {
    dialog_.bridge_.Call([this, slot] { dialog_.OnShowSensorSlot(slot); });
  }
  void UpgradeEnded(std::uint16_t code, std::string text) override {
    const QString shown = QString::fromStdString(text);
    dialog_.bridge_.Call([this, code, shown] {
      // Stored before OnUpgradeResult, because that call ends the dialog and its owner may then
      // ask Upgraded().
      dialog_.upgraded_ = code == 0;
      dialog_.OnUpgradeResult(code, shown);
    });
  }
  // A closed dialog answers no.
  bool IsTheDetector(const std::string& serialNumber) override {
    const QString sn = FromLegacy(serialNumber);
    // The lambda writes the answer into this local by reference, which relies on Call not
    // returning while the lambda can still run. If the question is never put, the value stays
    // false.
    bool yes = false;
    dialog_.bridge_.Call([this, sn, &yes] { yes = dialog_.AskIsTheDetector(sn); });
    return yes;
  }

 private:
  CDlgFirmwareUpgrade& dialog_;
};

CDlgFirmwareUpgrade::ResultMessage CDlgFirmwareUpgrade::MessageFor(std::uint16_t code,
                                                                   const QString& text) {
  // The worker's own text wins over the table's, but the style still follows from the code alone.
  auto orDefault = [&](int textId) { return text.isEmpty() ? UiText(textId) : text; };
  // The two whole-word codes must be compared before any bit test: 0xFFFE also has bit 0x0002 set
  // and would otherwise be reported as text 219 with a warning.
  if (code == 0xFFFE) return {orDefault(656), kStyleFailed};
  if (code == 0xFFFF) return {orDefault(kTextFailed), kStyleFailed};
  if (code == 0) return {orDefault(213), kStyleInformation};
  for (const BitMessage& m : kBitMessages) {
    if ((code & m.bit) != 0) return {orDefault(m.textId), m.style};
  }
  // Named by the reason, never by a code the user cannot read.
  int textId = kTextFailed;
  for (const FailureBit& f : kFailureBits) {
    if ((code & f.bit) != 0) {
      textId = f.textId;
      break;
    }
  }
  return {orDefault(textId), kStyleError};
}

// 0x50 holds the information and the error bits: the error wins.
Prompt::Icon CDlgFirmwareUpgrade::IconOf(int style) {
  switch (style) {
    case kStyleInformation: return Prompt::Icon::kInformation;
    case kStyleWarning: return Prompt::Icon::kWarning;
    // Any style other than plain information or plain warning gets the error icon, the combined
    // ones included.
    default: return Prompt::Icon::kError;
  }
}

int CDlgFirmwareUpgrade::GetProductFamily(std::uint32_t id) { return InstrumentIdToFamily(id); }

FmUnpackager& CDlgFirmwareUpgrade::GetFirmwarePackage() { return GetFmUnpackager(); }

// The sink is made before the widgets exist; that works because its constructor just keeps the
// reference to the dialog.
CDlgFirmwareUpgrade::CDlgFirmwareUpgrade(Prompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt), sink_(std::make_unique<BridgeSink>(*this)) {
  Build();
}

CDlgFirmwareUpgrade::~CDlgFirmwareUpgrade() {
  // The join comes first because the run works on the same package object that is cleared next,
  // and on members destroyed after this body. A std::thread still joinable at its destruction
  // would end the program.
  JoinWorker();
  GetFirmwarePackage().ClearPackages();
}

void CDlgFirmwareUpgrade::JoinWorker() {
  // A worker still waiting for this thread is let go first.
  bridge_.Close();
  // Joining before the bridge is closed could deadlock: this thread would wait for the worker
  // while the worker waits for this thread to run its call. No worker exists if Upgrade was never
  // pressed.
  if (worker_.joinable()) worker_.join();
}

void CDlgFirmwareUpgrade::Build() {
  setWindowTitle(UiText(kTextTitle));
  setMinimumWidth(kMinimumWidth);
  setSizeGripEnabled(true);

  path_ = Named(new QLineEdit, kPathId);
  browse_ = Named(new QPushButton(style()->standardIcon(QStyle::SP_DirOpenIcon), UiText(kTextBrowse)), kBrowseId);
  upgrade_ = Named(new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), UiText(kTextUpgrade)), kUpgradeId);
  // Stays off until Browse has found a package for the attached product.
  upgrade_->setEnabled(false);
  for (QPushButton* button : {browse_, upgrade_}) {
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; a write to the
    // instrument should take a deliberate click.
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  model_ = Named(new QLineEdit, kModelId);
  version_ = Named(new QLineEdit, kVersionId);
  model_->setReadOnly(true);
  version_->setReadOnly(true);
  progress_ = Named(new QProgressBar, kProgressId);
  // The writer's positions run from 5 to 105.
  progress_->setRange(0, 105);
  progress_->setTextVisible(false);
  progress_->setValue(0);

  auto* grid = new QGridLayout;
  grid->addWidget(path_, 0, 0, 1, 2);
  grid->addWidget(browse_, 0, 2);
  AddFieldRow(grid, 1, Label(kModelLabelId, kTextModel, model_), model_);
  AddFieldRow(grid, 2, Label(kVersionLabelId, kTextVersion, version_), version_);
  grid->addWidget(upgrade_, 2, 2);
  grid->addWidget(progress_, 3, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  statusBar_ = Named(new QStatusBar, kStatusBarId);
  // The dialog has a size grip of its own, enabled above.
  statusBar_->setSizeGripEnabled(false);
  for (int i = 0; i < kPaneCount; ++i) {
    auto* pane = new QLabel;
    pane->setObjectName(QStringLiteral("pane%1").arg(i));
    // Names and versions come from the instrument or the package; as plain text, any markup
    // characters in them are shown literally.
    pane->setTextFormat(Qt::PlainText);
    pane->setMinimumWidth(0);
    panes_[static_cast<std::size_t>(i)] = pane;
    statusBar_->addWidget(pane, i == 0 ? 1 : 0);
  }

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addStretch(1);
  outer->addWidget(statusBar_);
  // Without a bottom margin the status bar sits on the lower edge of the dialog.
  outer->setContentsMargins(outer->contentsMargins().left(), outer->contentsMargins().top(),
                            outer->contentsMargins().right(), 0);

  // The widgets are created without a parent and get the dialog as theirs through the layouts
  // above. setTabOrder needs both widgets in one window, so it has to follow the layout.
  setTabOrder(path_, browse_);
  setTabOrder(browse_, model_);
  setTabOrder(model_, version_);
  setTabOrder(version_, upgrade_);

  connect(browse_, &QPushButton::clicked, this, &CDlgFirmwareUpgrade::OnBnClickedBrowse);
  connect(upgrade_, &QPushButton::clicked, this, &CDlgFirmwareUpgrade::OnBnClickedUpgrade);
  LayOutPanes();
}

// Pane 0 stretches over two quarters, pane 2 takes one, pane 1 the rest; a quarter is at least
// 100 pixels.
void CDlgFirmwareUpgrade::LayOutPanes() {
  // At a width of 800 a quarter is 200: pane 0 gets at least 400, panes 1 and 2 get 200 each. At
  // 300 or less the quarter is held at 100 and pane 1 shrinks to 0, where the max keeps its width
  // from going negative.
  const int w = std::max(kMinimumPaneWidth, width() / 4);
  panes_[0]->setMinimumWidth(2 * w);
  panes_[1]->setFixedWidth(std::max(0, width() - 3 * w));
  panes_[2]->setFixedWidth(w);
}

void CDlgFirmwareUpgrade::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOutPanes();
}

void CDlgFirmwareUpgrade::SetProducts(const UpgradeProducts& products) {
  products_ = products;
  // The name can depend on productId_ through Attached(), so it is worked out from the value
  // productId_ has at this call.
  NameInstrument();
}

Product* CDlgFirmwareUpgrade::Attached() const {
  // Looked up anew on each call, so the answer follows changes of productId_ and products_.
  // Callers must expect null.
  return AttachedProduct(GetProductFamily(productId_), products_);
}

std::uint32_t CDlgFirmwareUpgrade::GetAttachedProductId() const {
  const Product* attached = Attached();
  // 0 stands for no attached product; Browse hands it on to the package search as it is.
  return attached != nullptr ? attached->GetInstrumentId() : 0;
}

// Formaldehyde detectors and gateways are named by the worker once it has read them.
void CDlgFirmwareUpgrade::NameInstrument() {
  for (QLabel* pane : panes_) pane->clear();
  const Product* named = nullptr;
  namespace P = UpgradePosition;
  // The first product present in this order gives the name, whichever family productId_ belongs
  // to.
  for (int position : {P::kSingleGas, P::kMultiGas, P::kDiffusion, P::kPid, P::kFixed, P::kStation}) {
    named = products_[static_cast<std::size_t>(position)];
    if (named != nullptr) break;
  }
  // The panes were cleared above, so without a product no old name stays behind.
  if (named == nullptr) return;
  const std::string sn(named->GetProductSn());
  QString text;
  // An empty serial number is taken to mean an instrument in its boot loader, so the model name is
  // shown instead. The attached product's id is preferred to that of the product found above.
  if (sn.empty()) {
    const std::uint32_t id = Attached() != nullptr ? GetAttachedProductId() : named->GetInstrumentId();
    text = QStringLiteral("%1 - %2")
               .arg(QString::fromStdString(std::string(InstrumentId::GetModelName(id))), UiText(kTextInBootloader));
  } else {
    // Passing both texts to one arg call fills the places in a single pass, so a percent sign in a
    // product name is not taken for a place marker.
    text = QStringLiteral("%1 - %2").arg(FromLegacy(named->GetProductName()), FromLegacy(sn));
  }
  panes_[0]->setText(text.toUpper());
}

void CDlgFirmwareUpgrade::ShowBusy() {
  prompt_.ShowMessage(this, UiText(kTextBusy), Prompt::Icon::kInformation, Prompt::Buttons::kOk);
}

void CDlgFirmwareUpgrade::OnBnClickedBrowse() {
  if (busy_) {
    ShowBusy();
    return;
  }
  std::string folder;
  (void)GetSettingsStore().GetFirmwareFolder(folder);
  const QString path = prompt_.ChooseOpenFile(this, UiText(kTextTitle), QString::fromStdString(folder),
                                              QStringLiteral("Firmware Files (*.kfw);;All Files (*)"));
  // A cancelled choice leaves the earlier path, model and version as they were.
  if (path.isEmpty()) return;
  const QString chosenFolder = QFileInfo(path).absolutePath() + QDir::separator();
  // Losing the remembered folder is only logged; the chosen file can still be used.
  if (!GetSettingsStore().SetFirmwareFolder(chosenFolder.toStdString())) {
    LOG(WARNING) << "firmware folder not saved: " << chosenFolder.toStdString();
  }
  path_->setText(path);
  // Cleared before the search, so that a failed one does not leave the previous package's model
  // and version beside the new path.
  model_->clear();
  version_->clear();

  FirmwarePackageSummary summary;
  const FmUnpackager::Status status =
      GetFirmwarePackage().FindPackageForProduct(path.toStdString(), GetAttachedProductId(), summary);
  if (status == FmUnpackager::Status::kOk) {
    model_->setText(FromLegacy(summary.productModel));
    version_->setText(FromLegacy(summary.firmwareVersion));
    upgrade_->setEnabled(true);
    return;
  }
  // A file that does not read whole is named as such rather than as one for another device.
  const int textId = status == FmUnpackager::Status::kNoMatch ? kTextNotForDevice : kTextCannotOpen;
  // Bit 0x800 selects the information style, and the text given here replaces the table's. As with
  // a finished run, the dialog is accepted once the message is closed; upgraded_ is not touched on
  // this path.
  OnUpgradeResult(0x800, UiText(textId));
}

void CDlgFirmwareUpgrade::OnBnClickedUpgrade() {
  if (busy_) {
    ShowBusy();
    return;
  }
  browse_->setEnabled(false);
  path_->setEnabled(false);
  // Copied on this thread, because the worker must not read the line edit.
  const std::string packagePath = path_->text().toStdString();
  // Made before the run, which receives plain pointers to these devices. They, the package and the
  // sink must outlive the worker, which the join in the destructor ensures.
  devices_ = MakeUpgradeDevices(GetProductFamily(productId_), products_, FixedSettingsStore::Program(), sink_.get());
  run_ = std::make_unique<UpgradeThread>(productId_, devices_.attached.get(), devices_.station.get(),
                                         GetFirmwarePackage(), sleeper_ != nullptr ? *sleeper_ : SystemSleeper(),
                                         *sink_);
  run_->SetSettings(UpgradeThread::UserSettings());
  // Set before the thread starts, so that no press can begin a second run over this one.
  // OnUpgradeResult clears it.
  busy_ = true;
  worker_ = std::thread([this, packagePath] { run_->Run(packagePath); });
}

// While busy the answer is false without asking run_, which the worker is then using. Before the
// first run there is nothing to ask.
bool CDlgFirmwareUpgrade::LeftIncomplete() const { return !busy_ && run_ != nullptr && run_->LeftIncomplete(); }

bool CDlgFirmwareUpgrade::Upgraded() const { return !busy_ && upgraded_; }

void CDlgFirmwareUpgrade::reject() {
  // The close box also ends up here, since QDialog's close handling calls reject and keeps the
  // window open if it is still visible afterwards. Refusing here therefore holds the dialog open
  // during a write.
  if (busy_) {
    ShowBusy();
    return;
  }
  QDialog::reject();
}

// Enter and Escape never close the dialog.
void CDlgFirmwareUpgrade::keyPressEvent(QKeyEvent* event) {
  if (!SwallowDialogEndKey(event)) QDialog::keyPressEvent(event);
}

void CDlgFirmwareUpgrade::OnUpgradeResult(std::uint16_t code, const QString& text) {
  const ResultMessage message = MessageFor(code, text);
  LOG(INFO) << "firmware upgrade result 0x" << std::hex << code;
  // busy_ is still set while the message is open after a run, so the dialog can be neither closed
  // nor started again until the user has answered it.
  prompt_.ShowMessage(this, message.text, IconOf(message.style), Prompt::Buttons::kOk);
  busy_ = false;
  browse_->setEnabled(true);
  path_->setEnabled(true);
  accept();
}

// The serial number stands on a line of its own between the two texts. Yes writes another
// detector's identity and settings into this one, so a habitual Enter answers No.
bool CDlgFirmwareUpgrade::AskIsTheDetector(const QString& serialNumber) {
  const QString text = UiText(kTextHeldFrom) + QStringLiteral("\n") + serialNumber + QStringLiteral("\n\n") +
                       UiText(kTextIsThatDetector);
  return prompt_.ShowMessage(this, text, Prompt::Icon::kQuestion, Prompt::Buttons::kYesNo, Prompt::Answer::kNo) ==
         Prompt::Answer::kYes;
}

// QProgressBar ignores a value outside its range, so a position of 120 would leave the bar where
// it was; clamped, it shows 105.
void CDlgFirmwareUpgrade::OnUpgradeProgress(int position) { progress_->setValue(std::clamp(position, 0, 105)); }

void CDlgFirmwareUpgrade::OnShowProductName(std::uint32_t id) {
  panes_[0]->setText(QString::fromStdString(std::string(InstrumentId::GetModelName(id))));
}

void CDlgFirmwareUpgrade::OnShowStep(const std::string& from, const std::string& to) {
  panes_[1]->setText(FromLegacy(from) + QStringLiteral(" -> ") + FromLegacy(to));
}

void CDlgFirmwareUpgrade::OnShowSensorSlot(int slot) {
  panes_[0]->setText(UiText(kTextSensorSlot) + QStringLiteral(" %1").arg(slot));
  // The version step shown belongs to what was written before this slot. A step for the new slot
  // must therefore be reported after the slot itself, or it is wiped here.
  panes_[1]->clear();
}

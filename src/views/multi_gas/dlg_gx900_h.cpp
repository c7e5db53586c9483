/*
 * Shows a table of user names and exchanges it with the instrument. A button press goes through
 * the host, which runs Read, Write or Reset; these prepare the data and call StartExchange. The
 * model call then runs on a worker, and FinishExchange brings its result back to the
 * user-interface thread and hands it to the stored callback. The flags for a running exchange, a
 * busy device and a finished read decide which buttons are on, so each change to them is followed
 * by UpdateButtons.
 */
#include "views/multi_gas/dlg_gx900_h.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stop_token>
#include <utility>

#include "controls/grid_column_trait_edit.h"
#include "controls/grid_list_ctrl_ex.h"
#include "model/multi_gas/multi_gas.h"
#include "views/form_widgets.h"
#include "views/view_host.h"
#include "vornedlg/qt_prompt.h"
#include "vornedlg/ui_text.h"

namespace {

constexpr int kNameText = 352;
constexpr int kUserText = 353;
constexpr int kNameLengthText = 354;
constexpr int kWrittenText = 355;
constexpr int kWriteFailedText = 356;
constexpr int kReadText = 482;
constexpr int kWriteText = 483;
constexpr int kResetText = 931;
constexpr int kMinimumColumnWidth = 120;
constexpr QSize kMinimumSize(360, 300);

}  // namespace

CDlgGX900H::CDlgGX900H(QWidget* parent) : QWidget(parent) {
  setObjectName("CDlgGX900H");
  list_ = Named(new CGridListCtrlEx(this), kListId);
  read_ = Named(new QPushButton(UiText(kReadText), this), kReadId);
  write_ = Named(new QPushButton(UiText(kWriteText), this), kWriteId);
  reset_ = Named(new QPushButton(UiText(kResetText), this), kResetId);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {read_, write_, reset_}) buttons->addWidget(button);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  setMinimumSize(kMinimumSize);
  setTabOrder(list_, read_);
  setTabOrder(read_, write_);
  setTabOrder(write_, reset_);

  list_->InsertHiddenLabelColumn();
  auto* names = new CGridColumnTraitEdit;
  names->GetColumnState().editable = true;
  // The name column takes half of the list's width at construction, but at least 120: a viewport
  // of 200 gives 120, one of 400 gives 200.
  list_->InsertColumnTrait(kNameColumn, UiText(kNameText), CListCtrl::Align::kLeft,
                           std::max(kMinimumColumnWidth, list_->viewport()->width() / 2), names);
  // All rows exist from the start with empty names; Read and Reset only replace texts and never
  // add rows.
  for (int row = 0; row < kUserCount; ++row) {
    list_->InsertItem(row, UiText(kUserText));
    list_->SetItemText(row, kNameColumn, QString());
  }

  connect(read_, &QPushButton::clicked, this, &CDlgGX900H::OnBnClickedRead);
  connect(write_, &QPushButton::clicked, this, &CDlgGX900H::OnBnClickedWrite);
  connect(reset_, &QPushButton::clicked, this, &CDlgGX900H::OnBnClickedReset);
  UpdateButtons();
}

// An exchange still running is the window's: it reaches this page only while the page lives.
CDlgGX900H::~CDlgGX900H() = default;

void CDlgGX900H::SetViewHost(ViewHost* host) {
  host_ = host;
  // The callback refreshes the buttons when the followed hold changes; the direct call below
  // covers the state at this moment.
  hold_.Follow(host, [this] { UpdateButtons(); });
  UpdateButtons();
}

void CDlgGX900H::AttachProduct(MultiGas* product) {
  product_ = product;
  UpdateButtons();
}

void CDlgGX900H::DetachProduct() {
  product_ = nullptr;
  UpdateButtons();
}

void CDlgGX900H::SetDeviceBusy(bool busy) {
  deviceBusy_ = busy;
  UpdateButtons();
}

QString CDlgGX900H::NameAt(int row) const { return list_->GetItemText(row, kNameColumn); }

void CDlgGX900H::SetNameAt(int row, const QString& name) { list_->SetItemText(row, kNameColumn, name); }

Prompt& CDlgGX900H::GetPrompt() {
  if (host_ != nullptr) return host_->GetPrompt();
  // Without a host the page makes its own prompt on first use and keeps it for its lifetime.
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

// ---- buttons ----

bool CDlgGX900H::CanExchange() const { return host_ != nullptr && product_ != nullptr && !deviceBusy_ && !exchanging_; }

// The window's hold counts here but not in CanExchange: Read, Write and Reset run under the hold
// of their own press and would otherwise refuse themselves.
void CDlgGX900H::UpdateButtons() {
  const bool free = product_ != nullptr && !deviceBusy_ && !exchanging_ && !hold_.Held();
  read_->setEnabled(free);
  write_->setEnabled(free && readDone_);
  reset_->setEnabled(free && readDone_);
}

// The exchanges run among the main window's workers: without a host nothing is exchanged.
void CDlgGX900H::OnBnClickedRead() {
  if (host_ != nullptr) host_->Press([this] { Read(); });
}

void CDlgGX900H::OnBnClickedWrite() {
  if (host_ != nullptr) host_->Press([this] { Write(); });
}

void CDlgGX900H::OnBnClickedReset() {
  if (host_ != nullptr) host_->Press([this] { Reset(); });
}

void CDlgGX900H::Read() {
  if (!CanExchange()) {
    // With no model there is no list that was read, so Write and Reset need a new Read first.
    if (product_ == nullptr) readDone_ = false;
    UpdateButtons();
    return;
  }
  // The model pointer is captured to notice a product attached or detached during the exchange;
  // its names must not fill the rows for another one.
  StartExchange([](MultiGas& gas) { return gas.ReadTeamUsers(); },
                [this, gas = product_](bool ok) {
                  // A failed read also clears an earlier success, which turns Write and Reset off
                  // again.
                  readDone_ = ok;
                  // The rows are the list of the instrument that was read.
                  if (!ok || product_ != gas) return;
                  // A reply without the whole list leaves the rows as they were.
                  const std::vector<std::string> names = product_->GetTeamUsers();
                  if (names.size() != static_cast<std::size_t>(kUserCount)) return;
                  for (int row = 0; row < kUserCount; ++row) {
                    SetNameAt(row, QString::fromStdString(names[static_cast<std::size_t>(row)]));
                  }
                });
}

void CDlgGX900H::Write() {
  if (!CanExchange() || !readDone_) return;
  // Names are gathered completely before the model is touched, so one bad row stops the write with
  // the model's list unchanged.
  std::vector<std::string> names;
  for (int row = 0; row < kUserCount; ++row) {
    const QString name = NameAt(row).trimmed();
    // The length is taken after trimming: "  abc " counts as 3 and is sent as ABC, while a row of
    // blanks counts as empty.
    if (name.isEmpty() || name.size() > kMaxNameLength) {
      GetPrompt().ShowMessage(this, UiText(kNameLengthText), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
      return;
    }
    names.push_back(name.toUpper().toStdString());
  }
  // Stored on the user-interface thread before the worker starts, since WriteTeamUsers takes no
  // names itself.
  product_->SetTeamUsers(names);
  StartExchange([](MultiGas& gas) { return gas.WriteTeamUsers(); },
                [this](bool ok) {
                  GetPrompt().ShowMessage(this, UiText(ok ? kWrittenText : kWriteFailedText),
                                          ok ? Prompt::Icon::kInformation : Prompt::Icon::kError,
                                          Prompt::Buttons::kOk);
                });
}

void CDlgGX900H::Reset() {
  if (!CanExchange() || !readDone_) return;
  // The number is padded to two digits with zeros: row 0 gives USR01, row 15 gives USR16. The rows
  // keep these names even if the write then fails.
  for (int row = 0; row < kUserCount; ++row) SetNameAt(row, QString("USR%1").arg(row + 1, 2, 10, QChar('0')));
  Write();
}

// ---- the worker ----

// The model object is the window's; it stays until the window has ended this worker.
void CDlgGX900H::StartExchange(std::function<bool(MultiGas&)> exchange, std::function<void(bool)> done) {
  exchanging_ = true;
  done_ = std::move(done);
  UpdateButtons();
  // The page may be destroyed while the worker runs. The guarded pointer turns null then, and it
  // is tested on the user-interface thread, where the page is also used.
  QPointer<CDlgGX900H> page(this);
  ViewHost* host = host_;
  const bool started =
      host_->StartWorker([page, host, gas = product_, exchange = std::move(exchange)](std::stop_token stop) {
        // A stop requested before the exchange begins skips it and counts as a failure.
        const bool ok = !stop.stop_requested() && exchange(*gas);
        // The lambda refers to the worker's locals, so CallOnUi has to finish running it before it
        // returns.
        host->CallOnUi([&] {
          if (page) page->FinishExchange(ok);
        });
      });
  // Without a worker no result will arrive, so the running state is undone here and the callback
  // is dropped uncalled.
  if (!started) {
    exchanging_ = false;
    done_ = {};
    UpdateButtons();
  }
}

void CDlgGX900H::FinishExchange(bool ok) {
  // Cleared before the callback, which may show a message and keep control for a while.
  exchanging_ = false;
  UpdateButtons();
  // The callback is moved out of the member before it runs, so a new exchange started from it
  // could store its own without being overwritten.
  if (done_) std::exchange(done_, {})(ok);
  // Needed a second time because the read callback changes readDone_.
  UpdateButtons();
}

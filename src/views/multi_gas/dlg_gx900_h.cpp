#include "views/multi_gas/dlg_gx900_h.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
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
  list_->InsertColumnTrait(kNameColumn, UiText(kNameText), CListCtrl::Align::kLeft,
                           std::max(kMinimumColumnWidth, list_->viewport()->width() / 2), names);
  for (int row = 0; row < kUserCount; ++row) {
    list_->InsertItem(row, UiText(kUserText));
    list_->SetItemText(row, kNameColumn, QString());
  }

  connect(read_, &QPushButton::clicked, this, &CDlgGX900H::OnBnClickedRead);
  connect(write_, &QPushButton::clicked, this, &CDlgGX900H::OnBnClickedWrite);
  connect(reset_, &QPushButton::clicked, this, &CDlgGX900H::OnBnClickedReset);
  UpdateButtons();
}

CDlgGX900H::~CDlgGX900H() {
  // The exchange holds the instrument's port; it ends within its link's time-outs.
  if (worker_.joinable()) worker_.join();
  if (exchanging_ && host_ != nullptr) host_->LowerBusy();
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
  if (!ownPrompt_) ownPrompt_ = std::make_unique<QtPrompt>();
  return *ownPrompt_;
}

// ---- buttons ----

bool CDlgGX900H::CanExchange() const {
  return product_ != nullptr && !deviceBusy_ && !exchanging_ && (host_ == nullptr || host_->BusyCount() == 0);
}

void CDlgGX900H::UpdateButtons() {
  const bool free = product_ != nullptr && !deviceBusy_ && !exchanging_;
  read_->setEnabled(free);
  write_->setEnabled(free && readDone_);
  reset_->setEnabled(free && readDone_);
}

void CDlgGX900H::OnBnClickedRead() {
  if (!CanExchange()) {
    if (product_ == nullptr) readDone_ = false;
    UpdateButtons();
    return;
  }
  StartExchange([](MultiGas& gas) { return gas.ReadTeamUsers(); },
                [this](bool ok) {
                  readDone_ = ok;
                  if (!ok || product_ == nullptr) return;
                  // A reply without the whole list leaves the rows as they were.
                  const std::vector<std::string> names = product_->GetTeamUsers();
                  if (names.size() != static_cast<std::size_t>(kUserCount)) return;
                  for (int row = 0; row < kUserCount; ++row) {
                    SetNameAt(row, QString::fromStdString(names[static_cast<std::size_t>(row)]));
                  }
                });
}

void CDlgGX900H::OnBnClickedWrite() {
  if (!CanExchange() || !readDone_) return;
  std::vector<std::string> names;
  for (int row = 0; row < kUserCount; ++row) {
    const QString name = NameAt(row).trimmed();
    if (name.isEmpty() || name.size() > kMaxNameLength) {
      GetPrompt().ShowMessage(this, UiText(kNameLengthText), Prompt::Icon::kWarning, Prompt::Buttons::kOk);
      return;
    }
    names.push_back(name.toUpper().toStdString());
  }
  product_->SetTeamUsers(names);
  StartExchange([](MultiGas& gas) { return gas.WriteTeamUsers(); },
                [this](bool ok) {
                  GetPrompt().ShowMessage(this, UiText(ok ? kWrittenText : kWriteFailedText),
                                          ok ? Prompt::Icon::kInformation : Prompt::Icon::kError,
                                          Prompt::Buttons::kOk);
                });
}

void CDlgGX900H::OnBnClickedReset() {
  if (!CanExchange() || !readDone_) return;
  for (int row = 0; row < kUserCount; ++row) SetNameAt(row, QString("USR%1").arg(row + 1, 2, 10, QChar('0')));
  OnBnClickedWrite();
}

// ---- the worker ----

void CDlgGX900H::StartExchange(std::function<bool(MultiGas&)> exchange, std::function<void(bool)> done) {
  if (worker_.joinable()) worker_.join();
  exchanging_ = true;
  done_ = std::move(done);
  UpdateButtons();
  if (host_ != nullptr) host_->RaiseBusy();
  QPointer<CDlgGX900H> page(this);
  worker_ = std::thread([page, gas = product_, exchange = std::move(exchange)] {
    const bool ok = exchange(*gas);
    QMetaObject::invokeMethod(
        qApp, [page, ok] {
          if (page) page->FinishExchange(ok);
        },
        Qt::QueuedConnection);
  });
}

void CDlgGX900H::FinishExchange(bool ok) {
  if (worker_.joinable()) worker_.join();
  exchanging_ = false;
  if (host_ != nullptr) host_->LowerBusy();
  UpdateButtons();
  if (done_) std::exchange(done_, {})(ok);
  UpdateButtons();
}

// Instrument users of the GX600 view: the stored users of the instrument in combo 1091, the
// user that the next write gives the instrument, and the user dialog behind button 1192.
#include <QComboBox>
#include <QPointer>

#include <algorithm>
#include <cstring>

#include "platform/legacy_code_page.h"
#include "views/dlg_gx600.h"
#include "views/user_dialog.h"
#include "views/view_host.h"

namespace {

constexpr char kFirstUserName[] = "USER0001";

std::unique_ptr<UserTable> OpenTable(ViewHost* host) {
  if (host == nullptr) return nullptr;
  const UserTableFactory factory = host->UserTables();
  return factory ? factory() : nullptr;
}

template <std::size_t N>
bool SameText(const std::array<char, N>& a, const std::array<char, N>& b) {
  return std::strncmp(a.data(), b.data(), N) == 0;
}

// The current-user record takes a stored row's name and keeps the instrument's id and keys.
void TakeStoredName(UserRecord& target, const UserRecord& row, const UserRecord& record) {
  target.userName = row.userName;
  target.userId = record.userId;
  target.deviceKind = record.deviceKind;
  target.productModel = record.productModel;
  target.instrumentSn = record.instrumentSn;
}

}  // namespace

void CDlgGX600::SyncCurrentUser(UserRecord record) {
  // Without a stored user of its id the instrument keeps the name it reported.
  currentUser_.userName = record.userName;
  auto table = OpenTable(Host());
  // Looked up by the key Insert stores, so that an inserted user is found again.
  if (!table || !table->SelectWithIdOrderByName(record.productModel, record.instrumentSn.data())) return;
  const int count = table->GetCount();
  if (count > 0) {
    table->MoveFirst();
    for (int i = 0; i < count; ++i) {
      const UserRecord row = table->ReadCurrent();
      if (SameText(row.userId, record.userId)) {
        instrumentUser_.userName = row.userName;
        instrumentUser_.userId = record.userId;
        TakeStoredName(currentUser_, row, record);
      }
      table->MoveNext();
    }
    return;
  }
  if (count == 0) {
    if (record.userName[0] == 0) std::copy_n(kFirstUserName, sizeof kFirstUserName, record.userName.begin());
    table->Insert(record);
  }
}

void CDlgGX600::FillUserCombo(UserRecord record) {
  users_->clear();
  auto table = OpenTable(Host());
  int selection = -1;
  if (table && table->SelectOrderById(record.productModel, record.instrumentSn.data())) {
    const int count = table->GetCount();
    if (count > 0) table->MoveFirst();
    for (int i = 0; i < count; ++i) {
      const UserRecord row = table->ReadCurrent();
      users_->addItem(QString::fromStdString(LegacyCodePage::Configured().ToUtf8(
          std::string_view(row.userName.data(), strnlen(row.userName.data(), row.userName.size())))));
      if (SameText(row.userId, record.userId)) {
        TakeStoredName(currentUser_, row, record);
        selection = i;
      }
      table->MoveNext();
    }
  }
  users_->setCurrentIndex(selection);
  if (selection < 0) currentUser_.userName = instrumentUser_.userName;
}

void CDlgGX600::OnUserSelected(int index) {
  auto table = OpenTable(Host());
  if (!table || !table->SelectOrderById(currentUser_.productModel, currentUser_.instrumentSn.data())) return;
  currentUser_ = table->GetAt(index);
  currentUser_.deviceKind = 1;
}

void CDlgGX600::OnDeviceUserClicked() {
  const UserDialogFactory& factory = UserDialogs();
  if (!factory) return;
  QPointer<CDlgGX600> self(this);
  UserDialog::Parent calls;
  calls.requestCurrentUser = [self](UserDialog& dialog) {
    if (!self) return;
    const UserRecord& user = self->instrumentUser_;
    dialog.SetCurrentUser(std::string(user.userName.data(), strnlen(user.userName.data(), user.userName.size())),
                          std::string(user.userId.data(), strnlen(user.userId.data(), user.userId.size())));
  };
  calls.usersChanged = [self](bool) {
    if (!self || self->Host() == nullptr) return;
    self->Host()->Post([self] {
      if (self) self->FillUserCombo(self->currentUser_);
    });
  };
  std::unique_ptr<UserDialog> dialog = factory(currentUser_, this, std::move(calls));
  if (dialog) dialog->Run();
}

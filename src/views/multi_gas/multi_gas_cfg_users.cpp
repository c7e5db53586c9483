// Device users of the multi-gas configuration page: the stored users of the instrument in
// combo 1091, the user that the next write gives the instrument, and the user dialog.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cstring>

#include "platform/legacy_code_page.h"
#include "views/multi_gas/multi_gas_cfg_page.h"
#include "views/user_dialog.h"
#include "views/view_host.h"
#include "vornedlg/ui_text.h"

namespace {

// Device kind given to users in the mode without ids; with ids the kind comes from
// traits_.userKindWithIds.
constexpr std::int16_t kKindWithoutIds = 7;
constexpr std::size_t kUserIdChars = 10;
constexpr std::size_t kSerialChars = 12;

// Gives null when the page has no host or the host has no table factory, so each caller has to
// test the result before using it.
std::unique_ptr<UserTable> OpenTable(ViewHost* host) {
  if (host == nullptr) return nullptr;
  const UserTableFactory factory = host->UserTables();
  return factory ? factory() : nullptr;
}

template <std::size_t N>
std::string TextOf(const std::array<char, N>& field) {
  // strnlen stops at N, so a field filled to its last byte without a terminating zero is still
  // read correctly.
  return std::string(field.data(), strnlen(field.data(), N));
}

// A text into a fixed field, whole characters only, at most max bytes.
template <std::size_t N>
void PutLegacy(std::array<char, N>& field, const QString& text, std::size_t max) {
  // The limit N - 1 keeps at least one zero byte at the end, even when max is as large as the
  // field.
  const std::string legacy = LegacyCodePage::Configured().FromUtf8Cut(text.toStdString(), std::min(max, N - 1));
  // Clearing comes first because the copy writes no terminator: "AB" put over "ABCDE" would
  // otherwise still read as "ABCDE".
  field.fill(0);
  std::copy(legacy.begin(), legacy.end(), field.begin());
}

QString FromLegacy(const std::string& text) { return QString::fromStdString(LegacyCodePage::Configured().ToUtf8(text)); }

}  // namespace

// Keeps the record as the user the dialog later asks for, adds it to the table if it is not there
// yet, and then rebuilds the combo. Without a table the record is still remembered.
void CMultiGasCfgPage::StoreAsInstrumentUser(const UserRecord& record, bool withIds) {
  instrumentUser_ = record;
  if (auto table = OpenTable(GetViewHost())) {
    const bool stored = withIds ? table->ExistsById(record) : table->ExistsByNameWithoutId(record);
    if (!stored) table->Insert(record);
  }
  // Must follow the insert, so that a new user is already among the rows read back. The table
  // opened above is released by then, and the refill opens its own.
  RefillUserCombo(record);
}

void CMultiGasCfgPage::SetInstrumentUserWithId(const UserRecord& record) { StoreAsInstrumentUser(record, true); }

void CMultiGasCfgPage::SetInstrumentUserWithoutId(const UserRecord& record) { StoreAsInstrumentUser(record, false); }

// Lists the stored users of the given product model and serial number and selects the one with the
// given name. The combo is emptied before the table is opened, so a missing table or a failed
// select leaves it empty.
void CMultiGasCfgPage::RefillUserCombo(const UserRecord& given) {
  users_->clear();
  auto table = OpenTable(GetViewHost());
  if (!table) return;
  const bool opened = usersWithIds_ ? table->SelectWithIdOrderByName(given.productModel, given.instrumentSn.data())
                                    : table->SelectWithoutIdOrderByName(given.productModel, given.instrumentSn.data());
  if (!opened) return;
  // Stays -1 when no row carries the given name, which leaves the combo without a selection.
  int selection = -1;
  const int count = table->GetCount();
  for (int i = 0; i < count; ++i) {
    if (i == 0) {
      table->MoveFirst();
    } else {
      table->MoveNext();
    }
    const UserRecord row = table->ReadCurrent();
    users_->addItem(FromLegacy(TextOf(row.userName)));
    // Compares the stored bytes, not the converted display text. The loop goes on after a match,
    // so of several rows with the same name the last one is selected.
    if (std::strncmp(row.userName.data(), given.userName.data(), row.userName.size()) != 0) continue;
    deviceUser_ = UserRecord{};
    deviceUser_.userName = row.userName;
    deviceUser_.userId = given.userId;
    deviceUser_.instrumentSn = given.instrumentSn;
    deviceUser_.deviceKind = usersWithIds_ ? traits_.userKindWithIds : kKindWithoutIds;
    deviceUser_.productModel = given.productModel;
    selection = i;
  }
  users_->setCurrentIndex(selection);
}

// Shows or hides the label, combo and button together.
void CMultiGasCfgPage::ShowUserRow(bool show) {
  userLabel_->setText(UiText(353));
  userLabel_->setVisible(show);
  users_->setVisible(show);
  deviceUserButton_->setVisible(show);
  userLabel_->setEnabled(show);
  users_->setEnabled(show);
  // Without a user dialog behind the button there is nothing to open.
  deviceUserButton_->setEnabled(show && static_cast<bool>(UserDialogs()));
}

// More than a getter: it takes the combo's current text into deviceUser_ and inserts that user if
// the table lacks it. The result is in the legacy code page, cut to traits_.deviceUserNameBytes,
// not UTF-8.
std::string CMultiGasCfgPage::GetDeviceUserName(bool withIds) {
  PutLegacy(deviceUser_.userName, users_->currentText(), traits_.deviceUserNameBytes);
  if (auto table = OpenTable(GetViewHost())) {
    const bool stored = withIds ? table->ExistsById(deviceUser_) : table->ExistsByNameWithoutId(deviceUser_);
    if (!stored) table->Insert(deviceUser_);
  }
  return TextOf(deviceUser_.userName);
}

std::string CMultiGasCfgPage::GetDeviceUserId() const { return TextOf(deviceUser_.userId); }

void CMultiGasCfgPage::SetDeviceUserIdText(const QString& text) { PutLegacy(deviceUser_.userId, text, kUserIdChars); }

// Sets the name and at once makes the result the instrument user, which can add a row and rebuilds
// the combo. With ids, the id text should therefore be set before the name.
void CMultiGasCfgPage::SetDeviceUserNameText(const QString& text) {
  PutLegacy(deviceUser_.userName, text, traits_.userNameLength);
  if (usersWithIds_) {
    SetInstrumentUserWithId(deviceUser_);
  } else {
    // In the mode without ids, an id left from an earlier user must not be stored with the new
    // name.
    deviceUser_.userId.fill(0);
    SetInstrumentUserWithoutId(deviceUser_);
  }
}

QString CMultiGasCfgPage::GetDeviceUserIdText() const { return FromLegacy(TextOf(deviceUser_.userId)); }
QString CMultiGasCfgPage::GetDeviceUserNameText() const { return FromLegacy(TextOf(deviceUser_.userName)); }

// Uses the combo index directly as a row number, so the selection here has to list the rows in the
// order in which RefillUserCombo added them.
void CMultiGasCfgPage::OnUserSelected(int index) {
  auto table = OpenTable(GetViewHost());
  if (!table) return;
  if (usersWithoutIds_) {
    table->SelectWithoutIdOrderByName(deviceUser_.productModel, deviceUser_.instrumentSn.data());
  } else {
    table->SelectWithIdOrderByName(deviceUser_.productModel, deviceUser_.instrumentSn.data());
  }
  deviceUser_ = table->GetAt(index);
  // Replaces the kind read from the table with the one that belongs to the current mode.
  deviceUser_.deviceKind = usersWithIds_ ? traits_.userKindWithIds : kKindWithoutIds;
}

void CMultiGasCfgPage::OnDeviceUserClicked() {
  const UserDialogFactory& factory = UserDialogs();
  if (!factory || (!usersWithIds_ && !usersWithoutIds_)) return;
  const QString name = users_->currentText();
  const QString serial = serialNumber_->text();
  UserRecord record{};
  // With ids the page's own deviceUser_ is updated and handed over, id included. Without ids a
  // fresh record is filled, so its id stays empty and deviceUser_ is untouched.
  if (usersWithIds_) {
    PutLegacy(deviceUser_.userName, name, traits_.userNameLength);
    PutLegacy(deviceUser_.instrumentSn, serial, kSerialChars);
    deviceUser_.deviceKind = traits_.userKindWithIds;
    deviceUser_.productModel = traits_.userProductModel;
    record = deviceUser_;
  } else {
    PutLegacy(record.userName, name, traits_.userNameLength);
    PutLegacy(record.instrumentSn, serial, kSerialChars);
    record.deviceKind = kKindWithoutIds;
    record.productModel = traits_.userProductModel;
  }
  // The page can be destroyed while the dialog runs, so the callbacks and the code after Run check
  // this guarded pointer first.
  QPointer<CMultiGasCfgPage> self(this);
  UserDialog::Parent calls;
  calls.requestCurrentUser = [self](UserDialog& dialog) {
    if (!self) return;
    const std::string userName = TextOf(self->instrumentUser_.userName);
    if (self->usersWithIds_) {
      dialog.SetCurrentUser(userName, TextOf(self->instrumentUser_.userId));
    } else if (self->usersWithoutIds_) {
      dialog.SetCurrentUser(userName, std::string());
    }
  };
  calls.usersChanged = [self](bool) {
    if (!self || self->GetViewHost() == nullptr) return;
    self->GetViewHost()->Post([self] {
      // Checked again because the page may be gone by the time the host runs the posted call.
      if (self) self->RefillUserCombo(self->deviceUser_);
    });
  };
  std::unique_ptr<UserDialog> dialog = factory(record, this, std::move(calls));
  if (!dialog) return;
  // Only borrowed: the local unique_ptr owns the dialog, so the pointer is reset after Run, before
  // the dialog is destroyed.
  userDialog_ = dialog.get();
  dialog->Run();
  if (self) userDialog_ = nullptr;
}

#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/product/user_table.h"
#include "views/user_dialog.h"

class Prompt;
struct UserImportResult;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The user management dialog: the users of one instrument in the user database, added,
// renamed and deleted under the rules of its device model, and, for name-only users, imported
// from a workbook. Named users (device models 1, 6, 8) have a name of at most 8 capitals or
// digits and an id of at most 10 digits; name-only users (7) a name of at most 19 characters.
// Model 9 lists like 6 and 8 but changes nothing; any other model shows no users.
class CDlgUser : public QDialog, public UserDialog {
  Q_OBJECT

 public:
  // Control ids.
  static constexpr int kHeadingId = 1393;
  static constexpr int kNameLabelId = 1264;
  static constexpr int kNameEditId = 1266;
  static constexpr int kListLabelId = 1265;
  static constexpr int kUserListId = 1485;
  static constexpr int kModelLabelId = 1429;
  static constexpr int kModelListId = 1190;
  static constexpr int kSerialLabelId = 1430;
  static constexpr int kSerialEditId = 1276;
  static constexpr int kAddId = 1267;
  static constexpr int kDeleteId = 1268;
  static constexpr int kExitId = 1269;
  static constexpr int kImportId = 1272;
  static constexpr int kUpdateId = 1275;

  // Check messages close themselves after this long.
  static constexpr int kCheckMessageMs = 1500;
  static constexpr int kNamedNameLength = 8;
  static constexpr int kUserIdLength = 10;
  static constexpr int kNameOnlyLength = 19;

  // What every form needs: the prompts, the user table (none without a database), the parent
  // window and the parent's calls.
  struct Services {
    Prompt* prompt = nullptr;
    std::unique_ptr<UserTable> users;
    QWidget* parent = nullptr;
    Parent parentCalls;
  };

  // No instrument: an empty list.
  explicit CDlgUser(Services services);
  // Name-only users: the instrument's serial number, the user chosen on the caller's page and
  // the user that cannot be deleted, all 8-bit texts (copied).
  CDlgUser(std::string_view serialNumber, std::string_view currentUserName, std::string_view referenceUserName,
           int deviceModel, Services services);
  // Named users and model 9: the instrument's current user with its device and product models.
  CDlgUser(const UserRecord& record, Services services);
  ~CDlgUser() override;

  void SetCurrentUser(const std::string& name, const std::string& id) override;
  void Run() override;

  // Index of the device model in the model table; 255 when it has none.
  static int FindDeviceModelIndex(int deviceModel);
  static int GetDeviceModelCount();
  // The product model of a device model's users: 1 for 1, 11 for 6 and 7, 14 for 8, else 255.
  static int ProductModelOf(int deviceModel);

  // The factory the program installs behind the views' user dialog: record form, or the
  // name-only form for device model 7 (the record's name is then both the chosen and the
  // reference user).
  static UserDialogFactory Factory(Prompt& prompt, UserTableFactory tables);

  int DeviceModel() const { return deviceModel_; }
  int ProductModel() const { return productModel_; }
  const UserRecord& SelectedUser() const { return selectedUser_; }
  int SelectedIndex() const { return selectedIndex_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Mode { kNone, kNamed, kListOnly, kNameOnly };
  // A user-table row under construction: what the operation checks and stores.
  struct Checked {
    bool ok = false;
    QString text;
  };

  void Build();
  void BuildLayout();
  void ConnectSignals();
  Mode UserMode() const;

  // ---- opening ----
  void OnInitDialog();
  void FillNamedList();
  void FillNameOnlyList();
  void OnInitControls();

  // ---- operations ----
  void OnBnClickedAddUser();
  void AddNamedUser();
  void AddNameOnlyUser();
  void OnBnClickedUpdateUser();
  void OnBnClickedDeleteUser();
  void DeleteNamedUser();
  void DeleteNameOnlyUser();
  void OnBnClickedImportUser();
  void ReportImport(const UserImportResult& result, const QString& path);

  // ---- list and typing ----
  void OnCbnSelchangeUserId();
  void OnUserIdSelected();
  void OnReloadUsers();
  void OnCbnEditchangeUserId(const QString& text);
  void OnEnChangeUserName(const QString& text);
  void OnEnSetfocusUserName();
  void SetNameEditButtons(const UserRecord& r);

  // ---- input rules (dlg_user_checks.cpp); each shows its check message on a failure ----
  Checked CheckNamedName(const QString& name);
  Checked CheckUserId(const QString& id);
  Checked CheckNameOnlyName();
  // The checks while typing: false when the text failed (its message was shown).
  bool CheckTypedName(const QString& trimmed);
  bool CheckTypedId(const QString& trimmed);
  void ShowCheckMessage(int titleId, int textId, QWidget* focus = nullptr);
  void ShowCheckMessage(int titleId, const QString& text, QWidget* focus = nullptr);

  // ---- helpers ----
  // The record the operations build: the member models and the serial number.
  UserRecord RecordOf(std::string_view name, std::string_view id) const;
  // Sends the current-user request; then the guard of Add and Delete: true when r is the
  // instrument's current user (the box then told the operator so).
  bool IsInstrumentUser(const UserRecord& r);
  // The list-changed notice, after the current event or at once.
  void NotifyUsersChanged(bool deleted, bool queued);
  void AfterStoredChange(int textId);
  void ShowBox(int textId, bool error);
  void SetButtons(bool add, bool update, bool del);
  QString ListText() const;
  QString NameText() const;

  Prompt* prompt_;
  std::unique_ptr<UserTable> users_;
  Parent parentCalls_;
  QWidget* parentWindow_;

  std::string serialNumber_;
  std::string currentUserName_;
  std::string referenceUserName_;
  std::string instrumentUserId_;
  std::string instrumentUserName_;
  int deviceModel_ = 0;
  int productModel_ = 0;
  UserRecord selectedUser_;
  int selectedIndex_ = 0;
  bool nameEditTouched_ = false;
  bool checkShown_ = false;  // a check notice is open

  QLabel* heading_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QLineEdit* nameEdit_ = nullptr;
  QLabel* listLabel_ = nullptr;
  QComboBox* userIdList_ = nullptr;
  QLabel* modelLabel_ = nullptr;
  QComboBox* modelList_ = nullptr;
  QLabel* serialLabel_ = nullptr;
  QLineEdit* serialEdit_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QPushButton* exit_ = nullptr;
  QPushButton* import_ = nullptr;
  QPushButton* update_ = nullptr;
};

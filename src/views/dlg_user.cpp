// The user management dialog: construction, layout, opening, Add, Update, Delete, the list
// and typing. The input rules are in dlg_user_checks.cpp, the import in dlg_user_import.cpp.
#include "views/dlg_user.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QCoreApplication>
#include <QValidator>
#include <QVBoxLayout>

#include <cstring>

#include "platform/legacy_code_page.h"
#include "views/dialog_keys.h"
#include "views/dlg_user_text.h"
#include "views/form_widgets.h"
#include "vornedlg/prompt.h"
#include "vornedlg/ui_text.h"

using namespace user_text;

namespace {

// Device models and the product lines the Device Model list names, in list order.
struct DeviceModelRow {
  int deviceModel;
  const char* name;
};
// The row position is also the index in the Device Model list, because OnInitDialog adds these
// rows in this order and OnInitControls selects by the index FindDeviceModelIndex returns. Device
// model 7, for example, is row 4. Inserting or moving a row is fine as long as both keep using
// this one table.
constexpr DeviceModelRow kUserDeviceModelTable[] = {
    {1, "ZEL"},  {2, "TESSAVAR"}, {5, "TRIVA"}, {6, "KORA"}, {7, "KORA for Drav"},
    {8, "DOXA"}, {10, "NEXBOR"},  {11, "GX100"}, {12, "GX400"}};
// Lies outside the table's index range; OnInitControls turns it into -1, an empty Device Model
// list.
constexpr int kNotInTable = 255;

// Texts of the dialog.
constexpr int kTitle = 511;
// Also labels the combo box in name-only mode, where that list holds names instead of ids.
constexpr int kUserNameLabel = 513;
constexpr int kUserIdLabel = 514;
constexpr int kModelLabel = 515;
constexpr int kSerialLabel = 516;
constexpr int kAddText = 517;
constexpr int kDeleteText = 518;
constexpr int kExitText = 519;
constexpr int kUpdateText = 710;
constexpr int kHeading = 714;
constexpr int kImportText = 896;

constexpr int kAdded = 375;
constexpr int kExists = 374;
constexpr int kNotStored = 376;
constexpr int kUpdated = 711;
constexpr int kDeleted = 377;
constexpr int kNotDeleted = 378;
constexpr int kNoSuchUser = 379;
constexpr int kInstrumentUser = 876;

// A user table that has nothing and stores nothing, for a program without a user database.
class NoUserTable final : public UserTable {
 public:
  bool SelectOrderById(std::int16_t, const char*) override { return false; }
  // A count of -1 fails both the "count > 0" test before MoveFirst and the loop condition, so the
  // code that fills the list reads no row.
  int GetCount() const override { return -1; }
  void MoveFirst() override {}
  bool MoveNext() override { return false; }
  UserRecord ReadCurrent() const override { return UserRecord{}; }
};

// The edit shows every typed letter as a capital (accented ones too).
class UpperCaseValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the input in place and accepts whatever it gets, so this validator refuses nothing;
  // length and character rules are left to the Check functions.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

QPushButton* Button(int id, const QString& text, QStyle::StandardPixmap icon, QStyle* style) {
  auto* button = Named(new QPushButton(style->standardIcon(icon), text), id);
  // Enter never presses a button of this dialog.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// The other two constructors delegate here. A null user table is replaced by NoUserTable, which
// lets the methods below use users_ without a null test, while prompt_ may stay null and is tested
// where it is used. The list is not filled yet, since the model and serial number are set only
// after this returns.
CDlgUser::CDlgUser(Services services)
    : QDialog(services.parent),
      prompt_(services.prompt),
      users_(services.users ? std::move(services.users) : std::make_unique<NoUserTable>()),
      parentCalls_(std::move(services.parentCalls)),
      parentWindow_(services.parent) {
  selectedUser_.userName.fill(0);
  selectedUser_.deviceKind = 0;
  selectedUser_.productModel = 0;
  Build();
}

// currentUserName picks the row selected at opening in name-only mode; referenceUserName is the
// user for whom Delete is disabled. The product model is derived from the device model here, not
// passed in.
CDlgUser::CDlgUser(std::string_view serialNumber, std::string_view currentUserName,
                   std::string_view referenceUserName, int deviceModel, Services services)
    : CDlgUser(std::move(services)) {
  serialNumber_ = std::string(serialNumber);
  currentUserName_ = std::string(currentUserName);
  referenceUserName_ = std::string(referenceUserName);
  deviceModel_ = deviceModel;
  productModel_ = ProductModelOf(deviceModel);
  // Has to come last: it reads the device and product model, the serial number and the names set
  // above.
  OnInitDialog();
}

// Opens on an existing record, which becomes selectedUser_: the row to preselect, the name to show
// and later the row that Update replaces. The product model is taken from the record as it is,
// without ProductModelOf.
CDlgUser::CDlgUser(const UserRecord& record, Services services) : CDlgUser(std::move(services)) {
  selectedUser_ = record;
  serialNumber_ = TextOf(record.instrumentSn);
  deviceModel_ = record.deviceKind;
  productModel_ = record.productModel;
  referenceUserName_ = TextOf(record.userName);
  OnInitDialog();
}

CDlgUser::~CDlgUser() = default;

// Sets the name and id that IsInstrumentUser compares with a record. That method calls
// requestCurrentUser just before comparing, which gives the parent the chance to call this with
// current values.
void CDlgUser::SetCurrentUser(const std::string& name, const std::string& id) {
  instrumentUserName_ = LegacyCodePage::Configured().CutLegacy(name, 63);
  instrumentUserId_ = LegacyCodePage::Configured().CutLegacy(id, 15);
}

void CDlgUser::Run() {
  if (prompt_ != nullptr) prompt_->RunModal(*this);
}

int CDlgUser::FindDeviceModelIndex(int deviceModel) {
  for (int i = 0; i < GetDeviceModelCount(); ++i) {
    if (kUserDeviceModelTable[i].deviceModel == deviceModel) return i;
  }
  return kNotInTable;
}

int CDlgUser::GetDeviceModelCount() { return static_cast<int>(std::size(kUserDeviceModelTable)); }

// Models 6 and 7 share product model 11, so their users are queried under the same product; what
// separates them is whether the query asks for users with or without an id. Models not listed get
// 255.
int CDlgUser::ProductModelOf(int deviceModel) {
  switch (deviceModel) {
    case 1: return 1;
    case 6:
    case 7: return 11;
    case 8: return 14;
    default: return 255;
  }
}

// The returned function keeps a reference to the prompt, which therefore must outlive it, and its
// own copy of the table factory. Each call makes a new table for its dialog; an empty factory
// gives null, which the constructor replaces with NoUserTable.
UserDialogFactory CDlgUser::Factory(Prompt& prompt, UserTableFactory tables) {
  return [&prompt, tables](const UserRecord& record, QWidget* parent, Parent calls) -> std::unique_ptr<UserDialog> {
    Services services{&prompt, tables ? tables() : nullptr, parent, std::move(calls)};
    // Device model 7 has users without ids, so it opens by name. Passing the same name twice
    // selects that user's row and starts with Delete disabled, as FillNameOnlyList enables it only
    // when the two names differ.
    if (record.deviceKind == 7) {
      const std::string name = TextOf(record.userName);
      return std::make_unique<CDlgUser>(TextOf(record.instrumentSn), name, name, 7, std::move(services));
    }
    return std::make_unique<CDlgUser>(record, std::move(services));
  };
}

// ---- building ----

void CDlgUser::Build() {
  // Controls come first, then the layout that places them, then the signals; BuildLayout and
  // ConnectSignals use the pointers set here.
  heading_ = Named(new QLabel(UiText(kHeading)), kHeadingId);
  nameEdit_ = Named(new QLineEdit, kNameEditId);
  // The edit is the validator's parent and deletes it.
  nameEdit_->setValidator(new UpperCaseValidator(nameEdit_));
  // Lets eventFilter see the edit gain focus, which is what turns on the checks in
  // OnEnChangeUserName.
  nameEdit_->installEventFilter(this);
  nameLabel_ = Label(kNameLabelId, kUserNameLabel, nameEdit_);
  userIdList_ = Named(new QComboBox, kUserListId);
  userIdList_->setEditable(true);
  // Typed text must not become a row of its own: OnUserIdSelected uses the row index as the index
  // into the database query, so the list may hold only queried rows.
  userIdList_->setInsertPolicy(QComboBox::NoInsert);
  userIdList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  userIdList_->setMinimumContentsLength(kNameOnlyLength + 1);
  listLabel_ = Label(kListLabelId, kUserIdLabel, userIdList_);
  modelList_ = Named(new QComboBox, kModelListId);
  // Shows the model but cannot change it, since the model is fixed when the dialog is constructed.
  modelList_->setEnabled(false);
  modelLabel_ = Label(kModelLabelId, kModelLabel, modelList_);
  modelLabel_->setEnabled(false);
  serialEdit_ = Named(new QLineEdit, kSerialEditId);
  // Display only. Queries and new records take the serial number from serialNumber_, not from this
  // text.
  serialEdit_->setReadOnly(true);
  serialEdit_->setEnabled(false);
  serialEdit_->setVisible(false);
  serialLabel_ = Label(kSerialLabelId, kSerialLabel, serialEdit_);
  serialLabel_->setEnabled(false);
  serialLabel_->setVisible(false);

  add_ = Button(kAddId, UiText(kAddText), QStyle::SP_DialogApplyButton, style());
  update_ = Button(kUpdateId, UiText(kUpdateText).trimmed(), QStyle::SP_BrowserReload, style());
  // Stays off until the user types an id or a name; see OnCbnEditchangeUserId and
  // SetNameEditButtons.
  update_->setEnabled(false);
  delete_ = Button(kDeleteId, UiText(kDeleteText), QStyle::SP_TrashIcon, style());
  import_ = Button(kImportId, UiText(kImportText), QStyle::SP_DialogOpenButton, style());
  // FillNameOnlyList shows it; the other modes leave it hidden.
  import_->setVisible(false);
  exit_ = Button(kExitId, UiText(kExitText), QStyle::SP_DialogCloseButton, style());

  setWindowTitle(UiText(kTitle));
  BuildLayout();
  ConnectSignals();
}

void CDlgUser::BuildLayout() {
  QFont bold = heading_->font();
  bold.setBold(true);
  heading_->setFont(bold);

  auto* fields = new QGridLayout;
  AddFieldRow(fields, 0, nameLabel_, nameEdit_);
  AddFieldRow(fields, 1, listLabel_, userIdList_);
  AddFieldRow(fields, 2, modelLabel_, modelList_);
  AddFieldRow(fields, 3, serialLabel_, serialEdit_);
  fields->setColumnStretch(1, 1);
  // The empty row 4 takes the spare height, which keeps the field rows together at the top.
  fields->setRowStretch(4, 1);

  auto* buttons = new QVBoxLayout;
  for (QPushButton* button : {add_, update_, delete_, import_}) buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(exit_);

  auto* body = new QHBoxLayout;
  body->addLayout(fields, 1);
  body->addSpacing(12);
  body->addLayout(buttons);

  auto* outer = new QVBoxLayout(this);
  outer->addWidget(heading_);
  outer->addLayout(body, 1);

  // The design's order.
  QWidget::setTabOrder(nameEdit_, userIdList_);
  QWidget::setTabOrder(userIdList_, modelList_);
  QWidget::setTabOrder(modelList_, serialEdit_);
  QWidget::setTabOrder(serialEdit_, add_);
  QWidget::setTabOrder(add_, delete_);
  QWidget::setTabOrder(delete_, exit_);
  QWidget::setTabOrder(exit_, import_);
  QWidget::setTabOrder(import_, update_);
  // The design's size, as a floor.
  setMinimumSize(360, 200);
}

void CDlgUser::ConnectSignals() {
  connect(add_, &QPushButton::clicked, this, &CDlgUser::OnBnClickedAddUser);
  connect(update_, &QPushButton::clicked, this, &CDlgUser::OnBnClickedUpdateUser);
  connect(delete_, &QPushButton::clicked, this, &CDlgUser::OnBnClickedDeleteUser);
  connect(import_, &QPushButton::clicked, this, &CDlgUser::OnBnClickedImportUser);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  // activated is emitted for a choice by the user only, so the setCurrentIndex calls in this class
  // do not run the handler.
  connect(userIdList_, &QComboBox::activated, this, &CDlgUser::OnCbnSelchangeUserId);
  // textEdited reports typing but not setEditText, so padding the id in AddNamedUser or clearing
  // it in OnReloadUsers does not start the typing checks.
  connect(userIdList_->lineEdit(), &QLineEdit::textEdited, this, &CDlgUser::OnCbnEditchangeUserId);
  // textChanged also reports setText and clear, which is why the handler needs the
  // nameEditTouched_ test.
  connect(nameEdit_, &QLineEdit::textChanged, this, &CDlgUser::OnEnChangeUserName);
}

// Enter and Escape never end the dialog; only its buttons and the close box do.
void CDlgUser::keyPressEvent(QKeyEvent* event) {
  if (!SwallowDialogEndKey(event)) QDialog::keyPressEvent(event);
}

bool CDlgUser::eventFilter(QObject* watched, QEvent* event) {
  // Only notes the focus change; the event still goes on to the edit.
  if (watched == nameEdit_ && event->type() == QEvent::FocusIn) OnEnSetfocusUserName();
  return QDialog::eventFilter(watched, event);
}

// Decides how the whole dialog behaves for a model. Named users have a name and an id, name-only
// users just a name. For kListOnly the list is filled, but Add, Update, Delete and choosing a row
// do nothing; kNone does not even fill the list. A new model needs a case here and, for its
// queries, one in ProductModelOf.
CDlgUser::Mode CDlgUser::UserMode() const {
  switch (deviceModel_) {
    case 1:
    case 6:
    case 8: return Mode::kNamed;
    case 9: return Mode::kListOnly;
    case 7: return Mode::kNameOnly;
    default: return Mode::kNone;
  }
}

// ---- opening ----

void CDlgUser::OnInitDialog() {
  // Filling the list also sets selectedIndex_, which OnInitControls applies at the end, once the
  // rows exist.
  switch (UserMode()) {
    case Mode::kNamed:
    case Mode::kListOnly:
      FillNamedList();
      break;
    case Mode::kNameOnly:
      FillNameOnlyList();
      break;
    case Mode::kNone:
      break;
  }
  for (const DeviceModelRow& row : kUserDeviceModelTable) modelList_->addItem(QString::fromLatin1(row.name));
  OnInitControls();
}

void CDlgUser::FillNamedList() {
  const bool byIdOnly = deviceModel_ == 1;
  // This is the selection when no row matches: nothing for model 1, the first row for the others.
  // With three rows and no match, model 6 opens on row 0 and model 1 on none.
  selectedIndex_ = byIdOnly ? -1 : 0;
  // OnUserIdSelected repeats this query with the same arguments, so row i of the list and row i of
  // the result are the same user.
  if (users_->SelectWithIdOrderByName(static_cast<std::int16_t>(productModel_), serialNumber_.c_str())) {
    const int count = users_->GetCount();
    if (count > 0) users_->MoveFirst();
    for (int i = 0; i < count; ++i) {
      const UserRecord row = users_->ReadCurrent();
      const bool sameId = TextOf(row.userId) == TextOf(selectedUser_.userId);
      // Model 1 identifies a user by id alone; the other models need the name to match too. The
      // loop goes on because every row must be added, so among several matches the last one wins.
      if (sameId && (byIdOnly || TextOf(row.userName) == TextOf(selectedUser_.userName))) selectedIndex_ = i;
      userIdList_->addItem(FromLegacy(TextOf(row.userId)));
      users_->MoveNext();
    }
  }
  // Nothing has been typed yet, so there is nothing to add or update.
  SetButtons(false, false, true);
}

void CDlgUser::FillNameOnlyList() {
  nameLabel_->setVisible(false);
  // The combo box takes over the name edit's part in this mode, so it gets the name label;
  // OnInitControls hides the edit itself.
  listLabel_->setText(UiText(kUserNameLabel));
  import_->setVisible(true);
  import_->setEnabled(true);
  selectedIndex_ = -1;
  if (users_->SelectWithoutIdOrderByName(static_cast<std::int16_t>(productModel_), serialNumber_.c_str())) {
    const int count = users_->GetCount();
    if (count > 0) users_->MoveFirst();
    for (int i = 0; i < count; ++i) {
      const std::string name = TextOf(users_->ReadCurrent().userName);
      if (name == currentUserName_) selectedIndex_ = i;
      userIdList_->addItem(FromLegacy(name));
      users_->MoveNext();
    }
  }
  // The reference user must not be deleted; OnUserIdSelected applies the same rule whenever
  // another row is chosen.
  delete_->setEnabled(currentUserName_ != referenceUserName_);
}

void CDlgUser::OnInitControls() {
  serialEdit_->setText(FromLegacy(serialNumber_));
  if (UserMode() == Mode::kNamed) nameEdit_->setText(FromLegacy(TextOf(selectedUser_.userName)));
  if (UserMode() == Mode::kNameOnly) nameEdit_->setVisible(false);
  // Without a list for the model nothing is selected.
  userIdList_->setCurrentIndex(UserMode() == Mode::kNone ? -1 : selectedIndex_);
  const int modelIndex = FindDeviceModelIndex(deviceModel_);
  // The explicit -1 is needed because Qt makes the first row added to an empty combo box current:
  // model 9, which is not in the table, would otherwise show the first row's name.
  modelList_->setCurrentIndex(modelIndex == kNotInTable ? -1 : modelIndex);
}

// ---- helpers ----

QString CDlgUser::ListText() const { return userIdList_->currentText(); }
QString CDlgUser::NameText() const { return nameEdit_->text(); }

// Builds the record the table is asked about or given. Serial number, device model and product
// model come from the dialog; the Update path then replaces the serial number with the selected
// user's.
UserRecord CDlgUser::RecordOf(std::string_view name, std::string_view id) const {
  UserRecord r;
  PutText(r.userName, name);
  PutText(r.userId, id);
  PutText(r.instrumentSn, serialNumber_);
  r.deviceKind = static_cast<std::int16_t>(deviceModel_);
  r.productModel = static_cast<std::int16_t>(productModel_);
  return r;
}

bool CDlgUser::IsInstrumentUser(const UserRecord& r) {
  // The parent is asked before each comparison because the instrument's user may have changed
  // while the dialog was open.
  if (parentCalls_.requestCurrentUser) parentCalls_.requestCurrentUser(*this);
  const bool sameId = TextOf(r.userId) == instrumentUserId_;
  // Model 1 compares the id alone, as in FillNamedList; the other models compare id and name.
  const bool current = deviceModel_ == 1 ? sameId : sameId && TextOf(r.userName) == instrumentUserName_;
  // The message is shown here, so a caller only has to stop when the result is true.
  if (current) ShowBox(kInstrumentUser, false);
  return current;
}

void CDlgUser::NotifyUsersChanged(bool deleted, bool queued) {
  // A copy, because the queued call below may run after this dialog and its parentCalls_ are gone.
  const std::function<void(bool)> notify = parentCalls_.usersChanged;
  if (!notify) return;
  if (!queued) {
    notify(deleted);
    return;
  }
  // Delivered to the parent's thread after the current event, even when the dialog has gone.
  QObject* context = parentWindow_ != nullptr ? static_cast<QObject*>(parentWindow_) : QCoreApplication::instance();
  // The lambda captures copies and not the dialog. The context object decides the thread, and if
  // it is destroyed first, Qt drops the queued call.
  QMetaObject::invokeMethod(context, [notify, deleted] { notify(deleted); }, Qt::QueuedConnection);
}

void CDlgUser::ShowBox(int textId, bool error) {
  // Without a prompt the message is skipped, but the caller's work goes on as usual.
  if (prompt_ == nullptr) return;
  prompt_->ShowMessage(this, UiText(textId), error ? Prompt::Icon::kError : Prompt::Icon::kInformation,
                       Prompt::Buttons::kOk);
}

// Import is not touched here; SetNameEditButtons and FillNameOnlyList set it themselves.
void CDlgUser::SetButtons(bool add, bool update, bool del) {
  add_->setEnabled(add);
  update_->setEnabled(update);
  delete_->setEnabled(del);
}

// ---- Add ----

// After an Add or Update the database took: the list shows it, the parent hears of it once the
// current event is done (while the box is open), then the box.
void CDlgUser::AfterStoredChange(int textId) {
  // Has to run while the edits still hold the stored user's texts, since it uses them to find the
  // row to select.
  OnReloadUsers();
  NotifyUsersChanged(false, true);
  ShowBox(textId, false);
  // The reload leaves Update as it was, so Update is turned off here.
  SetButtons(false, false, true);
}

void CDlgUser::OnBnClickedAddUser() {
  if (UserMode() == Mode::kNamed) AddNamedUser();
  if (UserMode() == Mode::kNameOnly) AddNameOnlyUser();
}

void CDlgUser::AddNamedUser() {
  const Checked name = CheckNamedName(NameText());
  if (!name.ok) return;
  const Checked id = CheckUserId(ListText().trimmed());
  if (!id.ok) return;
  // Pads with leading zeros up to kUserIdLength, so "42" and "042" end up as the same stored id.
  // Text that is already that long stays as it is.
  const QString padded = id.text.rightJustified(kUserIdLength, QLatin1Char('0'));
  // Puts the padded form in the list's edit, because OnReloadUsers compares that text with the
  // stored ids; the unpadded text would not match the new row.
  userIdList_->setEditText(padded);
  const UserRecord r = RecordOf(ToLegacy(name.text), ToLegacy(padded));
  // Comes before any table access: the user currently set in the instrument is neither added nor,
  // in DeleteNamedUser, deleted.
  if (IsInstrumentUser(r)) return;
  if (users_->ExistsExact(r)) {
    ShowBox(kExists, true);
    nameEdit_->setFocus();
    return;
  }
  if (!users_->Insert(r)) {
    ShowBox(kNotStored, true);
    // Nothing was stored, so Add and Update stay available for another try and there is nothing to
    // delete.
    SetButtons(true, true, false);
    return;
  }
  AfterStoredChange(kAdded);
}

void CDlgUser::AddNameOnlyUser() {
  const Checked name = CheckNameOnlyName();
  if (!name.ok) return;
  // The empty id marks a user of this kind; lookup and delete use the variants that work by name.
  const UserRecord r = RecordOf(ToLegacy(name.text), {});
  if (users_->ExistsByNameWithoutId(r)) {
    ShowBox(kExists, true);
    // In this mode the name is typed in the combo box, so the focus goes there.
    userIdList_->setFocus();
    return;
  }
  if (!users_->Insert(r)) {
    ShowBox(kNotStored, true);
    return;
  }
  AfterStoredChange(kAdded);
}

// ---- Update ----

void CDlgUser::OnBnClickedUpdateUser() {
  if (UserMode() == Mode::kNameOnly) {
    if (NameText().isEmpty()) ShowCheckMessage(kCheckNameTitle, kNameEmpty);
    return;
  }
  if (UserMode() != Mode::kNamed) return;
  const Checked name = CheckNamedName(NameText());
  if (!name.ok) return;
  const Checked id = CheckUserId(ListText());
  if (!id.ok) return;
  UserRecord r = RecordOf(ToLegacy(name.text), ToLegacy(id.text));
  // Keeps the user under the instrument of the selected record, whatever serial number RecordOf
  // filled in.
  r.instrumentSn = selectedUser_.instrumentSn;
  if (users_->ExistsExact(r)) return;  // that user is stored already
  // The first argument is the user as last selected, which identifies the row; the second holds
  // the new values.
  if (!users_->Update(selectedUser_, r)) {
    ShowBox(kNotStored, true);
    SetButtons(true, true, false);
    return;
  }
  AfterStoredChange(kUpdated);
}

// ---- Delete (no question asked) ----

void CDlgUser::OnBnClickedDeleteUser() {
  if (UserMode() == Mode::kNamed) DeleteNamedUser();
  if (UserMode() == Mode::kNameOnly) DeleteNameOnlyUser();
}

void CDlgUser::DeleteNamedUser() {
  const UserRecord r = RecordOf(ToLegacy(NameText()), ToLegacy(ListText().trimmed()));
  if (IsInstrumentUser(r)) return;
  // The whole record is looked up first, so texts that match no stored user end with a message and
  // never reach the delete.
  if (!users_->ExistsExact(r)) {
    ShowBox(kNoSuchUser, true);
    return;
  }
  if (!users_->DeleteById(r)) {
    ShowBox(kNotDeleted, true);
    SetButtons(true, true, true);
    return;
  }
  // Cleared before the reload, which reads the name edit to decide what to select; otherwise it
  // would search for the user just deleted.
  nameEdit_->clear();
  OnReloadUsers();
  ShowBox(kDeleted, false);
  // Called directly and after the box is closed, unlike Add and Update, which queue it before
  // their box opens.
  NotifyUsersChanged(true, false);
  // Has to follow the reload, which turns Delete on, and the clearing of the name, whose change
  // handler may also set the buttons.
  SetButtons(false, false, false);
}

void CDlgUser::DeleteNameOnlyUser() {
  const Checked name = CheckNameOnlyName();
  if (!name.ok) return;
  const UserRecord r = RecordOf(ToLegacy(name.text), {});
  if (!users_->ExistsByNameWithoutId(r)) {
    ShowBox(kNoSuchUser, true);
    return;
  }
  if (!users_->DeleteByName(r)) {
    ShowBox(kNotDeleted, true);
    return;
  }
  // The reload also sets the buttons for this mode, with Add off and Delete on, so no SetButtons
  // call follows.
  OnReloadUsers();
  ShowBox(kDeleted, false);
  NotifyUsersChanged(true, false);
}

// ---- the list ----

void CDlgUser::OnCbnSelchangeUserId() {
  if (UserMode() != Mode::kNamed && UserMode() != Mode::kNameOnly) return;
  // Handled once the list's text shows the chosen row.
  QMetaObject::invokeMethod(this, &CDlgUser::OnUserIdSelected, Qt::QueuedConnection);
}

void CDlgUser::OnUserIdSelected() {
  if (UserMode() == Mode::kNameOnly) {
    delete_->setEnabled(ToLegacy(ListText()) != referenceUserName_);
    // A chosen row is stored already, so there is nothing to add.
    add_->setEnabled(false);
    return;
  }
  const int index = userIdList_->currentIndex();
  // Runs the list's query again to make the row index valid for GetAt. This relies on the list
  // being reloaded after each change to the table, as Add, Update and Delete do.
  if (index < 0 || !users_->SelectWithIdOrderByName(static_cast<std::int16_t>(productModel_), serialNumber_.c_str())) {
    return;
  }
  const UserRecord row = users_->GetAt(index);
  // Only name and id are taken over; the serial number and models of selectedUser_ stay. Both are
  // set before the setText below, because its change handler may read selectedUser_.
  selectedUser_.userName = row.userName;
  selectedUser_.userId = row.userId;
  nameEdit_->setText(FromLegacy(TextOf(row.userName)));
}

void CDlgUser::OnReloadUsers() {
  const bool nameOnly = UserMode() == Mode::kNameOnly;
  // Both texts are read before the rows are removed, since removing the current row changes the
  // combo box's text.
  const std::string listText = ToLegacy(ListText().trimmed());
  const std::string nameText = ToLegacy(NameText().trimmed());
  while (userIdList_->count() > 0) userIdList_->removeItem(userIdList_->count() - 1);
  const auto product = static_cast<std::int16_t>(productModel_);
  const bool selected = nameOnly ? users_->SelectWithoutIdOrderByName(product, serialNumber_.c_str())
                                 : users_->SelectWithIdOrderByName(product, serialNumber_.c_str());
  int selection = -1;
  // A failed query counts as no rows, which leaves the list empty.
  const int count = selected ? users_->GetCount() : 0;
  if (count > 0) users_->MoveFirst();
  for (int i = 0; i < count; ++i) {
    const UserRecord row = users_->ReadCurrent();
    const std::string shown = nameOnly ? TextOf(row.userName) : TextOf(row.userId);
    // Ids alone are not enough here: two rows with the same id but different names count as
    // different users, for model 1 as well.
    const bool match = nameOnly ? shown == listText : shown == listText && TextOf(row.userName) == nameText;
    if (match) selection = i;
    userIdList_->addItem(FromLegacy(shown));
    users_->MoveNext();
  }
  // Set even when it is -1, because adding the first row to the emptied list has made that row
  // current.
  userIdList_->setCurrentIndex(selection);
  if (selection < 0) userIdList_->setEditText(QString());
  // Defaults after a reload; callers that need other states call SetButtons afterwards. Update is
  // left alone.
  add_->setEnabled(false);
  delete_->setEnabled(true);
}

// ---- typing ----

void CDlgUser::OnCbnEditchangeUserId(const QString& text) {
  const QString trimmed = text.trimmed();
  // Text of exactly kNameOnlyLength characters is refused already, so the longest one looked up is
  // one shorter. The buttons keep their state on refusal.
  if (UserMode() == Mode::kNameOnly && trimmed.size() >= kNameOnlyLength) {
    ShowCheckMessage(kCheckNameTitle, WithNumber(kListTooLong, kNameOnlyLength), nameEdit_);
    return;
  }
  if (UserMode() == Mode::kNamed && !CheckTypedId(trimmed)) return;
  // The list's text is cut to what a user name holds before it is looked up.
  const std::string id = UserMode() == Mode::kNamed ? ToLegacy(trimmed) : std::string();
  const UserRecord r = RecordOf(ToLegacy(text), id);
  const bool stored = users_->ExistsExact(r);
  // Add and Delete exclude each other: a stored user can only be deleted, an unknown one only
  // added.
  add_->setEnabled(!stored);
  delete_->setEnabled(stored);
  if (UserMode() == Mode::kNamed) update_->setEnabled(true);
}

// Until the edit has had the focus, text set by the program, such as the opening name from
// OnInitControls, does not run the checks or change the buttons.
void CDlgUser::OnEnSetfocusUserName() { nameEditTouched_ = true; }

void CDlgUser::OnEnChangeUserName(const QString& text) {
  if (!nameEditTouched_ || UserMode() != Mode::kNamed) return;
  const QString trimmed = text.trimmed();
  if (!CheckTypedName(trimmed)) return;
  const QString listText = ListText();
  // An id that is too long cannot belong to a stored user, so the buttons stay as they are.
  if (listText.size() > kUserIdLength) return;
  UserRecord r = RecordOf(ToLegacy(trimmed), ToLegacy(listText));
  // With no id in the list, the name is judged together with the selected user's id.
  if (listText.isEmpty()) r.userId = selectedUser_.userId;
  // The same serial number that Update would store, so the lookup tests the record an update would
  // produce.
  r.instrumentSn = selectedUser_.instrumentSn;
  SetNameEditButtons(r);
}

// Chooses the buttons for the name and id as typed. A stored user can only be deleted. With an
// empty id, Update and Delete are offered, and with a new combination Add and Update.
void CDlgUser::SetNameEditButtons(const UserRecord& r) {
  if (users_->ExistsExact(r)) {
    SetButtons(false, false, true);
  } else if (ListText().isEmpty()) {
    SetButtons(false, true, true);
  } else if (deviceModel_ == 1 && users_->ExistsById(r)) {
    // For model 1 an id belongs to one user: if id 5 is stored under another name, the typed name
    // can replace that name but cannot be added as a second user.
    SetButtons(false, true, false);
    return;  // Import unchanged
  } else {
    SetButtons(true, true, false);
  }
  import_->setEnabled(false);
}

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/product/user_table.h"

class QWidget;

// The instrument user dialog as the views that open it see it. The dialog asks its parent for
// the instrument's current user while it starts (answered before the request returns) and
// tells it when it changed the user list (the parent handles that after the current event).
class UserDialog {
 public:
  struct Parent {
    // The dialog wants the instrument's current user: the parent calls SetCurrentUser.
    std::function<void(UserDialog& dialog)> requestCurrentUser;
    // The stored users changed; deleted when a user was deleted.
    std::function<void(bool deleted)> usersChanged;
  };

  virtual ~UserDialog() = default;
  // The instrument's current user name and id, 8-bit texts.
  virtual void SetCurrentUser(const std::string& name, const std::string& id) = 0;
  // Runs the dialog modally and returns when it is closed.
  virtual void Run() = 0;
};

// Makes the dialog for a copy of the current-user record; none when the program has no user
// dialog.
using UserDialogFactory =
    std::function<std::unique_ptr<UserDialog>(const UserRecord& record, QWidget* parent, UserDialog::Parent parentCalls)>;

// The factory in use; the user management dialog registers itself here, tests install a fake.
UserDialogFactory& UserDialogs();

/*
 * Holds the one shared, initially empty factory, built on first call.
 */
#include "views/user_dialog.h"

UserDialogFactory& UserDialogs() {
  static UserDialogFactory factory;
  return factory;
}
